#include "journal/runlog.h"

#include "journal/journaltext.h"
#include "journal/writerlink.h"
#include "journal/writerprotocol.h"
#include "platform/fileappend.h"

#include "platform/localtime.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <array>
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

namespace {

// A reader of the one flat JSON object a record line holds: strings, integers and arrays of them
// are taken; any other value is passed over. Much quicker than a document tree for a record of
// millions of lines.
class FlatJson final
{
public:
    explicit FlatJson(QByteArrayView text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    struct Value
    {
        enum class Kind
        {
            Other,
            String,
            Integer,
            Array
        } kind = Kind::Other;
        QString text;
        qint64 integer = 0;
        QList<Value> items;
    };

    // Calls take(key, value) for every member; false when the text is not one JSON object.
    template <typename Take> bool members(Take take)
    {
        skipBlanks();
        if (!eat('{'))
            return false;
        skipBlanks();
        if (eat('}'))
            return atEnd();
        while (true) {
            skipBlanks();
            QString key;
            if (!string(key))
                return false;
            skipBlanks();
            if (!eat(':'))
                return false;
            Value v;
            if (!value(v, 0))
                return false;
            take(key, v);
            skipBlanks();
            if (eat(','))
                continue;
            if (eat('}'))
                return atEnd();
            return false;
        }
    }

private:
    bool atEnd()
    {
        skipBlanks();
        return m_p == m_end;
    }

    void skipBlanks()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n'))
            ++m_p;
    }

    bool eat(char c)
    {
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool string(QString& out)
    {
        if (!eat('"'))
            return false;
        const char* start = m_p;
        // The common case: no escapes.
        while (m_p < m_end && *m_p != '"' && *m_p != '\\' &&
               static_cast<unsigned char>(*m_p) >= 0x20)
            ++m_p;
        if (m_p < m_end && *m_p == '"') {
            out = QString::fromUtf8(start, m_p - start);
            ++m_p;
            return true;
        }
        QByteArray bytes(start, m_p - start);
        while (m_p < m_end) {
            const char c = *m_p++;
            if (c == '"') {
                out = QString::fromUtf8(bytes);
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                bytes += c;
                continue;
            }
            if (!escape(bytes))
                return false;
        }
        return false;
    }

    // The escape after a backslash, as UTF-8 bytes.
    bool escape(QByteArray& bytes)
    {
        if (m_p >= m_end)
            return false;
        const char e = *m_p++;
        switch (e) {
        case '"':
        case '\\':
        case '/':
            bytes += e;
            return true;
        case 'b':
            bytes += '\b';
            return true;
        case 'f':
            bytes += '\f';
            return true;
        case 'n':
            bytes += '\n';
            return true;
        case 'r':
            bytes += '\r';
            return true;
        case 't':
            bytes += '\t';
            return true;
        case 'u':
            return unicodeEscape(bytes);
        default:
            return false;
        }
    }

    // "\uXXXX", and a surrogate pair written as two of them.
    bool unicodeEscape(QByteArray& bytes)
    {
        if (m_end - m_p < 4)
            return false;
        char32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(*m_p++);
            if (d < 0)
                return false;
            unit = unit * 16 + static_cast<char32_t>(d);
        }
        const char16_t code = static_cast<char16_t>(unit);
        bytes += QString(QChar(code)).toUtf8();
        if (QChar::isHighSurrogate(code) && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
            // A pair written as two escapes: join them before taking the bytes.
            char32_t low = 0;
            bool ok = true;
            for (int i = 2; i < 6; ++i) {
                const int d = hexDigit(m_p[i]);
                ok = ok && d >= 0;
                low = low * 16 + static_cast<char32_t>(d < 0 ? 0 : d);
            }
            if (ok && QChar::isLowSurrogate(static_cast<char16_t>(low))) {
                m_p += 6;
                bytes.chop(QString(QChar(code)).toUtf8().size());
                const char16_t pair[2] = {code, static_cast<char16_t>(low)};
                bytes += QString(reinterpret_cast<const QChar*>(pair), 2).toUtf8();
            }
        }
        return true;
    }

    bool value(Value& v, int depth)
    {
        if (depth > 16)
            return false;
        skipBlanks();
        if (m_p >= m_end)
            return false;
        const char c = *m_p;
        if (c == '"') {
            v.kind = Value::Kind::String;
            return string(v.text);
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            const char* start = m_p;
            if (c == '-')
                ++m_p;
            while (m_p < m_end && ((*m_p >= '0' && *m_p <= '9') || *m_p == '.' || *m_p == 'e' ||
                                   *m_p == 'E' || *m_p == '+' || *m_p == '-'))
                ++m_p;
            bool ok = false;
            v.integer = QByteArrayView(start, m_p - start).toLongLong(&ok);
            v.kind = ok ? Value::Kind::Integer : Value::Kind::Other;
            return m_p > start;
        }
        if (c == '[' || c == '{') {
            const char close = c == '[' ? ']' : '}';
            ++m_p;
            v.kind = c == '[' ? Value::Kind::Array : Value::Kind::Other;
            skipBlanks();
            if (eat(close))
                return true;
            while (true) {
                if (c == '{') {
                    QString key;
                    skipBlanks();
                    if (!string(key))
                        return false;
                    skipBlanks();
                    if (!eat(':'))
                        return false;
                }
                Value item;
                if (!value(item, depth + 1))
                    return false;
                if (c == '[')
                    v.items.append(std::move(item));
                skipBlanks();
                if (eat(','))
                    continue;
                return eat(close);
            }
        }
        for (const char* word : {"true", "false", "null"}) {
            const qsizetype n = static_cast<qsizetype>(std::strlen(word));
            if (m_end - m_p >= n && std::memcmp(m_p, word, static_cast<size_t>(n)) == 0) {
                m_p += n;
                return true;
            }
        }
        return false;
    }

    const char* m_p;
    const char* m_end;
};

// "2026-12-22T09:41:15.123+03:00" (or "Z", seconds and fractions optional) as written by
// runEventLine, with its offset kept. Taken apart by hand: Qt's own parser looks at the local
// time zone's files for every date, which a record of millions of lines cannot afford.
QDateTime isoDateTime(QStringView text)
{
    const auto at_ = [&text](qsizetype i) {
        return i < text.size() ? text.at(i).unicode() : u'\0';
    };
    const auto digits = [&text](qsizetype at, qsizetype count, int& out) {
        if (at + count > text.size())
            return false;
        int value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = text.at(i).unicode();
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
            while (end < text.size() && text.at(end).isDigit())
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
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

// A record line's members as read, before they are checked against each other.
struct RunEventFields
{
    RunEvent event;
    qint64 schema = 0;
    QString kind;
    QString level;
    qint64 variant = 0;
    qint64 grade = 0;
    QString at;
    bool wrongOk = true;
    bool journalOk = true;
};

bool readFields(QByteArrayView line, RunEventFields& f)
{
    using Value = FlatJson::Value;
    RunEvent& event = f.event;
    const auto text = [](const Value& v) {
        return v.kind == Value::Kind::String ? withoutControls(v.text) : QString();
    };
    FlatJson json(line);
    return json.members([&](const QString& key, const Value& v) {
        const qint64 number = v.kind == Value::Kind::Integer ? v.integer : 0;
        if (key == QLatin1StringView("schema"))
            f.schema = number;
        else if (key == QLatin1StringView("run"))
            event.runId = v.kind == Value::Kind::String ? v.text : QString();
        else if (key == QLatin1StringView("seq"))
            event.sequence = number;
        else if (key == QLatin1StringView("at"))
            f.at = v.text;
        else if (key == QLatin1StringView("computer"))
            event.computer = text(v);
        else if (key == QLatin1StringView("account"))
            event.account = text(v);
        else if (key == QLatin1StringView("surname"))
            event.surname = text(v);
        else if (key == QLatin1StringView("event"))
            f.kind = v.text;
        else if (key == QLatin1StringView("level"))
            f.level = v.text;
        else if (key == QLatin1StringView("variant"))
            f.variant = number;
        else if (key == QLatin1StringView("grade"))
            f.grade = number;
        else if (key == QLatin1StringView("answers"))
            event.answers = v.text;
        else if (key == QLatin1StringView("wrong")) {
            f.wrongOk = v.kind == Value::Kind::Array;
            for (const Value& cell : v.items) {
                f.wrongOk = f.wrongOk && cell.kind == Value::Kind::Integer && cell.integer >= 0 &&
                            cell.integer < 64;
                event.wrong.append(static_cast<int>(cell.integer));
            }
        } else if (key == QLatin1StringView("journal")) {
            f.journalOk = v.kind == Value::Kind::Array;
            for (const Value& journalLine : v.items) {
                f.journalOk = f.journalOk && journalLine.kind == Value::Kind::String;
                event.journal.append(withoutControls(journalLine.text));
            }
        }
    });
}

// The exercise's level, variant, grade, wrong cells and answers, each only where the event has
// it; false when one of them does not hold together.
bool takeExercise(RunEventFields& f)
{
    RunEvent& event = f.event;
    if (hasExercise(event.kind)) {
        bool levelKnown = false;
        for (Level l : kLevels) {
            if (f.level == levelKey(l)) {
                event.level = l;
                levelKnown = true;
            }
        }
        if (!levelKnown || f.variant < 1 || f.variant > kVariantCount)
            return false;
        event.variant = static_cast<int>(f.variant);
    }
    if (event.kind == RunEventKind::Check) {
        if (f.grade < 2 || f.grade > 5 || !f.wrongOk)
            return false;
        event.grade = static_cast<int>(f.grade);
        for (int cell : event.wrong) {
            if (cell >= cellCount(event.level))
                return false;
        }
    } else {
        event.wrong.clear();
    }
    if (event.kind == RunEventKind::Check || event.kind == RunEventKind::NotDone) {
        if (!validAnswers(event.answers, event.level))
            return false;
    } else {
        event.answers.clear();
    }
    return true;
}

} // namespace

std::optional<RunEvent> parseRunEvent(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    RunEventFields f;
    if (!readFields(line, f) || f.schema != kRunRecordSchema || f.event.runId.isEmpty() ||
        f.event.sequence < 1)
        return std::nullopt;
    f.event.at = isoDateTime(f.at);

    bool known = false;
    for (const KindName& k : kKindNames) {
        if (f.kind == k.name) {
            f.event.kind = k.kind;
            known = true;
        }
    }
    if (!known || !f.journalOk || !takeExercise(f))
        return std::nullopt;
    return f.event;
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
