#include "journal/linegrammar.h"

#include "journal/journal.h"
#include "journal/journaltext.h"
#include "journal/windows1251.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace reading {

namespace {

bool isBlank(QChar c)
{
    return c.isSpace();
}

std::optional<Event> classify(QStringView message)
{
    Event event;
    if (message.isEmpty())
        return std::nullopt;
    // The first character tells most lines apart before any text is compared; most lines of a
    // damaged file begin with none of the trainer's.
    const QChar first = message.front();
    const auto starts = [first, message](const QString& text) {
        return first == text.front() && message.size() >= text.size() &&
               message.first(text.size()) == text;
    };
    if (first == kJournalStars.front() && message == kJournalStars) {
        event.kind = Kind::Stars;
        return event;
    }
    if (first == kJournalStarted.front() && message == kJournalStarted) {
        event.kind = Kind::Started;
        return event;
    }
    if (starts(kJournalSurnamePrefix)) {
        event.kind = Kind::Surname;
        event.surname = message.mid(kJournalSurnamePrefix.size()).toString();
        return event;
    }
    if (first == kJournalSeparator.front() && message == kJournalSeparator) {
        event.kind = Kind::Separator;
        return event;
    }
    if (first == kJournalNotDone.front() && message == kJournalNotDone) {
        event.kind = Kind::NotDone;
        return event;
    }
    if (starts(kJournalLevelPrefix)) {
        const QStringView word = message.mid(kJournalLevelPrefix.size());
        for (Level level : kLevels) {
            if (word == journalLevelWord(level)) {
                event.kind = Kind::LevelLine;
                event.level = level;
                return event;
            }
        }
        return std::nullopt;
    }
    // Only the numbers the trainer writes: a variant 1 to 8, a grade 2 to 5.
    const auto number = [&message, &starts](const QString& prefix, int low,
                                            int high) -> std::optional<int> {
        if (!starts(prefix))
            return std::nullopt;
        const QStringView digits = message.mid(prefix.size());
        if (digits.size() != 1)
            return std::nullopt;
        const QChar digit = digits.at(0);
        // Any script's digit is a digit; the trainer's are ASCII.
        const bool ascii = digit >= QLatin1Char('0') && digit <= QLatin1Char('9');
        if (!ascii && !digit.isDigit())
            return std::nullopt;
        const int value = ascii ? digit.unicode() - '0' : digit.digitValue();
        if (value < low || value > high)
            return std::nullopt;
        return value;
    };
    if (const auto variant = number(kJournalVariantPrefix, 1, kVariantCount)) {
        event.kind = Kind::VariantLine;
        event.number = *variant;
        return event;
    }
    if (const auto grade = number(kJournalGradePrefix, 2, 5)) {
        event.kind = Kind::GradeLine;
        event.number = *grade;
        return event;
    }
    return std::nullopt;
}

// A run of characters that are neither digits nor blanks, from at; its end.
qsizetype skipWord(QStringView text, qsizetype at)
{
    while (at < text.size() && !text.at(at).isDigit() && !isBlank(text.at(at)))
        ++at;
    return at;
}

qsizetype skipDigits(QStringView text, qsizetype at, qsizetype most)
{
    const qsizetype end = std::min(text.size(), at + most);
    while (at < end && text.at(at).isDigit())
        ++at;
    return at;
}

// The long time text of any regional setting: hours, minutes and seconds joined by one
// separator, with a morning or afternoon marker before or after.
bool isTimeText(QStringView text)
{
    qsizetype at = 0;
    // A leading marker: a word and one blank.
    const qsizetype word = skipWord(text, 0);
    if (word > 0) {
        if (word >= text.size() || text.at(word) != QLatin1Char(' '))
            return false;
        at = word + 1;
    }
    const qsizetype hours = skipDigits(text, at, 2);
    if (hours == at)
        return false;
    at = hours;
    for (int part = 0; part < 2; ++part) {
        if (at >= text.size() || text.at(at).isDigit() || isBlank(text.at(at)))
            return false;
        ++at;
        if (skipDigits(text, at, 2) != at + 2)
            return false;
        at += 2;
    }
    if (at == text.size())
        return true;
    if (text.at(at) != QLatin1Char(' '))
        return false;
    const qsizetype marker = skipWord(text, at + 1);
    return marker > at + 1 && marker == text.size();
}

// What is left of a time text cut short.
bool isTimePrefix(QStringView text)
{
    qsizetype at = skipWord(text, 0);
    if (at > 0 && at < text.size() && text.at(at) == QLatin1Char(' '))
        ++at;
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (!c.isDigit() && c != QLatin1Char(':') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// Where the message of a line ends: before " //" and a time text (or, for a line cut short, a
// piece of one), else at the line's end.
} // namespace

qsizetype messageEnd(QStringView line, bool cutShort)
{
    // The time text is the line's last few characters: looked for from the end, " //" is found
    // after a handful of them.
    Q_ASSERT(kTimeMark.size() == 3);
    const QChar first = kTimeMark[0];
    const QChar second = kTimeMark[1];
    const QChar third = kTimeMark[2];
    const QChar* text = line.data();
    qsizetype mark = line.size() - kTimeMark.size();
    while (mark >= 0 &&
           !(text[mark + 2] == third && text[mark + 1] == second && text[mark] == first))
        --mark;
    if (mark >= 0) {
        const QStringView time = line.mid(mark + kTimeMark.size());
        if (isTimeText(time) || (cutShort && isTimePrefix(time)))
            return mark;
    }
    return line.size();
}

// The message and time of one line. A line may lack its time text (the time part then belongs

namespace {

// to the message, as with a surname that holds " //"); a line cut short may hold part of one.
std::optional<Event> parseLine(QStringView line, bool cutShort)
{
    const qsizetype end = messageEnd(line, cutShort);
    if (end < line.size()) {
        if (std::optional<Event> event = classify(line.left(end))) {
            event->timeText = line.mid(end + kTimeMark.size());
            event->second = secondOfDay(event->timeText);
            return event;
        }
    }
    return classify(line);
}

// parseLine, except that a surname holding the header's stars is taken for a surname line cut
} // namespace

// short and followed by the next run's header.
std::optional<Event> readLine(QStringView line, bool cutShort)
{
    std::optional<Event> event = parseLine(line, cutShort);
    if (event && event->kind == Kind::Surname && event->surname.contains(kJournalStars))
        return std::nullopt;
    return event;
}

namespace {

// Every message of fixed text, in Windows-1251, with its event, found by its length and its last
// byte, in which the messages of one length mostly differ (a variant's, a grade's digit). Their
// bytes are held in place: looked up for most lines of a journal, each read through a pointer of
// its own cost about 3 % of reading a journal without its record.
struct FixedLines
{
    static constexpr qsizetype kLongest = 64;
    struct Line
    {
        std::array<char, kLongest> bytes;
        qsizetype size;
        int next; // the next line of the same slot, or -1
        Event event;
    };
    std::vector<Line> lines;
    std::array<int, 256> first; // by slot(), the first line there or -1

    static size_t slot(qsizetype size, char last)
    {
        return (static_cast<size_t>(size) * 37 + static_cast<unsigned char>(last)) & 255;
    }
    const Line* find(QByteArrayView message) const;
};

// Whether the n bytes at a and at b are the same: the few bytes of a time or a message, compared
// in place rather than by a call, in words that overlap at the end.
bool sameBytes(const char* a, const char* b, qsizetype n)
{
    const auto word = [](const char* at) {
        quint64 w = 0;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    const auto half = [](const char* at) {
        quint32 w = 0;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    if (n >= 8) {
        for (; n > 8; n -= 8, a += 8, b += 8) {
            if (word(a) != word(b))
                return false;
        }
        return word(a + n - 8) == word(b + n - 8);
    }
    if (n >= 4)
        return half(a) == half(b) && half(a + n - 4) == half(b + n - 4);
    for (; n > 0; --n) {
        if (*a++ != *b++)
            return false;
    }
    return true;
}

// secondOfDay() of the characters (or bytes) at time.
template <typename Char> int secondOfDayIn(const Char* time, qsizetype size)
{
    const qsizetype hourDigits = size - 6;
    if (hourDigits < 1 || hourDigits > 2 || time[hourDigits] != ':' ||
        time[hourDigits + 3] != ':' || (hourDigits == 2 && time[0] == '0'))
        return -1;
    const auto digit = [time](qsizetype at) {
        const auto c = static_cast<unsigned>(time[at]);
        return c >= '0' && c <= '9' ? int(c - '0') : -100;
    };
    const int hour = hourDigits == 2 ? digit(0) * 10 + digit(1) : digit(0);
    const int minute = digit(hourDigits + 1) * 10 + digit(hourDigits + 2);
    const int second = digit(hourDigits + 4) * 10 + digit(hourDigits + 5);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return -1;
    return (hour * 60 + minute) * 60 + second;
}

const FixedLines& fixedLines()
{
    static const FixedLines lines = [] {
        QStringList texts{kJournalStars, kJournalStarted, kJournalSeparator, kJournalNotDone};
        for (Level level : kLevels)
            texts << journalLevelLine(level);
        for (int variant = 1; variant <= kVariantCount; ++variant)
            texts << journalVariantLine(variant);
        for (int grade = 2; grade <= 5; ++grade)
            texts << journalGradeLine(grade);
        // Only messages whose bytes decode as Windows-1251, character for byte: ASCII, or bytes
        // that are no UTF-8, which no ASCII time after them can make UTF-8.
        FixedLines all;
        all.first.fill(-1);
        for (const QString& text : texts) {
            const QByteArray bytes = encodeWindows1251(text);
            const std::optional<Event> event = classify(text);
            Q_ASSERT(!bytes.isEmpty() && bytes.size() <= FixedLines::kLongest);
            if (!event || decodeJournalLine(bytes) != text || bytes.isEmpty() ||
                bytes.size() > FixedLines::kLongest)
                continue;
            FixedLines::Line line{{}, bytes.size(), -1, *event};
            std::copy(bytes.cbegin(), bytes.cend(), line.bytes.begin());
            int& first = all.first[FixedLines::slot(bytes.size(), bytes.back())];
            line.next = first;
            first = static_cast<int>(all.lines.size());
            all.lines.push_back(std::move(line));
        }
        return all;
    }();
    return lines;
}

const FixedLines::Line* FixedLines::find(QByteArrayView message) const
{
    if (message.isEmpty() || message.size() > kLongest)
        return nullptr;
    for (int at = first[slot(message.size(), message.back())]; at >= 0;) {
        const Line& line = lines[static_cast<size_t>(at)];
        if (line.size == message.size() &&
            sameBytes(line.bytes.data(), message.data(), message.size()))
            return &line;
        at = line.next;
    }
    return nullptr;
}

} // namespace

std::optional<Event> readFixedLine(QByteArrayView bytes, LineTime& time)
{
    const char* const data = bytes.data();
    // Most lines end in the time of the line before. That time holds no time mark, so the mark
    // before it is the line's last.
    qsizetype mark = bytes.size() - kTimeMark.size() - time.bytes.size();
    const bool sameTime =
        !time.bytes.isEmpty() && mark >= 0 && data[mark] == ' ' && data[mark + 1] == '/' &&
        data[mark + 2] == '/' &&
        sameBytes(data + mark + kTimeMark.size(), time.bytes.constData(), time.bytes.size());
    if (!sameTime) {
        mark = bytes.size() - kTimeMark.size();
        while (mark >= 0 && !(data[mark + 2] == '/' && data[mark + 1] == '/' && data[mark] == ' '))
            --mark;
        if (mark < 0)
            return std::nullopt;
        // A time of ASCII without controls after one of those messages: the line decodes as
        // Windows-1251, character for byte, and its last time mark is this one.
        const QByteArrayView timeBytes = bytes.sliced(mark + kTimeMark.size());
        time.valid = false;
        time.second = -1;
        time.bytes.resize(0);
        time.text.resize(timeBytes.size());
        QChar* out = time.text.data();
        for (const char c : timeBytes) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u >= 0x7F) {
                time.text.clear(); // no time of these bytes is kept
                return std::nullopt;
            }
            *out++ = QLatin1Char(c);
        }
        // A time longer than any the trainer writes is told anew for each line.
        if (timeBytes.size() <= time.bytes.capacity())
            time.bytes.append(timeBytes.data(), timeBytes.size());
        // A time of the day as the trainer writes it is a time text; any other is told in full.
        time.second = secondOfDayIn(timeBytes.data(), timeBytes.size());
        time.valid = time.second >= 0 || isTimeText(time.view());
    }
    if (!time.valid)
        return std::nullopt;
    const FixedLines::Line* fixed = fixedLines().find(bytes.first(mark));
    if (!fixed)
        return std::nullopt;
    Event event = fixed->event;
    event.timeText = time.view();
    event.second = time.second;
    return event;
}

// Where a line that is not a journal line as a whole holds the start of one after other text:
// the earliest such start whose rest reads as a journal line, or -1. Every message but the
// surname has a fixed text, so it can only start where its text ends at the message's end; a
// surname runs to the message's end and must not hold the header's stars. So each kind of line
// has one or two places to look at, and finding the join takes time in proportion to the line.
qsizetype joinPoint(QStringView line, bool cutShort)
{
    QList<qsizetype> candidates;
    const qsizetype ends[2] = {messageEnd(line, cutShort), line.size()};
    static const QStringList fixed = [] {
        QStringList texts{kJournalStars, kJournalStarted, kJournalSeparator, kJournalNotDone};
        for (Level level : kLevels)
            texts << journalLevelLine(level);
        return texts;
    }();
    for (const qsizetype end : ends) {
        for (const QString& text : fixed) {
            const qsizetype at = end - text.size();
            if (at > 0 && line.mid(at, text.size()) == text)
                candidates << at;
        }
        for (const QString* prefix : {&kJournalVariantPrefix, &kJournalGradePrefix}) {
            const qsizetype at = end - prefix->size() - 1;
            if (at > 0 && line.mid(at, prefix->size()) == *prefix)
                candidates << at;
        }
        // The surname may not hold the stars, so it starts after the last of them.
        const qsizetype stars = end >= kJournalStars.size()
                                    ? line.lastIndexOf(kJournalStars, end - kJournalStars.size())
                                    : -1;
        const qsizetype from =
            std::max<qsizetype>(1, stars < 0 ? 1 : stars - kJournalSurnamePrefix.size() + 1);
        const qsizetype at = line.indexOf(kJournalSurnamePrefix, from);
        if (at > 0)
            candidates << at;
    }
    std::sort(candidates.begin(), candidates.end());
    for (const qsizetype at : candidates) {
        if (readLine(line.mid(at), cutShort))
            return at;
    }
    return -1;
}

int secondOfDay(QStringView time)
{
    return secondOfDayIn(time.utf16(), time.size());
}

bool isBlankLine(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
}

namespace {

constexpr size_t kKeySeed = 0x6272656c696f6e;

// A text of the code page's characters is keyed by its Windows-1251 bytes, so that the key of a
// journal line read from its bytes needs no decoding; any other by its UTF-16, under a seed of
// its own.
quint64 keyOfBytes(QByteArrayView windows1251)
{
    return static_cast<quint64>(qHash(windows1251, kKeySeed));
}

int digitOf(char16_t c)
{
    return QChar(c).digitValue();
}

int digitOf(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// The grade of a grade line's characters (or bytes), 0 for any other line.
template <typename Char>
int gradeIn(const Char* line, qsizetype size, const Char* prefix, qsizetype prefixSize)
{
    if (size <= prefixSize || !std::equal(prefix, prefix + prefixSize, line))
        return 0;
    const int digit = digitOf(line[prefixSize]);
    return digit >= 2 && digit <= 5 ? digit : 0;
}

// The Windows-1251 bytes of the texts that lookUpBytes() compares, made once.
struct PrefixBytes
{
    QByteArray grade = encodeWindows1251(kJournalGradePrefix);
    QByteArray surname = encodeWindows1251(kJournalSurnamePrefix);
};

} // namespace

quint64 lineKey(QStringView text)
{
    QVarLengthArray<char, 256> bytes(text.size());
    if (encodeWindows1251Exactly(text, bytes.data()))
        return keyOfBytes(QByteArrayView(bytes.constData(), bytes.size()));
    return static_cast<quint64>(qHash(text, kKeySeed ^ 0x7574663136));
}

LineLookup lookUp(QStringView text)
{
    const QStringView grade = kJournalGradePrefix;
    return {lineKey(text), gradeIn(text.utf16(), text.size(), grade.utf16(), grade.size()),
            text.startsWith(kJournalSurnamePrefix)};
}

std::optional<LineLookup> lookUpBytes(QByteArrayView bytes)
{
    // A blank line is one of spaces, U+00A0 among them; one that begins otherwise is not blank.
    if (bytes.isEmpty() || bytes.front() == ' ' || bytes.front() == '\xA0' ||
        !decodesByteForByte(bytes))
        return std::nullopt;
    static const PrefixBytes prefixes;
    const QByteArray& grade = prefixes.grade;
    return LineLookup{keyOfBytes(bytes),
                      gradeIn(bytes.data(), bytes.size(), grade.constData(), grade.size()),
                      bytes.startsWith(prefixes.surname)};
}
} // namespace reading
