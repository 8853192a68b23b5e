#include "journal/runlog.h"

#include "journal/flatjson.h"
#include "journal/journaltext.h"
#include "journal/writerlink.h"
#include "journal/writerprotocol.h"
#include "platform/fileappend.h"

#include "platform/localtime.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QSysInfo>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

struct KindName
{
    RunEventKind kind;
    QLatin1StringView name;
};

constexpr std::array<KindName, 4> kKindNames{{
    {RunEventKind::SignIn, QLatin1StringView("signin")},
    {RunEventKind::Start, QLatin1StringView("start")},
    {RunEventKind::Check, QLatin1StringView("check")},
    {RunEventKind::NotDone, QLatin1StringView("notdone")},
}};

// The record names a level by the name of the level's facts.
QLatin1StringView levelKey(Level level)
{
    return QLatin1StringView(kLevelFacts[static_cast<size_t>(levelIndex(level))].name);
}

bool hasExercise(RunEventKind kind)
{
    return kind != RunEventKind::SignIn;
}

QString accountName()
{
    // Windows names the account in USERNAME, POSIX systems in USER (LOGNAME where USER is unset).
    for (const char* name : {"USERNAME", "USER", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString newRunId()
{
    QRandomGenerator* random = QRandomGenerator::system();
    return QStringLiteral("%1%2")
        .arg(random->generate64(), 16, 16, QLatin1Char('0'))
        .arg(random->generate64(), 16, 16, QLatin1Char('0'));
}

bool validAnswers(const QString& answers, Level level)
{
    if (answers.size() != cellCount(level))
        return false;
    for (const QChar c : answers) {
        if (c != QLatin1Char('0') && c != QLatin1Char('1') && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

} // namespace

QLatin1StringView runEventKindName(RunEventKind kind)
{
    for (const KindName& k : kKindNames) {
        if (k.kind == kind)
            return k.name;
    }
    return {};
}

// "2026-12-22T09:41:15.123+03:00" (or "Z", seconds and fractions optional) as written by
// runEventLine, with its offset kept. Taken apart by hand: Qt's own parser looks at the local
// time zone's files for every date, which a record of millions of lines cannot afford.
RecordTime readRecordTimeParts(QByteArrayView text)
{
    const auto at_ = [&text](qsizetype i) {
        return i < text.size() ? static_cast<char16_t>(static_cast<uchar>(text.at(i))) : u'\0';
    };
    const auto digits = [&text](qsizetype at, qsizetype count, int& out) {
        if (at + count > text.size())
            return false;
        int value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = static_cast<char16_t>(static_cast<uchar>(text.at(i)));
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        out = value;
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    if (!digits(0, 4, year) || at_(4) != u'-' || !digits(5, 2, month) || at_(7) != u'-' ||
        !digits(8, 2, day) || at_(10) != u'T' || !digits(11, 2, hour) || at_(13) != u':' ||
        !digits(14, 2, minute))
        return {};
    qsizetype at = 16;
    if (at_(at) == u':') {
        if (!digits(at + 1, 2, second))
            return {};
        at += 3;
        if (at_(at) == u'.') {
            ++at;
            qsizetype end = at;
            while (end < text.size() && (text.at(end) >= '0' && text.at(end) <= '9'))
                ++end;
            if (end == at || !digits(at, std::min<qsizetype>(end - at, 3), ms))
                return {};
            for (qsizetype n = end - at; n < 3; ++n)
                ms *= 10;
            at = end;
        }
    }
    int offset = 0;
    if (at_(at) == u'Z') {
        ++at;
    } else if (at_(at) == u'+' || at_(at) == u'-') {
        int oh = 0, om = 0;
        if (!digits(at + 1, 2, oh) || at_(at + 3) != u':' || !digits(at + 4, 2, om))
            return {};
        offset = (oh * 60 + om) * 60 * (at_(at) == u'-' ? -1 : 1);
        at += 6;
    } else {
        return {};
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    if (at != text.size() || !date.isValid() || !time.isValid())
        return {};
    return {date, time, offset};
}

QDateTime RecordTime::withOffset() const
{
    return isValid() ? QDateTime(date, time, Qt::OffsetFromUTC, offset) : QDateTime();
}

QDateTime RecordTime::utc() const
{
    if (!isValid())
        return {};
    constexpr qint64 kEpochDay = 2440588; // the Julian day of 1970-01-01
    constexpr qint64 kMsecsPerDay = 24 * 60 * 60 * 1000;
    const qint64 msecs = (date.toJulianDay() - kEpochDay) * kMsecsPerDay +
                         time.msecsSinceStartOfDay() - qint64(offset) * 1000;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QDateTime readRecordTime(QByteArrayView text)
{
    return readRecordTimeParts(text).withOffset();
}

namespace {

// The members of one record line as read, before their text is taken: views into the line.
struct Members
{
    using Value = FlatJson::Value;
    qint64 schema = 0;
    qint64 sequence = 0;
    qint64 variant = 0;
    qint64 grade = 0;
    Value run, at, computer, account, surname, kind, level, answers, wrong, journal;
    bool hasWrong = false;
    bool hasJournal = false;
};

// A key of at most eight bytes as one word, its first byte lowest: every key the writer uses
// fits, so a key is told by one comparison.
constexpr quint64 packed(const char* name, size_t size)
{
    quint64 word = 0;
    for (size_t i = 0; i < size; ++i)
        word |= quint64(static_cast<unsigned char>(name[i])) << (8 * i);
    return word;
}

template <size_t N> constexpr quint64 keyWord(const char (&name)[N])
{
    static_assert(N - 1 <= 8, "a key the word holds");
    return packed(name, N - 1);
}

// The key's word; 0, which no key has, for a key longer than any of ours.
quint64 keyWordOf(QByteArrayView key)
{
    if (key.size() > 8)
        return 0;
    quint64 word = 0;
    std::memcpy(&word, key.data(), static_cast<size_t>(key.size()));
    return word;
}

static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");

bool readMembers(QByteArrayView line, Members& m)
{
    using Value = FlatJson::Value;
    FlatJson json(line);
    return json.members([&m](QByteArrayView key, const Value& v) {
        const qint64 number = v.kind == Value::Kind::Integer ? v.integer : 0;
        switch (keyWordOf(key)) {
        case keyWord("account"):
            m.account = v;
            break;
        case keyWord("answers"):
            m.answers = v;
            break;
        case keyWord("at"):
            m.at = v;
            break;
        case keyWord("computer"):
            m.computer = v;
            break;
        case keyWord("event"):
            m.kind = v;
            break;
        case keyWord("grade"):
            m.grade = number;
            break;
        case keyWord("journal"):
            m.journal = v;
            m.hasJournal = true;
            break;
        case keyWord("level"):
            m.level = v;
            break;
        case keyWord("run"):
            m.run = v;
            break;
        case keyWord("schema"):
            m.schema = number;
            break;
        case keyWord("seq"):
            m.sequence = number;
            break;
        case keyWord("surname"):
            m.surname = v;
            break;
        case keyWord("variant"):
            m.variant = number;
            break;
        case keyWord("wrong"):
            m.wrong = v;
            m.hasWrong = true;
            break;
        default:
            break;
        }
    });
}

// Text of one and two bytes a character (ASCII and Cyrillic, what the journal's lines are
// written in) into out, with whether it holds a control character; false, out undefined, for
// anything else, which Qt's decoder then takes as it always has.
bool decodeShortUtf8(QByteArrayView raw, QString& out, bool& control)
{
    out.resize(raw.size());
    QChar* to = out.data();
    const auto* p = reinterpret_cast<const uchar*>(raw.data());
    const uchar* end = p + raw.size();
    bool seen = false;
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    while (p < end) {
        // Runs of ASCII (the time marks, the rules of dashes) eight bytes at a time.
        if (end - p >= 8) {
            quint64 word = 0;
            std::memcpy(&word, p, sizeof word);
            if ((word & highs) == 0) {
                // A byte below 0x20 or DEL; a borrow can only add marks, never hide one.
                seen = seen || (((word - ones * 0x20) | ((word ^ (ones * 0x7F)) - ones)) & ~word &
                                highs) != 0;
                for (int i = 0; i < 8; ++i)
                    to[i] = QChar(static_cast<char16_t>(p[i]));
                to += 8;
                p += 8;
                continue;
            }
        }
        const uchar c = *p;
        if (c < 0x80) {
            seen = seen || c < 0x20 || c == 0x7F;
            *to++ = QChar(c);
            ++p;
        } else if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            const auto unit = static_cast<char16_t>(((c & 0x1F) << 6) | (p[1] & 0x3F));
            seen = seen || unit < 0xA0;
            *to++ = QChar(unit);
            p += 2;
        } else {
            return false;
        }
    }
    out.truncate(to - out.constData());
    control = seen;
    return true;
}

// A journal line's text into a buffer kept from line to line: a record holds millions.
QStringView journalText(const FlatJson::Value& v, QString& buffer)
{
    if (v.escaped) {
        buffer = withoutControls(v.text());
        return buffer;
    }
    bool control = false;
    if (decodeShortUtf8(v.raw, buffer, control)) {
        if (control)
            buffer = withoutControls(buffer);
        return buffer;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    buffer.resize(decoder.requiredSpace(v.raw.size()));
    const QChar* end = decoder.appendToBuffer(buffer.data(), v.raw);
    buffer.truncate(end - buffer.constData());
    // Only a line with a control or hiding character needs its text changed.
    for (const QChar c : std::as_const(buffer)) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0) ||
            (c.unicode() >= 0x2000 && c.unicode() < 0x2070) || c.unicode() >= 0xD800) {
            buffer = withoutControls(buffer);
            break;
        }
    }
    return buffer;
}

bool kindOf(const FlatJson::Value& v, RunEventKind& kind)
{
    for (const KindName& k : kKindNames) {
        if (v.is(QByteArrayView(k.name.data(), k.name.size()))) {
            kind = k.kind;
            return true;
        }
    }
    return false;
}

bool levelOf(const FlatJson::Value& v, Level& level)
{
    for (Level l : kLevels) {
        const QLatin1StringView name = levelKey(l);
        if (v.is(QByteArrayView(name.data(), name.size()))) {
            level = l;
            return true;
        }
    }
    return false;
}

// Answers of the level's cells, each "0", "1" or "-"; read from the bytes where no escape
// stands in them.
bool answersValid(const FlatJson::Value& v, Level level)
{
    if (v.escaped || v.kind != FlatJson::Value::Kind::String)
        return validAnswers(v.text(), level);
    if (v.raw.size() != cellCount(level))
        return false;
    return std::all_of(v.raw.begin(), v.raw.end(),
                       [](char c) { return c == '0' || c == '1' || c == '-'; });
}

} // namespace

std::optional<RunEventFacts> readRunEventFacts(QByteArrayView line,
                                               const std::function<void(QStringView)>& journalLine)
{
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    using Value = FlatJson::Value;
    Members m;
    RunEventFacts facts;
    const bool read = readMembers(line, m);
    bool wrongOk = !m.hasWrong || m.wrong.kind == Value::Kind::Array;
    m.wrong.forEachItem([&](const Value& cell) {
        wrongOk =
            wrongOk && cell.kind == Value::Kind::Integer && cell.integer >= 0 && cell.integer < 64;
        facts.wrong.append(static_cast<int>(cell.integer));
    });
    const bool journalOk =
        !m.hasJournal || (m.journal.kind == Value::Kind::Array && m.journal.allStrings);
    // An id's text is empty only where its string is.
    if (!read || m.schema != kRunRecordSchema || m.run.kind != Value::Kind::String ||
        m.run.raw.isEmpty() || m.sequence < 1)
        return std::nullopt;
    if (!journalOk || !kindOf(m.kind, facts.kind))
        return std::nullopt;
    if (hasExercise(facts.kind)) {
        if (!levelOf(m.level, facts.level) || m.variant < 1 || m.variant > kVariantCount)
            return std::nullopt;
        facts.variant = static_cast<int>(m.variant);
    }
    if (facts.kind == RunEventKind::Check) {
        if (m.grade < 2 || m.grade > 5 || !wrongOk)
            return std::nullopt;
        facts.grade = static_cast<int>(m.grade);
        for (int cell : facts.wrong) {
            if (cell >= cellCount(facts.level))
                return std::nullopt;
        }
    } else {
        facts.wrong.clear();
    }
    if (facts.kind == RunEventKind::Check || facts.kind == RunEventKind::NotDone) {
        if (!answersValid(m.answers, facts.level))
            return std::nullopt;
        facts.answers = m.answers;
    }
    facts.run = m.run;
    facts.sequence = m.sequence;
    if (m.at.kind == Value::Kind::String)
        facts.at = m.at.raw;
    facts.computer = m.computer;
    facts.account = m.account;
    facts.surname = m.surname;
    facts.journal = m.journal;
    if (journalLine) {
        // One for all the journal lines of this event. Not one per thread: a thread_local
        // with a destructor corrupts the heap when a worker thread ends under mingw-w64.
        QString buffer;
        m.journal.forEachItem(
            [&](const Value& journal) { journalLine(journalText(journal, buffer)); });
    }
    return facts;
}

namespace {

RunEvent runEventOf(const RunEventFacts& facts)
{
    RunEvent event;
    event.runId = facts.run.text();
    event.sequence = facts.sequence;
    event.at = readRecordTime(facts.at);
    event.kind = facts.kind;
    event.level = facts.level;
    event.variant = facts.variant;
    event.grade = facts.grade;
    event.wrong = QList<int>(facts.wrong.cbegin(), facts.wrong.cend());
    event.answers = facts.answers.text();
    const auto text = [](const FlatJson::Value& v) { return withoutControls(v.text()); };
    event.computer = text(facts.computer);
    event.account = text(facts.account);
    event.surname = text(facts.surname);
    facts.journal.forEachItem(
        [&](const FlatJson::Value& journal) { event.journal.append(text(journal)); });
    return event;
}

} // namespace

std::optional<RunEvent> parseRunEvent(QByteArrayView line)
{
    const std::optional<RunEventFacts> facts = readRunEventFacts(line, {});
    if (!facts)
        return std::nullopt;
    return runEventOf(*facts);
}

QDateTime recordTimeNow()
{
    const LocalTimeOfDay now = localTimeOfDay();
    if (!now.valid)
        return QDateTime::currentDateTimeUtc();
    return QDateTime(QDate(now.year, now.month, now.day),
                     QTime(now.hour, now.minute, now.second, now.millisecond), Qt::OffsetFromUTC,
                     now.utcOffsetSeconds);
}

QString runRecordPathFor(const QString& journalPath)
{
    const QFileInfo info(journalPath);
    QString name = info.fileName();
    if (name.endsWith(QLatin1StringView(".log")))
        name.chop(4);
    const QString dir = journalPath.left(journalPath.size() - info.fileName().size());
    return dir + name + QStringLiteral("-runs.jsonl");
}

RunLog::RunLog(std::function<QString()> recordPath, Now now)
    : m_recordPath(std::move(recordPath)), m_now(now ? std::move(now) : Now(recordTimeNow)),
      m_runId(newRunId()), m_computer(QSysInfo::machineHostName()), m_account(accountName())
{
}

void RunLog::noteJournalLine(const QByteArray& bytes)
{
    QByteArrayView line(bytes);
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    m_lines.append(decodeJournalLine(line));
}

void RunLog::noteAnswers(const QString& answers) noexcept
{
    try {
        if (m_link)
            (void)m_link->send(writerprotocol::kAnswers, answers.toLatin1());
    } catch (...) {
    }
}

void RunLog::write(RunEvent event) noexcept
{
    try {
        if (m_link) {
            // The writer knows the run, the time, the account and the journal lines itself.
            QByteArray data;
            if (event.kind == RunEventKind::SignIn)
                data = event.surname.toUtf8();
            else if (event.kind == RunEventKind::Start)
                data = QByteArray(levelFacts(event.level).name) + ' ' +
                       QByteArray::number(event.variant);
            else
                data = event.answers.toLatin1();
            m_lines.clear();
            // As with the file, a lost record line is not the pupil's concern.
            const QLatin1StringView word = runEventKindName(event.kind);
            (void)m_link->send(QByteArrayView(word.data(), word.size()), data);
            return;
        }
        if (event.kind == RunEventKind::SignIn)
            m_surname = event.surname;
        event.runId = m_runId;
        event.sequence = ++m_sequence;
        event.at = m_now();
        event.computer = m_computer;
        event.account = m_account;
        event.surname = m_surname;
        event.journal = std::exchange(m_lines, {});
        // A lost record line is not the pupil's concern: the journal has the event.
        (void)appendToFile(m_recordPath(), runEventLine(event));
    } catch (...) {
    }
}
