#include "journal/journal.h"

#include "journal/clock.h"
#include "journal/messageboxes.h"
#include "journal/writerlink.h"
#include "journal/writerprotocol.h"
#include "platform/fileappend.h"
#include "platform/paths.h"

#include "journal/windows1251.h"

#include <QList>

#include <algorithm>

Journal::Journal(std::function<QString()> installDir, const Clock& clock, QString timeFormat,
                 const QLocale& locale)
    : m_installDir(std::move(installDir)), m_clock(clock),
      m_timeFormat(timeFormat.isEmpty() ? journalTimeFormat(locale)
                                        : JournalTimeFormat::fromPattern(timeFormat, locale))
{
}

QString Journal::pathFor(const QString& installDir)
{
    return installPath(installDir, QStringLiteral("brelion.log"));
}

QString Journal::path() const
{
    const QString dir = m_installDir();
    if (m_path.isEmpty() || dir != m_pathDir) {
        m_path = pathFor(dir);
        m_pathDir = dir;
    }
    return m_path;
}

QByteArray Journal::lineBytes(const QString& message, const QTime& time) const
{
    // The text of the time changes once a second; lines come in bursts (the header, a level and
    // its variant, a grade and its separator), so the last second's text is kept.
    const QTime second(time.hour(), time.minute(), time.second());
    if (second != m_timeSecond || m_timeText.isEmpty()) {
        m_timeText = encodeJournalText(m_timeFormat.text(second));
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
    m_held.append(lineBytes(message, m_clock.currentTime()));
    writeOrThrow();
}

void Journal::ToLog(const QStringList& messages)
{
    if (messages.isEmpty())
        return;
    const QTime now = m_clock.currentTime();
    for (const QString& message : messages)
        m_held.append(lineBytes(message, now));
    writeOrThrow();
}

void Journal::writeOrThrow()
{
    const QString error = writeHeld();
    if (!error.isEmpty()) {
        throw IoError(QStringLiteral("Не удалось записать строку в журнал «%1»:\n%2\n"
                                     "Строк, ждущих записи: %3. Программа допишет их перед "
                                     "следующей строкой, как только журнал откроется.")
                          .arg(path(), error)
                          .arg(m_held.size()));
    }
    m_lastLine = m_lastWritten.last();
}

QString Journal::writeKept()
{
    m_lastWritten.clear();
    if (m_held.isEmpty())
        return {};
    const QString error = writeHeld();
    if (error.isEmpty())
        m_lastLine = m_lastWritten.last();
    return error;
}

QString Journal::writeHeld()
{
    QString error;
    if (m_link) {
        // The writer takes one line at a time: the kept ones first, in order.
        QList<QByteArray> written;
        while (!m_held.isEmpty()) {
            const WriterLink::Reply reply =
                m_link->send(writerprotocol::kLine, m_held.first().chopped(2));
            if (!reply.ok) {
                error = reply.text;
                break;
            }
            written.append(m_held.takeFirst());
        }
        if (error.isEmpty())
            m_lastWritten = std::move(written);
    } else {
        const AppendResult result =
            appendToFile(path(), m_held.size() == 1 ? m_held.first() : m_held.join());
        if (result.ok) {
            m_lastWritten = std::move(m_held);
            m_held.clear();
        } else {
            error = result.errorText;
        }
    }
    if (m_held.isEmpty())
        return {};
    // A failure without words of its own must still not read as success.
    error = error.trimmed();
    return error.isEmpty() ? QStringLiteral("ошибка записи") : error;
}

namespace {

// One piece of a Qt time pattern: a field ("HH", "mm", "AP", "tttt") or literal text.
struct PatternPiece
{
    QChar field; // 'h', 'H', 'm', 's', 'z', 't' or 'a' for the marker; null for literal text
    QString text;
};

QList<PatternPiece> splitPattern(const QString& pattern)
{
    QList<PatternPiece> pieces;
    const auto addLiteral = [&pieces](const QString& text) {
        if (!pieces.isEmpty() && pieces.last().field.isNull())
            pieces.last().text += text;
        else
            pieces.append({QChar(), text});
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted text up to the next lone quote; a doubled quote is a quote.
            QString quoted;
            ++i;
            while (i < pattern.size()) {
                if (pattern.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('\'')) {
                        quoted += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                quoted += pattern.at(i++);
            }
            addLiteral(quoted.isEmpty() ? QStringLiteral("'") : quoted);
            continue;
        }
        if (QStringLiteral("hHmszt").contains(c)) {
            qsizetype end = i;
            while (end < pattern.size() && pattern.at(end) == c)
                ++end;
            pieces.append({c, pattern.mid(i, end - i)});
            i = end;
            continue;
        }
        if (c == QLatin1Char('a') || c == QLatin1Char('A')) {
            qsizetype end = i + 1;
            if (end < pattern.size() &&
                (pattern.at(end) == QLatin1Char('p') || pattern.at(end) == QLatin1Char('P')))
                ++end;
            pieces.append({QLatin1Char('a'), pattern.mid(i, end - i)});
            i = end;
            continue;
        }
        addLiteral(QString(c));
        ++i;
    }
    return pieces;
}

qsizetype findField(const QList<PatternPiece>& pieces, const QString& fields, qsizetype from)
{
    for (qsizetype i = from; i < pieces.size(); ++i) {
        if (!pieces.at(i).field.isNull() && fields.contains(pieces.at(i).field))
            return i;
    }
    return -1;
}

// The one character between two fields, when it can stand in a journal line: anything longer
// (" h ", " min "), a blank or a character outside Windows-1251 becomes a colon.
QChar separatorBetween(const QList<PatternPiece>& pieces, qsizetype from, qsizetype to)
{
    if (from < 0 || to != from + 2 || !pieces.at(from + 1).field.isNull())
        return QLatin1Char(':');
    const QString text = pieces.at(from + 1).text;
    if (text.size() != 1)
        return QLatin1Char(':');
    const QChar c = text.at(0);
    if (c.isDigit() || c.isSpace() || !c.isPrint() || !isWindows1251(text))
        return QLatin1Char(':');
    return c;
}

// A marker word that can stand in a journal line: one word of Windows-1251 letters and signs.
bool isWritableWord(const QString& word)
{
    return !word.isEmpty() && isWindows1251(word) &&
           std::none_of(word.cbegin(), word.cend(),
                        [](QChar c) { return c.isSpace() || c.isDigit() || !c.isPrint(); });
}

// The marker in the case the pattern's field asks for: "A" and "AP" upper case, "a" and "ap"
// lower case, "Ap" and "aP" as the locale writes it.
QString markerCase(const QString& word, const QString& field)
{
    if (field == QLatin1String("A") || field == QLatin1String("AP"))
        return word.toUpper();
    if (field == QLatin1String("a") || field == QLatin1String("ap"))
        return word.toLower();
    return word;
}

} // namespace

JournalTimeFormat JournalTimeFormat::fromPattern(const QString& pattern, const QLocale& locale)
{
    const QList<PatternPiece> pieces = splitPattern(pattern);
    JournalTimeFormat format;
    const qsizetype hour = findField(pieces, QStringLiteral("hH"), 0);
    const qsizetype minute = findField(pieces, QStringLiteral("m"), hour + 1);
    const qsizetype second = findField(pieces, QStringLiteral("s"), minute + 1);
    const qsizetype marker = findField(pieces, QStringLiteral("a"), 0);
    if (hour >= 0) {
        format.m_hourPadded = pieces.at(hour).text.size() > 1;
        format.m_twelveHour = marker >= 0 && pieces.at(hour).field == QLatin1Char('h');
    }
    if (minute >= 0)
        format.m_afterHour = separatorBetween(pieces, hour, minute);
    if (second >= 0)
        format.m_afterMinute = separatorBetween(pieces, minute, second);
    if (format.m_twelveHour) {
        format.m_marker = marker < hour ? Marker::Before : Marker::After;
        // The locale's own words where the journal can hold both and tell them apart; the
        // English ones otherwise (Arabic, Chinese and Korean words, "a. m." with its blank).
        QString am = locale.amText();
        QString pm = locale.pmText();
        if (!isWritableWord(am) || !isWritableWord(pm) ||
            am.compare(pm, Qt::CaseInsensitive) == 0) {
            am = QStringLiteral("AM");
            pm = QStringLiteral("PM");
        }
        const QString& field = pieces.at(marker).text;
        format.m_am = markerCase(am, field);
        format.m_pm = markerCase(pm, field);
    }
    return format;
}

QString JournalTimeFormat::text(const QTime& time) const
{
    int hour = time.hour();
    if (m_twelveHour) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    const auto twoDigits = [](int n) {
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    QString out = m_hourPadded ? twoDigits(hour) : QString::number(hour);
    out += m_afterHour;
    out += twoDigits(time.minute());
    out += m_afterMinute;
    out += twoDigits(time.second());
    const QString& word = time.hour() < 12 ? m_am : m_pm;
    if (m_marker == Marker::Before)
        return word + QLatin1Char(' ') + out;
    if (m_marker == Marker::After)
        return out + QLatin1Char(' ') + word;
    return out;
}

JournalTimeFormat journalTimeFormat(const QLocale& locale)
{
    return JournalTimeFormat::fromPattern(locale.timeFormat(QLocale::LongFormat), locale);
}

QByteArray encodeJournalText(const QString& text)
{
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; };
    // Nearly every line has none: then the text is encoded as it is, without a copy.
    if (std::none_of(text.begin(), text.end(), isControl))
        return encodeWindows1251(text);
    QString oneLine = text;
    std::replace_if(oneLine.begin(), oneLine.end(), isControl, QLatin1Char(' '));
    return encodeWindows1251(oneLine);
}
