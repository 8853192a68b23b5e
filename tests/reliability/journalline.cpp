#include "journalline.h"

#include "support/fakes.h"

#include <QSet>

WriterJournal readWriterJournal(const QByteArray& bytes, bool cutLinesAllowed)
{
    static const QRegularExpression name(QStringLiteral("^Писатель (\\d+) "));
    static const QRegularExpression head(QStringLiteral("^Писатель (\\d+) ") +
                                         QRegularExpression::escape(writerPayload()) +
                                         QStringLiteral("строка (\\d+) "));
    WriterJournal result;
    QSet<int> cutWriters;
    if (!bytes.isEmpty() && !bytes.endsWith("\r\n")) {
        result.fault = QStringLiteral("the journal does not end with CR LF");
        return result;
    }
    int previousWriter = -1;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf("\r\n", start);
        const QByteArray raw = bytes.mid(start, end - start);
        start = end + 2;
        ++result.lines;
        if (raw.contains('\r') || raw.contains('\n')) {
            result.fault = QStringLiteral("line %1 holds a stray line break").arg(result.lines);
            return result;
        }
        const QString line = decodeWindows1251(raw);
        const QRegularExpressionMatch match = writerLinePattern().match(line);
        if (!match.hasMatch() && cutLinesAllowed &&
            writerLinePattern()
                .match(line, 0, QRegularExpression::PartialPreferFirstMatch)
                .hasPartialMatch()) {
            ++result.cutLines;
            const QRegularExpressionMatch named = name.match(line);
            if (!named.hasMatch())
                continue; // cut inside its writer's name: any writer's first line
            const int writer = named.captured(1).toInt();
            const QRegularExpressionMatch numbered = head.match(line);
            if (numbered.hasMatch() &&
                numbered.captured(2).toLongLong() != result.linesOf.value(writer)) {
                result.fault = QStringLiteral("line %1: cut line of writer %2 out of order")
                                   .arg(result.lines)
                                   .arg(writer);
                return result;
            }
            cutWriters.insert(writer);
            continue;
        }
        if (!match.hasMatch()) {
            result.fault =
                QStringLiteral("line %1 is not whole: %2").arg(result.lines).arg(line.left(120));
            return result;
        }
        const int writer = match.captured(1).toInt();
        if (cutWriters.contains(writer)) {
            result.fault = QStringLiteral("line %1: writer %2 wrote on after its cut line")
                               .arg(result.lines)
                               .arg(writer);
            return result;
        }
        const qint64 index = match.captured(2).toLongLong();
        qint64& count = result.linesOf[writer];
        if (index != count) {
            result.fault = QStringLiteral("line %1: writer %2 wrote line %3 where %4 was due")
                               .arg(result.lines)
                               .arg(writer)
                               .arg(index)
                               .arg(count);
            return result;
        }
        ++count;
        if (previousWriter >= 0 && previousWriter != writer)
            ++result.writerSwitches;
        previousWriter = writer;
    }
    return result;
}
