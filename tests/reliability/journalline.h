#pragma once

#include <QByteArray>
#include <QMap>
#include <QRegularExpression>
#include <QString>

// What the journal_writer helper is asked to write and how a test reads it back. A line is long
// and mostly Cyrillic, so a line split by another writer's bytes cannot pass for a whole one.

inline QString writerPayload()
{
    return QStringLiteral("Проверка журнала: строка целиком, без чужих байтов. ").repeated(4);
}

// The helper's TAG argument for a writer; it writes "TAG N" for its N-th line.
inline QString writerTag(int writer)
{
    return QStringLiteral("Писатель %1 ").arg(writer) + writerPayload() + QStringLiteral("строка");
}

inline QString writerMessage(int writer, qint64 index)
{
    return writerTag(writer) + QLatin1Char(' ') + QString::number(index);
}

// One decoded journal line (without CR LF) of the helper: writer, the payload, index, " //"
// and the helper's time "HH:mm:ss".
inline const QRegularExpression& writerLinePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^Писатель (\\d+) ") + QRegularExpression::escape(writerPayload()) +
        QStringLiteral("строка (\\d+) //([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d$"));
    return pattern;
}

// What a journal written by helpers holds, read back strictly: every line ends in CR LF, matches
// writerLinePattern() and each writer's lines come in the order it wrote them, none missing
// in between. fault is empty when all of that holds.
//
// With cutLinesAllowed, a line may also be the beginning of a writer's next line, standing on a
// line of its own: what a writer killed inside its append leaves. That writer must write nothing
// after it.
struct WriterJournal
{
    QString fault;
    int lines = 0;
    int cutLines = 0;
    QMap<int, qint64> linesOf; // writer -> whole lines found
    int writerSwitches = 0;    // neighbouring lines from different writers
};

WriterJournal readWriterJournal(const QByteArray& bytes, bool cutLinesAllowed = false);
