#include "app/journal.h"

#include "app/clock.h"
#include "app/messageboxes.h"
#include "platform/fileappend.h"
#include "platform/paths.h"

#include "app/windows1251.h"

Journal::Journal(std::function<QString()> installDir, const Clock& clock, QString timeFormat)
    : m_installDir(std::move(installDir)), m_clock(clock), m_locale(QLocale::system()),
      m_timeFormat(timeFormat.isEmpty() ? journalTimeFormat(m_locale) : timeFormat)
{
}

QString Journal::pathFor(const QString& installDir)
{
    return installPath(installDir, QStringLiteral("brelion.log"));
}

QString Journal::path() const
{
    return pathFor(m_installDir());
}

QByteArray Journal::lineBytes(const QString& message, const QTime& time) const
{
    // The text of the time changes once a second; lines come in bursts (the header, a level and
    // its variant, a grade and its separator), so the last second's text is kept.
    const QTime second(time.hour(), time.minute(), time.second());
    if (second != m_timeSecond || m_timeText.isEmpty()) {
        m_timeText = encodeJournalText(m_locale.toString(second, m_timeFormat));
        m_timeSecond = second;
    }
    QByteArray line = encodeJournalText(message);
    line.reserve(line.size() + 3 + m_timeText.size() + 2);
    line += " //";
    line += m_timeText;
    line += "\r\n";
    return line;
}

void Journal::ToLog(const QString& message)
{
    const QString file = path();
    QByteArray line = lineBytes(message, m_clock.currentTime());
    const AppendResult result = appendToFile(file, line);
    if (!result.ok)
        throw IoError(result.errorText);
    m_lastLine = std::move(line);
}

QString journalTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (!quoted && c == QLatin1Char('t')) {
            while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t'))
                ++i;
            continue;
        }
        out += c;
    }
    // The zone field stood apart from the time by a blank; drop the blanks left at either end.
    return out.trimmed();
}

QByteArray encodeJournalText(const QString& text)
{
    QString oneLine = text;
    for (QChar& c : oneLine) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(u'\0'))
            c = QLatin1Char(' ');
    }
    return encodeWindows1251(oneLine);
}
