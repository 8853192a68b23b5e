#include "teacher/classsummary.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace {

QString csvField(const QString& text)
{
    QString field = text;
    // A cell that starts like a formula would be run as one by the spreadsheet: a surname is
    // whatever the pupil typed.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!field.isEmpty() && formulaStarts.contains(field.at(0)))
        field.prepend(QLatin1Char('\''));
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

} // namespace

QString missingSurnameText()
{
    return QStringLiteral("(фамилия не записана)");
}

SummaryBuilder::SummaryBuilder(bool keepExercises) : m_keepExercises(keepExercises)
{
}

void SummaryBuilder::add(const RunRecord& run)
{
    ClassSummary& summary = m_summary;
    qsizetype index;
    if (!run.hasSurname) {
        if (m_unnamed < 0) {
            m_unnamed = summary.pupils.size();
            summary.pupils.append(PupilSummary{});
            summary.pupils.last().surname = missingSurnameText();
            summary.pupils.last().hasSurname = false;
        }
        index = m_unnamed;
    } else {
        const auto found = m_bySurname.constFind(run.surname);
        if (found != m_bySurname.constEnd()) {
            index = *found;
        } else {
            index = summary.pupils.size();
            m_bySurname.insert(run.surname, index);
            summary.pupils.append(PupilSummary{});
            summary.pupils.last().surname = run.surname;
        }
    }
    if (m_order.size() <= index)
        m_order.resize(index + 1);
    PupilSummary& pupil = summary.pupils[index];
    ++pupil.runs;
    ++summary.runs;
    if (run.rebuilt) {
        ++pupil.rebuiltRuns;
        ++summary.rebuiltRuns;
        if (summary.rebuilt.size() < kNotesKept)
            summary.rebuilt.append({run.line, run.time, pupil.surname, run.journal});
    }
    if (const quint32 doubts = run.allDoubts()) {
        ++pupil.doubtfulRuns;
        pupil.doubts |= doubts;
        ++summary.doubtfulRuns;
        if (summary.doubtful.size() < kNotesKept)
            summary.doubtful.append(
                {run.line, run.time, pupil.surname, doubts, run.brokenAt, run.journal});
    }
    if (run.guessed()) {
        ++pupil.guessedRuns;
        ++summary.guessedRuns;
    }
    if (!run.rebuilt)
        ++summary.seals[static_cast<size_t>(run.seal)];
    for (qsizetype e = 0; e < run.exercises.size(); ++e) {
        const ExerciseRecord& exercise = run.exercises[e];
        const bool guessed = run.interleaved || exercise.ownerGuessed;
        if (m_keepExercises) {
            pupil.exercises.append({exercise, run.time, run.interleaved, run.rebuilt, guessed,
                                    run.startedAt, run.computer, run.journal,
                                    exercise.doubts | run.doubts});
            m_order[index].append({run.journal, run.line, static_cast<int>(e)});
        }
        if (guessed) {
            ++pupil.guessedExercises;
            ++summary.guessedExercises;
        }
        ++pupil.started;
        ++summary.started;
        switch (exercise.outcome) {
        case Outcome::Graded:
            ++pupil.graded;
            ++summary.graded;
            pupil.grades[levelIndex(exercise.level)].append(exercise.grade);
            ++summary.distribution[levelIndex(exercise.level)][exercise.grade - 2];
            break;
        case Outcome::NotDone:
            ++pupil.notDone;
            ++summary.notDone;
            break;
        case Outcome::None:
            ++pupil.noOutcome;
            ++summary.noOutcome;
            break;
        }
    }
}

ClassSummary SummaryBuilder::finish()
{
    // Runs may come in any order (a run handed on once final, several journals): a pupil's
    // exercises go by journal, then by their run's first line, then in their run's order. The
    // run's order is the record's own; the journal lines that two computers wrote alike in one
    // second may be each other's, so an exercise's own line number is no guide.
    for (qsizetype p = 0; p < m_summary.pupils.size() && p < m_order.size(); ++p) {
        QList<PupilExercise>& exercises = m_summary.pupils[p].exercises;
        QList<qsizetype> order(exercises.size());
        std::iota(order.begin(), order.end(), 0);
        const auto& keys = m_order[p];
        std::stable_sort(order.begin(), order.end(),
                         [&keys](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });
        // Put in that order where they stand, a cycle of the permutation at a time: a second
        // list of a term's exercises would double what the summary holds at its peak.
        for (qsizetype start = 0; start < order.size(); ++start) {
            if (order[start] == start)
                continue;
            PupilExercise first = std::move(exercises[start]);
            qsizetype at = start;
            while (order[at] != start) {
                const qsizetype from = order[at];
                exercises[at] = std::move(exercises[from]);
                order[at] = at;
                at = from;
            }
            exercises[at] = std::move(first);
            order[at] = at;
        }
    }
    ClassSummary summary = std::move(m_summary);
    m_summary = ClassSummary();
    m_bySurname.clear();
    m_unnamed = -1;
    m_order.clear();
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    std::stable_sort(summary.pupils.begin(), summary.pupils.end(),
                     [&collator](const PupilSummary& a, const PupilSummary& b) {
                         if (a.hasSurname != b.hasSurname)
                             return a.hasSurname;
                         const int order = collator.compare(a.surname, b.surname);
                         return order != 0 ? order < 0 : a.surname < b.surname;
                     });
    return summary;
}

ClassSummary summarize(const QList<RunRecord>& runs)
{
    SummaryBuilder builder;
    for (const RunRecord& run : runs)
        builder.add(run);
    return builder.finish();
}

ClassSummary summarize(const JournalReport& report)
{
    return summarize(report.runs);
}

QString guessedMark()
{
    return QStringLiteral("?");
}

QString guessedExplanation()
{
    return QStringLiteral("«?» — запуск восстановлен по журналу без записи о запусках, и задание "
                          "могло принадлежать другому ученику");
}

QStringList pupilColumns()
{
    QStringList columns{QStringLiteral("Фамилия"),      QStringLiteral("Запусков"),
                        QStringLiteral("Начато"),       QStringLiteral("С оценкой"),
                        QStringLiteral("Не выполнено"), QStringLiteral("Без итога")};
    for (Level level : kLevels) {
        columns << levelName(level) + QStringLiteral(": оценки")
                << levelName(level) + QStringLiteral(": средний балл");
    }
    return columns;
}

QStringList pupilRow(const PupilSummary& pupil)
{
    QStringList row{pupil.surname,
                    QString::number(pupil.runs),
                    QString::number(pupil.started),
                    QString::number(pupil.graded),
                    QString::number(pupil.notDone),
                    QString::number(pupil.noOutcome)};
    for (Level level : kLevels) {
        const QList<int>& grades = pupil.grades[levelIndex(level)];
        row << formatGrades(grades) << formatMean(grades);
    }
    return row;
}

QStringList pupilMarkColumns()
{
    return {QStringLiteral("По журналу"), QStringLiteral("Под вопросом"),
            QStringLiteral("Под сомнением")};
}

QStringList pupilMarks(const PupilSummary& pupil)
{
    QString doubtful = QString::number(pupil.doubtfulRuns);
    if (pupil.doubts)
        doubtful += QStringLiteral(" (") + doubtText(pupil.doubts) + QLatin1Char(')');
    return {QString::number(pupil.rebuiltRuns), QString::number(pupil.guessedExercises), doubtful};
}

QString doubtMark()
{
    return QStringLiteral("!");
}

QString doubtText(quint32 doubts)
{
    return doubtReasons(doubts).join(QStringLiteral("; "));
}

namespace {

// The record's runs by their seal, the doubtful runs with their reasons, and the record's runs
// the journal does not hold.
QString doubtsText(const JournalReport& report, const ClassSummary& summary)
{
    QString text;
    const auto& seals = summary.seals;
    if (seals[1] + seals[2] + seals[3] > 0) {
        text += QStringLiteral("Подпись записи о запусках: проверена у запусков %1, нарушена у "
                               "%2, не проверена (нет ключа) у %3, без подписи %4.\n")
                    .arg(seals[1])
                    .arg(seals[2])
                    .arg(seals[3])
                    .arg(seals[0]);
    }
    if (report.recordRunsMissing > 0) {
        text += QStringLiteral("Запусков из записи о запусках, которых нет в журнале: %1.\n")
                    .arg(report.recordRunsMissing);
    }
    if (summary.doubtful.isEmpty())
        return text;
    text += QStringLiteral("Запуски под сомнением (%1): %2\n")
                .arg(doubtMark())
                .arg(summary.doubtfulRuns);
    for (const ClassSummary::DoubtfulRun& run : summary.doubtful) {
        QString reasons = doubtText(run.doubts);
        if (run.brokenAt > 0)
            reasons += QStringLiteral(" (строка записи %1)").arg(run.brokenAt);
        text += QStringLiteral("  строка %1, %2: %3: %4\n")
                    .arg(QString::number(run.line), run.time, run.surname, reasons);
    }
    if (summary.doubtfulRuns > summary.doubtful.size()) {
        text += QStringLiteral("  и ещё запусков: %1\n")
                    .arg(summary.doubtfulRuns - summary.doubtful.size());
    }
    return text;
}

// One pupil's line of the summary.
QString pupilLine(const PupilSummary& pupil)
{
    QString text;
    // One pass over the arguments: a surname holding "%2" stays as typed.
    text += QStringLiteral("  %1: запусков %2, начато %3, с оценкой %4, не выполнено %5, без "
                           "итога %6")
                .arg(pupil.surname, QString::number(pupil.runs), QString::number(pupil.started),
                     QString::number(pupil.graded), QString::number(pupil.notDone),
                     QString::number(pupil.noOutcome));
    for (Level level : kLevels) {
        const QList<int>& grades = pupil.grades[levelIndex(level)];
        if (!grades.isEmpty()) {
            text += QStringLiteral("; %1: %2 (средний балл %3)")
                        .arg(levelName(level), formatGrades(grades), formatMean(grades));
        }
    }
    if (pupil.doubtfulRuns > 0) {
        text += QStringLiteral("; под сомнением (%1): запусков %2: %3")
                    .arg(doubtMark(), QString::number(pupil.doubtfulRuns), doubtText(pupil.doubts));
    }
    if (pupil.rebuiltRuns > 0) {
        text += QStringLiteral("; по журналу: запусков %1, заданий под вопросом (%2): %3")
                    .arg(QString::number(pupil.rebuiltRuns), guessedMark(),
                         QString::number(pupil.guessedExercises));
    }
    if (!pupil.namesakeNote.isEmpty())
        text += QStringLiteral("; ") + pupil.namesakeNote;
    text += QLatin1Char('\n');
    return text;
}

} // namespace

QString formatMean(const QList<int>& grades)
{
    if (grades.isEmpty())
        return {};
    int sum = 0;
    for (int grade : grades)
        sum += grade;
    return QLocale(QLocale::Russian, QLocale::Russia)
        .toString(static_cast<double>(sum) / static_cast<double>(grades.size()), 'f', 2);
}

QString formatGrades(const QList<int>& grades)
{
    // A pupil of a whole term has over a thousand grades: the text is built in one piece.
    QString text;
    text.reserve(grades.size() * 3);
    for (qsizetype i = 0; i < grades.size(); ++i) {
        if (i > 0)
            text += QLatin1String(", ");
        const int grade = grades[i];
        if (grade >= 0 && grade <= 9)
            text += QLatin1Char(static_cast<char>('0' + grade));
        else
            text += QString::number(grade);
    }
    return text;
}

QString outcomeText(const ExerciseRecord& exercise)
{
    switch (exercise.outcome) {
    case Outcome::Graded:
        return QStringLiteral("оценка ") + QString::number(exercise.grade);
    case Outcome::NotDone:
        return QStringLiteral("не выполнено");
    case Outcome::None:
        break;
    }
    return QStringLiteral("без итога");
}

QByteArray spreadsheetCsvLine(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& field : fields)
        quoted << csvField(field);
    return quoted.join(QLatin1Char(';')).toUtf8() + "\r\n";
}

QByteArray classCsv(const ClassSummary& summary)
{
    const auto line = spreadsheetCsvLine;
    QByteArray csv("\xEF\xBB\xBF");
    csv += line(pupilColumns() + pupilMarkColumns());
    for (const PupilSummary& pupil : summary.pupils)
        csv += line(pupilRow(pupil) + pupilMarks(pupil));
    return csv;
}

QString summaryCountsSentence(const ClassSummary& summary)
{
    return QStringLiteral("Запусков: %1. Учеников: %2. Заданий: %3 (с оценкой: %4, не выполнено: "
                          "%5, без итога: %6).")
        .arg(summary.runs)
        .arg(summary.pupils.size())
        .arg(summary.started)
        .arg(summary.graded)
        .arg(summary.notDone)
        .arg(summary.noOutcome);
}

QString summaryText(const QString& path, const JournalReport& report, const ClassSummary& summary)
{
    QString text;
    text += QStringLiteral("Журнал: %1\n").arg(path);
    text += summaryCountsSentence(summary) + QLatin1Char('\n');
    text += QStringLiteral("Оценки по уровням:\n");
    for (Level level : kLevels) {
        const auto& counts = summary.distribution[levelIndex(level)];
        text += QStringLiteral("  %1: «5» %2, «4» %3, «3» %4, «2» %5\n")
                    .arg(levelName(level))
                    .arg(counts[3])
                    .arg(counts[2])
                    .arg(counts[1])
                    .arg(counts[0]);
    }
    if (!report.hasRecord) {
        text += QStringLiteral("Записи о запусках нет: все запуски восстановлены по журналу.\n");
    }
    if (summary.rebuiltRuns > 0) {
        text += QStringLiteral("Восстановлено по журналу: запусков %1; заданий, чей ученик под "
                               "вопросом: %2.\n")
                    .arg(summary.rebuiltRuns)
                    .arg(summary.guessedExercises);
    }
    // With a record, the runs it lacks are the exception: each is named.
    if (report.hasRecord && !summary.rebuilt.isEmpty()) {
        text += QStringLiteral("Запуски, которых нет в записи о запусках:\n");
        for (const ClassSummary::RebuiltRun& run : summary.rebuilt) {
            text += QStringLiteral("  строка %1, %2: %3\n")
                        .arg(QString::number(run.line), run.time, run.surname);
        }
        if (summary.rebuiltRuns > summary.rebuilt.size()) {
            text += QStringLiteral("  и ещё запусков: %1\n")
                        .arg(summary.rebuiltRuns - summary.rebuilt.size());
        }
    }
    text += doubtsText(report, summary);
    text += QStringLiteral("Ученики:\n");
    for (const PupilSummary& pupil : summary.pupils)
        text += pupilLine(pupil);
    if (summary.guessedExercises > 0)
        text += guessedExplanation() + QStringLiteral(".\n");
    if (report.noteCount > 0) {
        text += QStringLiteral("Замечания:\n");
        for (const JournalNote& note : report.notes) {
            text += QStringLiteral("  строка %1: %2: %3\n")
                        .arg(QString::number(note.line), noteKindText(note.kind), note.text);
        }
        if (report.noteCount > report.notes.size()) {
            text += QStringLiteral("  и ещё замечаний: %1\n")
                        .arg(report.noteCount - report.notes.size());
        }
    }
    if (report.recordBadLines > 0) {
        text += QStringLiteral("Строк записи о запусках, которые не удалось прочесть: %1.\n")
                    .arg(report.recordBadLines);
    }
    return text;
}
