#include "teacher/recordmatch.h"

#include "journal/journal.h"
#include "journal/journaltext.h"
#include "journal/linegrammar.h"
#include "teacher/runassembly.h"

#include <algorithm>

namespace reading {

namespace {

// The time text of an event of the run record, shared: as its first journal line has it, so that
// it reads as the journal's own times do, else from its date and time.
QString timeText(const ParsedRecordLine& line, TimeTexts& times)
{
    const QStringView first(line.firstTime.constData(), line.firstTime.size());
    if (!first.isEmpty())
        return times.share(line.firstSecond, first, true);
    if (!line.at.isValid())
        return QString();
    return times.share(line.at.time.toString(QStringLiteral("H:mm:ss")), true);
}

// The key of a run's id in the index: the id's own bytes where they are ASCII, as the trainer
// writes ids; else a byte no ASCII text has and the text's UTF-16, so that no two texts share a
// key. A key of the line's bytes is valid while the line is (insert a copy).
QByteArray idKeyOf(const FlatJson::Value& id)
{
    if (!id.escaped &&
        std::all_of(id.raw.begin(), id.raw.end(), [](char c) { return uchar(c) < 0x80; }))
        return QByteArray::fromRawData(id.raw.data(), id.raw.size());
    const QString text = id.text();
    return '\xff' + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// At most this many distinct answers and wrong cells are shared; any more are each their own.
constexpr qsizetype kSharedValues = 4096;

} // namespace

const QString& TimeTexts::share(int second, QStringView time, bool keep)
{
    if (second >= 0) {
        if (m_bySecond.empty())
            m_bySecond.resize(24 * 60 * 60);
        QString& shared = m_bySecond[static_cast<size_t>(second)];
        if (shared.isNull())
            shared = time.toString();
        return shared;
    }
    if (time.isEmpty())
        m_last = QString();
    else if (time != m_last)
        m_last = keep ? *m_times.insert(time.toString()) : time.toString();
    return m_last;
}

void RecordMatcher::skipLine()
{
    ++m_lines;
    ++m_badLines;
}

int RecordMatcher::runFor(const ParsedRecordLine& line, const QString& time)
{
    const RunEventFacts& event = *line.facts;
    QByteArray key;
    int found = -1;
    if (line.runIdBits) {
        if (const RunSlot* slot = m_runIds.find(*line.runIdBits))
            found = slot->run;
    } else {
        key = idKeyOf(event.run);
        found = m_index.value(key, -1);
    }
    if (found >= 0) {
        if (event.kind == RunEventKind::SignIn)
            run(found)->record.doubts |= DoubtSignInAgain;
        return found;
    }
    if (event.kind != RunEventKind::SignIn)
        return -1; // the sign-in's line was lost: the run is the journal's to rebuild
    const int index = m_firstRun + static_cast<int>(m_runs.size());
    RecordRun run;
    run.idBits = line.runIdBits;
    if (run.idBits) {
        m_runIds[*run.idBits].run = index;
    } else {
        run.idKey = QByteArray(key.constData(), key.size());
        m_index.insert(run.idKey, index);
    }
    const auto text = [](const FlatJson::Value& v) { return withoutControls(v.text()); };
    run.record.rebuilt = false;
    run.record.runId = event.run.text();
    run.record.surname = text(event.surname);
    run.record.hasSurname = true;
    run.record.computer = text(event.computer);
    run.record.account = text(event.account);
    run.record.startedAt = line.at.withOffset();
    run.record.time = time;
    m_runs.push_back(std::move(run));
    m_states.push_back({});
    return index;
}

QString RecordMatcher::answersOf(const ParsedRecordLine& line)
{
    const RunEventFacts& event = *line.facts;
    if (event.answers.escaped)
        return event.answers.text();
    const QByteArrayView raw = line.answers.size() == event.answers.raw.size()
                                   ? QByteArrayView(line.answers.constData(), line.answers.size())
                                   : event.answers.raw;
    const auto found = m_answers.constFind(QByteArray::fromRawData(raw.data(), raw.size()));
    if (found != m_answers.cend())
        return *found;
    const QString text = event.answers.text();
    if (m_answers.size() < kSharedValues)
        m_answers.insert(raw.toByteArray(), text);
    return text;
}

QList<int> RecordMatcher::wrongOf(const RunEventFacts& event)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(event.wrong.constData()),
                                event.wrong.size() * qsizetype(sizeof(int)));
    const auto found = m_wrong.constFind(bytes);
    if (found != m_wrong.cend())
        return *found;
    const QList<int> cells(event.wrong.cbegin(), event.wrong.cend());
    if (m_wrong.size() < kSharedValues)
        m_wrong.insert(QByteArray(bytes.constData(), bytes.size()), cells);
    return cells;
}

// The event's exercise in the run, -1 for the header; -2 when it cannot be applied.
int RecordMatcher::applyEvent(RecordRun& run, const ParsedRecordLine& line, const QString& time)
{
    const RunEventFacts& event = *line.facts;
    const RecordTime& at = line.at;
    QList<ExerciseRecord>& exercises = run.record.exercises;
    if (event.kind == RunEventKind::SignIn)
        return -1;
    if (event.kind == RunEventKind::Start) {
        // Room for a few at once: grown one by one, the list was moved as often. Half a lesson's:
        // room for the whole lesson in every run held kept 10 MiB more at the peak.
        if (exercises.isEmpty())
            exercises.reserve(kExercisesAtOnce / 2);
        ExerciseRecord e;
        e.level = event.level;
        e.variant = event.variant;
        // In UTC, which takes no room of its own; the run's sign-in keeps the offset.
        e.startedAt = at.utc();
        e.startTime = time;
        exercises.append(std::move(e));
        return static_cast<int>(exercises.size()) - 1;
    }
    if (exercises.isEmpty() || exercises.last().level != event.level ||
        exercises.last().variant != event.variant) {
        run.record.doubts |= DoubtOrphanEvent;
        return -2;
    }
    ExerciseRecord& e = exercises.last();
    const int exercise = static_cast<int>(exercises.size()) - 1;
    if (e.outcomeFromJournal) {
        // The journal's line came first; the record's own word on it has come after all.
        e.outcome = Outcome::None;
        e.outcomeFromJournal = false;
    }
    if (e.outcome == Outcome::Graded) {
        // The trainer checks a sheet once and then closes it: the first check stands.
        e.doubts |= event.kind == RunEventKind::Check ? DoubtSecondCheck : DoubtOrphanEvent;
        return exercise;
    }
    if (event.kind == RunEventKind::Check && e.outcome == Outcome::NotDone) {
        e.doubts |= DoubtOrphanEvent; // a sheet closed is never checked after
        return exercise;
    }
    if (event.kind == RunEventKind::Check) {
        e.answers = answersOf(line);
        e.outcome = Outcome::Graded;
        e.grade = event.grade;
        e.wrongCells = wrongOf(event);
        if (!line.gradeEarned)
            e.doubts |= DoubtGradeNotEarned;
        if (e.journalGrade != 0 && e.journalGrade != e.grade)
            e.doubts |= DoubtGradeDisagrees;
    } else if (e.outcome == Outcome::NotDone) {
        return exercise; // a close tried again after a failed line
    } else {
        e.answers = answersOf(line);
        e.outcome = Outcome::NotDone;
    }
    e.endedAt = at.utc();
    e.endTime = time;
    return exercise;
}

void RecordMatcher::breakSeal(RecordRun& run, int line)
{
    RunRecord& record = run.record;
    // The first line that does not hold breaks the chain: the checks come back in any order of
    // their own, after lines that broke it at once.
    if (record.seal == RunRecord::Seal::Broken && record.brokenAt <= line)
        return;
    record.seal = RunRecord::Seal::Broken;
    record.brokenAt = line;
    record.doubts |= DoubtChainBroken;
}

// Checks the line's link in its run's chain: mac = HMAC-SHA256(key, previous mac ‖ the line up to
// its mac member). A run is sealed when its first line is; a sealed run's line without a seal,
// or with a wrong one, breaks the chain there. A check left for later counts the link as whole
// until it comes back: the next link is checked against this line's MAC as written, which is the
// right one as long as this link holds, and nothing after a link that does not hold counts.
void RecordMatcher::seal(int index, RecordRun& run, const ParsedRecordLine& parsed,
                         const QByteArray& holder)
{
    RunRecord& record = run.record;
    const QByteArrayView line = parsed.line;
    const qsizetype at = parsed.macAt;
    const bool sealed = at >= 0;
    if (run.events == 1)
        run.macSeen = sealed;
    if (!run.macSeen || record.seal == RunRecord::Seal::Broken)
        return;
    if (!m_key) {
        record.seal = RunRecord::Seal::NotChecked; // never "broken" without the key
        return;
    }
    if (!sealed) {
        breakSeal(run, m_lines);
        return;
    }
    m_checks.push_back({index, m_lines, run.lastMac, holder, line.data() - holder.constData(), at});
    run.lastMac = line.sliced(at + kRecordMacMember.size(), kRecordMacHexLength).toByteArray();
    record.seal = RunRecord::Seal::Verified;
}

void RecordMatcher::sealsChecked(const std::vector<SealCheck>& checks)
{
    for (const SealCheck& check : checks) {
        RecordRun* owner = run(check.run);
        if (owner && !check.holds)
            breakSeal(*owner, check.line);
    }
}

void RecordMatcher::takeLine(const ParsedRecordLine& parsed, const QByteArray& holder,
                             QList<quint64>* newKeys, TimeTexts& times)
{
    if (parsed.blank)
        return;
    ++m_lines;
    if (!parsed.facts) {
        ++m_badLines;
        return;
    }
    const RunEventFacts& event = *parsed.facts;
    const QString time =
        m_exerciseTimes || event.kind == RunEventKind::SignIn ? timeText(parsed, times) : QString();
    const int index = runFor(parsed, time);
    if (index < 0) {
        ++m_badLines;
        return;
    }
    RecordRun& run = *this->run(index);
    ++run.events;
    state(index)->lastLine = m_lines;
    if (event.sequence != run.lastSequence + 1)
        run.record.doubts |= DoubtSequence;
    run.lastSequence = event.sequence;
    seal(index, run, parsed, holder);
    const int exercise = applyEvent(run, parsed, time);
    if (exercise < -1) {
        ++m_badLines;
        return;
    }
    for (const quint64 key : parsed.keys) {
        addClaim(key, {index, exercise});
        if (newKeys)
            newKeys->append(key);
        ++run.lines;
    }
}

void RecordMatcher::prefetchRun(const ParsedRecordLine& line) const
{
    if (!line.runIdBits)
        return;
    const RunSlot* slot = m_runIds.find(*line.runIdBits);
    if (slot && slot->run >= m_firstRun && slot->run - m_firstRun < static_cast<int>(m_runs.size()))
        __builtin_prefetch(&m_runs[static_cast<size_t>(slot->run - m_firstRun)]);
}

RecordRunState* RecordMatcher::state(int id)
{
    if (id < m_firstRun || id - m_firstRun >= static_cast<int>(m_states.size()))
        return nullptr;
    RecordRunState& found = m_states[static_cast<size_t>(id - m_firstRun)];
    return found.final ? nullptr : &found;
}

RecordRun* RecordMatcher::run(int id)
{
    return state(id) ? &m_runs[static_cast<size_t>(id - m_firstRun)] : nullptr;
}

const RecordRun* RecordMatcher::run(int id) const
{
    return const_cast<RecordMatcher*>(this)->run(id);
}

qint32 RecordMatcher::newNode(quint64 key, Claim claim)
{
    const auto id = static_cast<qint32>(m_firstNode + static_cast<qint64>(m_nodes.size()));
    ClaimNode& made = m_nodes.emplace_back();
    made.key = key;
    made.claim = claim;
    made.recordLine = m_lines;
    ++m_nodeCount;
    ++m_open;
    if (RecordRunState* owner = state(claim.run))
        ++owner->open;
    return id;
}

void RecordMatcher::addClaim(quint64 key, Claim claim)
{
    const qint32 id = newNode(key, claim);
    ClaimQueue& queue = m_claims[key];
    if (queue.tail >= 0)
        node(queue.tail).next = id;
    else
        queue.head = id;
    queue.tail = id;
}

void RecordMatcher::giveBack(quint64 key, Claim claim)
{
    RecordRunState* owner = state(claim.run);
    if (!owner)
        return; // final already: its line stays the journal's
    const qint32 id = newNode(key, claim);
    ClaimQueue& queue = m_claims[key];
    node(id).next = queue.head;
    queue.head = id;
    if (queue.tail < 0)
        queue.tail = id;
    --owner->matched;
}

void RecordMatcher::unlinkClosed(ClaimQueue* queue)
{
    while (queue->head >= 0 && !node(queue->head).open) {
        ClaimNode& closed = node(queue->head);
        closed.linked = false;
        queue->head = closed.next;
    }
    if (queue->head < 0)
        m_claims.erase(queue);
}

bool RecordMatcher::beginsRecord(const LineLookup& line) const
{
    if (!line.surname)
        return false;
    const ClaimQueue* found = m_claims.find(line.key);
    return found && found->head >= 0 && node(found->head).claim.exercise < 0;
}

std::optional<Claim> RecordMatcher::take(quint64 key, UsedClaims* used)
{
    ClaimQueue* found = m_claims.find(key);
    if (!found)
        return std::nullopt;
    const qint32 taken = found->head;
    ClaimNode& head = node(taken);
    const Claim claim = head.claim;
    // The journal's next line is most often the one claimed next: lines are written in the same
    // order to both files.
    if (taken + 1 - m_firstNode < static_cast<qint64>(m_nodes.size()))
        m_claims.prefetch(node(taken + 1).key);
    head.open = false;
    --m_open;
    m_lastMatched = std::max(m_lastMatched, head.recordLine);
    unlinkClosed(found);
    if (used)
        used->append({key, claim});
    if (RecordRunState* owner = state(claim.run)) {
        ++owner->matched;
        --owner->open;
    }
    return claim;
}

void RecordMatcher::settle(int reach, const Finished& finished)
{
    const int before = m_lastMatched - reach;
    // Most nodes are done with, matched and out of their queues, long before they are that old.
    const auto dropDone = [this] {
        while (!m_nodes.empty() && !m_nodes.front().open && !m_nodes.front().linked) {
            m_nodes.pop_front();
            ++m_firstNode;
        }
    };
    dropDone();
    // Claims that old are lines the journal lacks.
    for (ClaimNode& n : m_nodes) {
        if (n.recordLine >= before)
            break;
        if (!n.open)
            continue;
        n.open = false;
        --m_open;
        if (RecordRunState* owner = state(n.claim.run))
            --owner->open;
        if (ClaimQueue* queue = m_claims.find(n.key))
            unlinkClosed(queue);
    }
    dropDone();
    // Runs whose last event is that old, with nothing left open, are final.
    // Found first, and their ids' places asked for, so that their waits for memory overlap.
    m_leaving.clear();
    for (size_t i = 0; i < m_states.size(); ++i) {
        const RecordRunState& state = m_states[i];
        if (state.final || state.lastLine >= before || state.open > 0)
            continue;
        m_leaving.push_back(i);
        if (const std::optional<RunIdBits>& id = m_runs[i].idBits)
            m_runIds.prefetch(*id);
    }
    for (const size_t i : m_leaving) {
        RecordRunState& state = m_states[i];
        RecordRun& r = m_runs[i];
        if (r.inJournal(state.matched))
            finished(judged(std::move(r.record), r, state));
        else
            ++m_missing;
        if (r.idBits)
            m_runIds.erase(m_runIds.find(*r.idBits));
        else
            m_index.remove(r.idKey);
        r = RecordRun();
        state.final = true;
    }
    while (!m_states.empty() && m_states.front().final) {
        m_states.pop_front();
        m_runs.pop_front();
        ++m_firstRun;
    }
}

int RecordMatcher::current(const Finished& finished) const
{
    int missing = 0;
    for (size_t i = 0; i < m_states.size(); ++i) {
        const RecordRunState& state = m_states[i];
        if (state.final)
            continue;
        const RecordRun& r = m_runs[i];
        if (r.inJournal(state.matched))
            finished(judged(RunRecord(r.record), r, state));
        else
            ++missing;
    }
    return missing;
}

void RecordMatcher::place(const Claim& claim, int number, const LineLookup& line)
{
    RecordRun* owner = this->run(claim.run);
    if (!owner)
        return;
    RecordRun& run = *owner;
    if (run.record.line == 0 || number < run.record.line)
        run.record.line = number;
    if (claim.exercise >= 0) {
        ExerciseRecord& exercise = run.record.exercises[claim.exercise];
        if (exercise.line == 0 || number < exercise.line)
            exercise.line = number;
        if (const int grade = line.grade) {
            exercise.journalGrade = grade;
            if (exercise.outcome == Outcome::Graded && exercise.grade != grade)
                exercise.doubts |= DoubtGradeDisagrees;
        }
    } else if (line.surname) {
        run.surnameFound = true;
    }
}

bool RecordMatcher::creditLost(int number, int grade, const QString& time)
{
    // The exercise whose start the journal showed last before the line, among the runs whose
    // latest exercise seen is still open: the run that wrote the line and lost its record line.
    ExerciseRecord* best = nullptr;
    for (size_t i = 0; i < m_states.size(); ++i) {
        if (m_states[i].final)
            continue;
        QList<ExerciseRecord>& exercises = m_runs[i].record.exercises;
        for (qsizetype e = exercises.size() - 1; e >= 0; --e) {
            const ExerciseRecord& seen = std::as_const(exercises)[e];
            if (seen.line == 0 || seen.line > number)
                continue;
            if (seen.outcome == Outcome::None && (!best || seen.line > best->line))
                best = &exercises[e];
            break;
        }
    }
    if (!best)
        return false;
    best->outcome = grade > 0 ? Outcome::Graded : Outcome::NotDone;
    best->grade = grade;
    best->journalGrade = grade;
    best->endTime = time;
    best->outcomeFromJournal = true;
    return true;
}

// Touches the run's own fields only: a copy's exercises stay shared with the record's.
RunRecord RecordMatcher::judged(RunRecord run, const RecordRun& built,
                                const RecordRunState& state) const
{
    if (built.lines == 0)
        run.doubts |= DoubtNoJournalLines;
    else if (state.matched < built.lines)
        run.doubts |= DoubtLinesMissing;
    return run;
}

} // namespace reading
