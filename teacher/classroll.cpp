/*
 * Sets the journal's runs against the class list to tell who came to a lesson, who is absent, and
 * which surname was in use on two computers at once. For the last, RunSpans gathers runs as small
 * records, compares them in simultaneousNamesakes, and markNamesakes writes the findings into a
 * summary. For the roll, classesOf first settles the lesson's classes, which pupilOfRun then uses
 * to tell namesakes apart. Lessons hold indexes into runs and pupils are indexes into list.pupils,
 * so the same lists must be passed throughout.
 */
#include "teacher/classroll.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

// Stores each text once and returns its position, which spans keep in place of the string. texts
// and index must grow together; the position is taken before the append, so the first text gets 0.
qint32 RunSpans::indexOf(QStringList& texts, QHash<QString, qint32>& index, const QString& text)
{
    const auto found = index.constFind(text);
    if (found != index.cend())
        return *found;
    const auto at = static_cast<qint32>(texts.size());
    texts.append(text);
    index.insert(text, at);
    return at;
}

void RunSpans::add(const RunRecord& run)
{
    // A run lacking a surname, a computer or a valid start and end cannot be compared with others
    // and is left out.
    if (!run.hasSurname || run.computer.isEmpty())
        return;
    const QDateTime start = runStart(run);
    const QDateTime end = runEnd(run);
    if (!start.isValid() || !end.isValid())
        return;
    // Times are kept as UTC milliseconds so that runs compare correctly across clock offsets; the
    // start's own offset is kept to show the time as that computer had it.
    m_spans.push_back({start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch(), start.offsetFromUtc(),
                       indexOf(m_surnames, m_surnameIndex, run.surname),
                       indexOf(m_computers, m_computerIndex, run.computer)});
}

RunSpans runSpans(const QList<RunRecord>& runs)
{
    RunSpans spans;
    for (const RunRecord& run : runs)
        spans.add(run);
    return spans;
}

QList<SimultaneousNamesake> RunSpans::simultaneousNamesakes() const
{
    // Spellings of one surname count as one: each spelling's key is worked out once.
    QList<qint32> keyOf;
    QHash<QString, qint32> keys;
    for (const QString& surname : m_surnames) {
        const QString key = surnameKey(surname);
        // A new key gets the next free number, a known one keeps its own. "Семин", "Сёмин", "Ким"
        // give 0, 0, 1.
        keyOf << keys.value(key, static_cast<qint32>(keys.size()));
        keys.insert(key, keyOf.last());
    }
    // The pointers go into m_spans, which this const method does not change, so they stay valid to
    // its end.
    std::vector<std::vector<const Span*>> byKey(static_cast<size_t>(keys.size()));
    QList<qint32> order; // the keys in the order their first runs came
    for (const Span& span : m_spans) {
        std::vector<const Span*>& runs = byKey[static_cast<size_t>(keyOf[span.surname])];
        if (runs.empty())
            order << keyOf[span.surname];
        runs.push_back(&span);
    }
    QList<SimultaneousNamesake> found;
    for (const qint32 key : order) {
        std::vector<const Span*>& runs = byKey[static_cast<size_t>(key)];
        // Sorting by start lets the inner loop below stop at the first run that begins when
        // runs[i] has ended. A run ending at 10:40 and one starting at 10:40 do not overlap.
        std::stable_sort(runs.begin(), runs.end(),
                         [](const Span* a, const Span* b) { return a->start < b->start; });
        QSet<qint32> computers;
        const Span* first = nullptr; // the run whose start began the first overlap
        for (size_t i = 0; i < runs.size(); ++i) {
            for (size_t j = i + 1; j < runs.size() && runs[j]->start < runs[i]->end; ++j) {
                // Overlap on one computer is no sign of two pupils. The search goes on, as a later
                // run may be on another computer.
                if (runs[j]->computer == runs[i]->computer)
                    continue;
                computers << runs[i]->computer << runs[j]->computer;
                // The later run's start is when the overlap begins: with 10:00–10:45 on one
                // computer and 10:20–11:00 on another, it is 10:20. The earliest such moment is
                // kept.
                if (!first || runs[j]->start < first->start)
                    first = runs[j];
            }
        }
        if (computers.isEmpty())
            continue;
        QStringList sorted;
        // A QSet has no fixed order, so the names are sorted to give the same text each time.
        for (const qint32 computer : std::as_const(computers))
            sorted << m_computers[computer];
        sorted.sort();
        found.append(
            {m_surnames[runs.front()->surname], sorted,
             QDateTime::fromMSecsSinceEpoch(first->start, Qt::OffsetFromUTC, first->startOffset)});
    }
    return found;
}

QString namesakeMark()
{
    return QStringLiteral("×2");
}

void markNamesakes(ClassSummary& summary, const QList<SimultaneousNamesake>& namesakes)
{
    for (PupilSummary& pupil : summary.pupils) {
        for (const SimultaneousNamesake& namesake : namesakes) {
            // Keys are compared, not spellings, so the note reaches every row of the summary whose
            // surname differs only in case, ё or spaces.
            if (!pupil.hasSurname || surnameKey(pupil.surname) != surnameKey(namesake.surname))
                continue;
            pupil.namesakeNote =
                QStringLiteral("«%1» — под этой фамилией в %2 одновременно работали на разных "
                               "компьютерах (%3): похоже, это разные ученики, а их задания сложены "
                               "в одну строку")
                    .arg(namesakeMark(), namesake.start.toString(QStringLiteral("dd.MM.yyyy H:mm")),
                         namesake.computers.join(QStringLiteral(", ")));
        }
    }
}

// Gives -1 when the run has no surname, when nobody matches, and when several pupils remain. Of
// two pupils Иванов in 8А and 9Б, classes {8А} picks the first; a sole match counts whatever its
// class.
int pupilOfRun(const ClassList& list, const RunRecord& run, const QStringList& classes)
{
    if (!run.hasSurname)
        return -1;
    QList<int> pupils = matchSurname(list, run.surname).pupils;
    if (pupils.size() > 1 && !classes.isEmpty()) {
        QList<int> inClass;
        for (int pupil : pupils) {
            if (classes.contains(list.pupils[pupil].className))
                inClass << pupil;
        }
        // If no namesake is in the lesson's classes, all of them stay, and the answer is -1 rather
        // than a guess.
        if (!inClass.isEmpty())
            pupils = inClass;
    }
    return pupils.size() == 1 ? pupils.first() : -1;
}

namespace {

// The classes of a lesson's pupils, by how many of each took part.
QStringList classesOf(const ClassList& list, const QList<RunRecord>& runs, const Lesson& lesson)
{
    // Sets, not counters: a pupil with several runs in the lesson counts once.
    QHash<QString, QSet<int>> byClass;
    for (int index : lesson.runs) {
        const RunRecord& run = runs[index];
        if (!run.hasSurname)
            continue;
        // Every pupil a surname can be counts for their class: the class is what decides.
        for (int pupil : matchSurname(list, run.surname).pupils)
            byClass[list.pupils[pupil].className].insert(pupil);
    }
    QHash<QString, int> size;
    for (const ClassPupil& pupil : list.pupils)
        ++size[pupil.className];
    QStringList names = byClass.keys();
    // The best attended class comes first. Hash keys come in no fixed order, so equal counts are
    // settled by the classes' order in the list.
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const qsizetype x = byClass[a].size();
        const qsizetype y = byClass[b].size();
        return x != y ? x > y : list.classNames().indexOf(a) < list.classNames().indexOf(b);
    });
    QStringList classes;
    for (const QString& name : names) {
        // The first class always stays. Another needs at least half of its attendance and a
        // quarter of its own pupils: beside 12 from 8А, a class of 24 is in with 6 and out with 5.
        // Multiplying avoids rounding.
        const qsizetype count = byClass[name].size();
        if (classes.isEmpty() ||
            (count * 2 >= byClass[names.first()].size() && count * 4 >= size[name]))
            classes << name;
    }
    return classes;
}

} // namespace

LessonRoll lessonRoll(const ClassList& list, const QList<RunRecord>& runs, const Lesson& lesson)
{
    LessonRoll roll;
    // The classes must be known before the runs are resolved, as pupilOfRun narrows namesakes by
    // them.
    roll.classes = classesOf(list, runs, lesson);
    QSet<int> present;
    for (int index : lesson.runs) {
        const RunRecord& run = runs[index];
        if (!run.hasSurname)
            continue;
        const int pupil = pupilOfRun(list, run, roll.classes);
        if (pupil >= 0) {
            present.insert(pupil);
            continue;
        }
        // pupilOfRun's -1 does not say why, so the match is repeated: no pupils means unlisted,
        // several mean unsure. Each typed spelling is entered once.
        const SurnameMatch match = matchSurname(list, run.surname);
        if (match.pupils.isEmpty()) {
            if (!roll.unlisted.contains(run.surname))
                roll.unlisted << run.surname;
        } else if (std::none_of(roll.unsure.cbegin(), roll.unsure.cend(),
                                [&](const auto& u) { return u.first == run.surname; })) {
            roll.unsure.append({run.surname, match.pupils});
        }
    }
    // Walking the list, not the set, keeps both results in the teacher's order. A guest from
    // another class counts as present, but only the lesson's classes can have absentees.
    for (qsizetype i = 0; i < list.pupils.size(); ++i) {
        const int pupil = static_cast<int>(i);
        if (present.contains(pupil))
            roll.present << pupil;
        else if (roll.classes.contains(list.pupils[i].className))
            roll.absent << pupil;
    }
    // A namesake who may have come is not called absent.
    for (const auto& [surname, pupils] : roll.unsure) {
        for (int pupil : pupils)
            roll.absent.removeAll(pupil);
    }
    return roll;
}

void nameLessonClasses(QList<Lesson>& lessons, const QList<RunRecord>& runs, const ClassList& list)
{
    // With an empty list, classes from an earlier call are cleared.
    for (Lesson& lesson : lessons)
        lesson.classes = list.pupils.isEmpty() ? QStringList() : classesOf(list, runs, lesson);
}

QList<RunRecord> runsByListedNames(const ClassList& list, QList<RunRecord> runs)
{
    if (list.pupils.isEmpty())
        return runs;
    // matchSurname walks the whole list, so its answer is kept for each typed spelling and reused
    // by later runs.
    QHash<QString, QString> listed; // by surname as typed
    for (qsizetype i = 0; i < runs.size(); ++i) {
        // as_const keeps the read from detaching the shared list. The write below may move the
        // data, so run must not be used after it.
        const RunRecord& run = std::as_const(runs)[i];
        if (!run.hasSurname)
            continue;
        auto found = listed.constFind(run.surname);
        if (found == listed.constEnd()) {
            const SurnameMatch match = matchSurname(list, run.surname);
            // Unknown surnames stay as typed. Listed namesakes share one key, so the first one's
            // spelling serves for all of them.
            const QString name = match.kind == SurnameMatch::Kind::Unknown
                                     ? run.surname
                                     : list.pupils[match.pupils.first()].surname;
            found = listed.insert(run.surname, name);
        }
        // Written only where it differs: the list stays shared with the report otherwise.
        if (*found != run.surname)
            runs[i].surname = *found;
    }
    return runs;
}
