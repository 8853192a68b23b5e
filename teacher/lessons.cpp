#include "teacher/lessons.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

struct ContentKey
{
    QByteArray key;
    void operator()(const QString& surname) { key = surname.toUtf8(); }
    void operator()(int level, int variant, int outcome, int grade)
    {
        key += '\n' + QByteArray::number(level) + ' ' + QByteArray::number(variant) + ' ' +
               QByteArray::number(outcome) + ' ' + QByteArray::number(grade);
    }
};

struct ContentHash
{
    size_t hash;
    void operator()(const QString& surname) { hash = qHash(surname, hash); }
    void operator()(int level, int variant, int outcome, int grade)
    {
        hash = qHashMulti(hash, level, variant, outcome, grade);
    }
};

} // namespace

QByteArray runContentKey(const RunRecord& run)
{
    ContentKey key;
    visitRunContent(run, [&key](auto... fields) { key(fields...); });
    return key.key;
}

size_t runContentHash(const RunRecord& run, size_t seed)
{
    ContentHash hash{seed};
    visitRunContent(run, [&hash](auto... fields) { hash(fields...); });
    return hash.hash;
}

JournalReport mergeReports(const QList<JournalReport>& reports)
{
    JournalReport merged;
    // A run copied into two journals is one; an id reused for other content (a record line
    // written by hand into another room's record) makes both runs doubtful, neither replaced.
    QHash<QString, qsizetype> runIds;
    merged.hasRecord = !reports.isEmpty();
    for (qsizetype j = 0; j < reports.size(); ++j) {
        const JournalReport& report = reports[j];
        const int journal = static_cast<int>(j);
        for (RunRecord run : report.runs) {
            if (!run.runId.isEmpty()) {
                const auto found = runIds.constFind(run.runId);
                if (found != runIds.cend()) {
                    RunRecord& first = merged.runs[*found];
                    if (runContentKey(first) == runContentKey(run))
                        continue;
                    first.doubts |= DoubtIdElsewhere;
                    run.doubts |= DoubtIdElsewhere;
                } else {
                    runIds.insert(run.runId, merged.runs.size());
                }
            }
            run.journal = journal;
            merged.runs.append(std::move(run));
        }
        for (JournalNote note : report.notes) {
            if (merged.notes.size() >= kNotesKept)
                break;
            note.journal = journal;
            merged.notes.append(std::move(note));
        }
        merged.noteCount += report.noteCount;
        merged.lineCount += report.lineCount;
        merged.journalLines += report.journalLines;
        merged.hasRecord = merged.hasRecord && report.hasRecord;
        merged.recordLines += report.recordLines;
        merged.recordBadLines += report.recordBadLines;
        merged.recordRunsMissing += report.recordRunsMissing;
    }
    merged.notJournal =
        !reports.isEmpty() && std::all_of(reports.cbegin(), reports.cend(),
                                          [](const JournalReport& r) { return r.notJournal; });
    return merged;
}

QDateTime runStart(const RunRecord& run)
{
    if (run.startedAt.isValid())
        return run.startedAt;
    for (const ExerciseRecord& exercise : run.exercises) {
        if (exercise.startedAt.isValid())
            return exercise.startedAt;
    }
    return {};
}

QDateTime runEnd(const RunRecord& run)
{
    QDateTime end = runStart(run);
    for (const ExerciseRecord& exercise : run.exercises) {
        for (const QDateTime& at : {exercise.startedAt, exercise.endedAt}) {
            if (at.isValid() && (!end.isValid() || at > end))
                end = at;
        }
    }
    // The exercises' times are kept in UTC; the run's own offset gives the lab's clock.
    return end.isValid() && run.startedAt.isValid()
               ? end.toOffsetFromUtc(run.startedAt.offsetFromUtc())
               : end;
}

QString Lesson::title() const
{
    QString text =
        date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(", ") +
        (number > 0 ? QStringLiteral("урок %1").arg(number) : QStringLiteral("после уроков"));
    if (!classes.isEmpty())
        text += QStringLiteral(", ") + classes.join(QStringLiteral(", "));
    return text +
           QStringLiteral(" (%1–%2)")
               .arg(start.toString(QStringLiteral("H:mm")), end.toString(QStringLiteral("H:mm")));
}

QList<Lesson> lessonsOf(const QList<RunRecord>& runs, const BellSchedule& bells)
{
    // The lab's own clock: each run's date and time as its computer wrote them.
    struct Dated
    {
        QDateTime start;
        QDateTime end;
        int index;
    };
    QList<Dated> dated;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const QDateTime start = runStart(runs[i]);
        if (start.isValid())
            dated.append({start, runEnd(runs[i]), static_cast<int>(i)});
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const Dated& a, const Dated& b) { return a.start < b.start; });
    QList<Lesson> lessons;
    QHash<std::pair<qint64, int>, qsizetype> byKey;
    QList<QDateTime> ends;
    for (const Dated& d : dated) {
        const std::pair<qint64, int> key{d.start.date().toJulianDay(),
                                         bells.lessonAt(d.start.time())};
        auto found = byKey.constFind(key);
        if (found == byKey.cend()) {
            Lesson lesson;
            lesson.date = d.start.date();
            lesson.number = key.second;
            lesson.start = d.start.time();
            found = byKey.insert(key, lessons.size());
            lessons.append(lesson);
            ends.append(d.end);
        }
        Lesson& lesson = lessons[*found];
        QDateTime& lessonEnd = ends[*found];
        lesson.runs.append(d.index);
        if (d.end > lessonEnd)
            lessonEnd = d.end;
        lesson.end = lessonEnd.date() == lesson.date ? lessonEnd.time() : QTime(23, 59, 59);
    }
    return lessons;
}

bool passesFilter(const RunRecord& run, const RunFilter& filter)
{
    const QDateTime start = runStart(run);
    if (!start.isValid())
        return filter.keepUndated && !filter.from.isValid() && !filter.to.isValid() &&
               !filter.lesson;
    const QDate date = start.date();
    if (filter.from.isValid() && date < filter.from)
        return false;
    if (filter.to.isValid() && date > filter.to)
        return false;
    return !filter.lesson || (date == filter.lesson->date &&
                              filter.bells.lessonAt(start.time()) == filter.lesson->number);
}

QList<RunRecord> filterRuns(const QList<RunRecord>& runs, const RunFilter& filter)
{
    // Most often every run passes: the list is then shared, not copied run by run.
    qsizetype passing = 0;
    while (passing < runs.size() && passesFilter(runs[passing], filter))
        ++passing;
    if (passing == runs.size())
        return runs;
    QList<RunRecord> kept(runs.cbegin(), runs.cbegin() + passing);
    for (qsizetype i = passing + 1; i < runs.size(); ++i) {
        if (passesFilter(runs[i], filter))
            kept.append(runs[i]);
    }
    return kept;
}

QList<HistoryEntry> pupilHistory(const QList<RunRecord>& runs, const QString& surname,
                                 const BellSchedule& bells)
{
    QList<RunRecord> own;
    for (const RunRecord& run : runs) {
        if (run.hasSurname && run.surname == surname)
            own.append(run);
    }
    const auto add = [](HistoryEntry& entry, const RunRecord& run) {
        ++entry.runs;
        for (const ExerciseRecord& exercise : run.exercises) {
            ++entry.started;
            if (run.interleaved || exercise.ownerGuessed)
                ++entry.guessed;
            if (exercise.outcome == Outcome::Graded) {
                ++entry.graded;
                entry.grades[levelIndex(exercise.level)].append(exercise.grade);
            }
        }
    };
    QList<HistoryEntry> history;
    // The pupil's lessons are the class's: a lesson is found from every run, not only theirs.
    const QList<Lesson> lessons = lessonsOf(runs, bells);
    for (const Lesson& lesson : lessons) {
        HistoryEntry entry;
        entry.date = lesson.date;
        entry.start = lesson.start;
        for (int index : lesson.runs) {
            const RunRecord& run = runs[index];
            if (run.hasSurname && run.surname == surname)
                add(entry, run);
        }
        if (entry.runs > 0)
            history.append(entry);
    }
    HistoryEntry undated;
    for (const RunRecord& run : own) {
        if (!runStart(run).isValid())
            add(undated, run);
    }
    if (undated.runs > 0)
        history.append(undated);
    return history;
}

QList<VariantMisses> variantMisses(const QList<RunRecord>& runs, bool firstAttemptsOnly)
{
    // Per level and variant, per pupil: the cells they got wrong in the attempts that count. A
    // pupil who repeats a variant until it is right is one pupil, not five checks.
    struct Pupil
    {
        QSet<int> cells;
    };
    std::array<std::array<QHash<QString, Pupil>, kVariantCount>, kLevelCount> byPupil;
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const RunRecord& run = runs[r];
        // A run without its surname line is somebody of its own.
        const QString pupil = run.hasSurname ? run.surname : QStringLiteral("\n%1").arg(r);
        for (const ExerciseRecord& exercise : run.exercises) {
            // Only the run record knows the answers; an empty answer text means unknown.
            if (exercise.outcome != Outcome::Graded || exercise.answers.isEmpty() ||
                exercise.variant < 1 || exercise.variant > kVariantCount)
                continue;
            auto& pupils = byPupil[levelIndex(exercise.level)][exercise.variant - 1];
            if (firstAttemptsOnly && pupils.contains(pupil))
                continue;
            Pupil& own = pupils[pupil];
            for (int cell : exercise.wrongCells) {
                if (cell >= 0 && cell < cellCount(exercise.level))
                    own.cells.insert(cell);
            }
        }
    }
    QList<VariantMisses> found;
    for (Level level : kLevels) {
        for (int v = 0; v < kVariantCount; ++v) {
            const auto& pupils = byPupil[levelIndex(level)][v];
            if (pupils.isEmpty())
                continue;
            VariantMisses m;
            m.level = level;
            m.variant = v + 1;
            m.graded = static_cast<int>(pupils.size());
            m.cellMisses = QList<int>(cellCount(level), 0);
            m.rowMisses = QList<int>(rowCount(level), 0);
            for (const Pupil& pupil : pupils) {
                QSet<int> rows;
                for (int cell : pupil.cells) {
                    ++m.cellMisses[cell];
                    rows.insert(cell % rowCount(level));
                }
                for (int row : rows)
                    ++m.rowMisses[row];
            }
            found.append(m);
        }
    }
    return found;
}
