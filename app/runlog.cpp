#include "app/runlog.h"

#include "app/journaltext.h"
#include "platform/fileappend.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSysInfo>

#include <array>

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

QByteArray runEventLine(const RunEvent& event)
{
    QJsonObject object{
        {QStringLiteral("schema"), kRunRecordSchema},
        {QStringLiteral("run"), event.runId},
        {QStringLiteral("seq"), event.sequence},
        {QStringLiteral("at"), event.at.toString(Qt::ISODateWithMs)},
        {QStringLiteral("computer"), event.computer},
        {QStringLiteral("account"), event.account},
        {QStringLiteral("surname"), event.surname},
    };
    for (const KindName& k : kKindNames) {
        if (k.kind == event.kind)
            object.insert(QStringLiteral("event"), QString(k.name));
    }
    if (hasExercise(event.kind)) {
        object.insert(QStringLiteral("level"), QString(levelKey(event.level)));
        object.insert(QStringLiteral("variant"), event.variant);
    }
    if (event.kind == RunEventKind::Check)
        object.insert(QStringLiteral("grade"), event.grade);
    if (event.kind == RunEventKind::Check || event.kind == RunEventKind::NotDone)
        object.insert(QStringLiteral("answers"), event.answers);
    if (event.kind == RunEventKind::Check) {
        QJsonArray wrong;
        for (int cell : event.wrong)
            wrong.append(cell);
        object.insert(QStringLiteral("wrong"), wrong);
    }
    object.insert(QStringLiteral("journal"), QJsonArray::fromStringList(event.journal));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<RunEvent> parseRunEvent(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.value(QLatin1StringView("schema")).toInt(0) != kRunRecordSchema)
        return std::nullopt;

    RunEvent event;
    const auto text = [&object](QLatin1StringView key) {
        return withoutControls(object.value(key).toString());
    };
    event.runId = object.value(QLatin1StringView("run")).toString();
    event.sequence = object.value(QLatin1StringView("seq")).toInteger(0);
    event.at =
        QDateTime::fromString(object.value(QLatin1StringView("at")).toString(), Qt::ISODateWithMs);
    event.computer = text(QLatin1StringView("computer"));
    event.account = text(QLatin1StringView("account"));
    event.surname = text(QLatin1StringView("surname"));
    if (event.runId.isEmpty() || event.sequence < 1)
        return std::nullopt;

    const QString kind = object.value(QLatin1StringView("event")).toString();
    bool known = false;
    for (const KindName& k : kKindNames) {
        if (kind == k.name) {
            event.kind = k.kind;
            known = true;
        }
    }
    if (!known)
        return std::nullopt;

    if (hasExercise(event.kind)) {
        const QString level = object.value(QLatin1StringView("level")).toString();
        bool levelKnown = false;
        for (Level l : kLevels) {
            if (level == levelKey(l)) {
                event.level = l;
                levelKnown = true;
            }
        }
        event.variant = object.value(QLatin1StringView("variant")).toInt(0);
        if (!levelKnown || event.variant < 1 || event.variant > 8)
            return std::nullopt;
    }
    if (event.kind == RunEventKind::Check) {
        event.grade = object.value(QLatin1StringView("grade")).toInt(0);
        if (event.grade < 2 || event.grade > 5)
            return std::nullopt;
        for (const QJsonValue cell : object.value(QLatin1StringView("wrong")).toArray()) {
            const int index = cell.toInt(-1);
            if (index < 0 || index >= cellCount(event.level))
                return std::nullopt;
            event.wrong.append(index);
        }
    }
    if (event.kind == RunEventKind::Check || event.kind == RunEventKind::NotDone) {
        event.answers = object.value(QLatin1StringView("answers")).toString();
        if (!validAnswers(event.answers, event.level))
            return std::nullopt;
    }
    for (const QJsonValue journalLine : object.value(QLatin1StringView("journal")).toArray())
        event.journal.append(withoutControls(journalLine.toString()));
    return event;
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
    : m_recordPath(std::move(recordPath)),
      m_now(now ? std::move(now) : Now([] { return QDateTime::currentDateTime(); })),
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

void RunLog::write(RunEvent event) noexcept
{
    try {
        if (event.kind == RunEventKind::SignIn)
            m_surname = event.surname;
        event.runId = m_runId;
        event.sequence = ++m_sequence;
        const QDateTime now = m_now();
        event.at = now.toOffsetFromUtc(now.offsetFromUtc());
        event.computer = m_computer;
        event.account = m_account;
        event.surname = m_surname;
        event.journal = std::exchange(m_lines, {});
        // A lost record line is not the pupil's concern: the journal has the event.
        (void)appendToFile(m_recordPath(), runEventLine(event));
    } catch (...) {
    }
}
