#include "app/journal.h"

#include "app/clock.h"
#include "app/messageboxes.h"
#include "platform/fileappend.h"
#include "platform/paths.h"

#include <QStringEncoder>

Journal::Journal(std::function<QString()> installDir, const Clock& clock, QString timeFormat)
    : m_installDir(std::move(installDir)),
      m_clock(clock),
      m_timeFormat(timeFormat.isEmpty() ? journalTimeFormat(QLocale::system()) : timeFormat)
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
    QByteArray line = encodeJournalText(message);
    line += " //";
    line += encodeJournalText(QLocale::system().toString(time, m_timeFormat));
    line += "\r\n";
    return line;
}

void Journal::ToLog(const QString& message)
{
    const QString file = path();
    const AppendResult result = appendToFile(file, lineBytes(message, m_clock.currentTime()));
    if (!result.ok)
        throw IoError(result.errorText);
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
    QStringEncoder encoder("windows-1251", QStringConverter::Flag::Stateless);
    return encoder.encode(oneLine);
}

bool isWindows1251(const QString& text)
{
    QStringEncoder encoder("windows-1251", QStringConverter::Flag::Stateless |
                                               QStringConverter::Flag::ConvertInvalidToNull);
    const QByteArray bytes = encoder.encode(text);
    return !encoder.hasError() && bytes.size() == text.size();
}
