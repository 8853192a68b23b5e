#pragma once

#include "journal/level.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <optional>

// The grammar of the journal's lines as the trainer writes them: which line a text is, where its
// time text stands, and where a line cut short was continued by the next one.
namespace reading {

inline const QString kTimeMark = QStringLiteral(" //");

enum class Kind
{
    Stars,
    Started,
    Surname,
    Separator,
    LevelLine,
    VariantLine,
    GradeLine,
    NotDone
};

struct Event
{
    Kind kind = Kind::Stars;
    QString surname;
    Level level = Level::Easy;
    int number = 0;
    QStringView timeText; // into the line read, while it is read
    int second = -1;      // the second of the day it tells (secondOfDay())
    QString time;         // the same, kept, for the lines whose time a run keeps
    quint64 key = 0;      // the line's text's key, where the record is read with it
};

// Where the message of a line ends: before " //" and a time text (or, for a line cut short, a
// piece of one), else at the line's end.
qsizetype messageEnd(QStringView line, bool cutShort);

// The line's event; nothing for a text the trainer does not write. A surname that holds the
// header's stars is taken for a surname line cut short and followed by the next run's header.
std::optional<Event> readLine(QStringView line, bool cutShort);

// The time text of the last line read from its bytes, whether it is one, and its second of the
// day: the lines that one action writes share it, and it is told once for them.
struct LineTime
{
    QVarLengthArray<QChar, 24> text;
    QVarLengthArray<char, 24> bytes; // the same, as the line's bytes, when that short
    bool valid = false;
    int second = -1;

    QStringView view() const { return {text.constData(), text.size()}; }
};

// readLine() of a whole line that reads as one of the trainer's lines of fixed text (every line
// but the surname's) with its time, told from the line's 8-bit bytes (as decodeJournalLine()
// decodes them) without decoding it; nothing for any other line, which is to be decoded and read
// whole. The event's time text is kept in time.
std::optional<Event> readFixedLine(QByteArrayView bytes, LineTime& time);

// Where a line that is not a journal line as a whole holds the start of one after other text:
// the earliest such start whose rest reads as a journal line, or -1.
qsizetype joinPoint(QStringView line, bool cutShort);

// The second of the day of a time text as the journal writes it ("9:05:07", "23:59:59"), -1 for
// any other: only that one text gives the second, so the second can stand for the text.
int secondOfDay(QStringView time);

bool isBlankLine(QStringView line);
// The key under which the record's claims on a line's text are kept.
quint64 lineKey(QStringView text);

// What the record's claims ask of a journal line.
struct LineLookup
{
    quint64 key = 0;      // lineKey()
    int grade = 0;        // a grade line's grade, 0 for any other line
    bool surname = false; // a surname line
};
LineLookup lookUp(QStringView text);
// lookUp() of the text of a line's 8-bit bytes, read from the bytes, where they decode character
// for byte (decodesByteForByte()) and the line is not blank; nothing otherwise.
std::optional<LineLookup> lookUpBytes(QByteArrayView bytes);

} // namespace reading
