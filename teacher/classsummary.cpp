#include "teacher/classsummary.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>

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

ClassSummary summarize(const JournalReport& report)
{
    ClassSummary summary;
    QHash<QString, qsizetype> bySurname;
    qsizetype unnamed = -1;
    for (const RunRecord& run : report.runs) {
        qsizetype index;
        if (!run.hasSurname) {
            if (unnamed < 0) {
                unnamed = summary.pupils.size();
                summary.pupils.append(PupilSummary{});
                summary.pupils.last().surname = missingSurnameText();
                summary.pupils.last().hasSurname = false;
            }
            index = unnamed;
        } else {
            const auto found = bySurname.constFind(run.surname);
            if (found != bySurname.constEnd()) {
                index = *found;
            } else {
                index = summary.pupils.size();
                bySurname.insert(run.surname, index);
                summary.pupils.append(PupilSummary{});
                summary.pupils.last().surname = run.surname;
            }
        }
        PupilSummary& pupil = summary.pupils[index];
        ++pupil.runs;
        ++summary.runs;
        for (const ExerciseRecord& exercise : run.exercises) {
            pupil.exercises.append({exercise, run.time, run.interleaved});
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
    QStringList texts;
    for (int grade : grades)
        texts << QString::number(grade);
    return texts.join(QStringLiteral(", "));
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

QByteArray classCsv(const ClassSummary& summary)
{
    const auto line = [](const QStringList& fields) {
        QStringList quoted;
        for (const QString& field : fields)
            quoted << csvField(field);
        return quoted.join(QLatin1Char(';')).toUtf8() + "\r\n";
    };
    QByteArray csv("\xEF\xBB\xBF");
    csv += line(pupilColumns());
    for (const PupilSummary& pupil : summary.pupils)
        csv += line(pupilRow(pupil));
    return csv;
}

QString summaryText(const QString& path, const JournalReport& report, const ClassSummary& summary)
{
    QString text;
    text += QStringLiteral("Журнал: %1\n").arg(path);
    text += QStringLiteral("Запусков: %1. Учеников: %2. Заданий: %3 (с оценкой: %4, не выполнено: "
                           "%5, без итога: %6).\n")
                .arg(summary.runs)
                .arg(summary.pupils.size())
                .arg(summary.started)
                .arg(summary.graded)
                .arg(summary.notDone)
                .arg(summary.noOutcome);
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
    text += QStringLiteral("Ученики:\n");
    for (const PupilSummary& pupil : summary.pupils) {
        text += QStringLiteral("  %1: запусков %2, начато %3, с оценкой %4, не выполнено %5, без "
                               "итога %6")
                    .arg(pupil.surname)
                    .arg(pupil.runs)
                    .arg(pupil.started)
                    .arg(pupil.graded)
                    .arg(pupil.notDone)
                    .arg(pupil.noOutcome);
        for (Level level : kLevels) {
            const QList<int>& grades = pupil.grades[levelIndex(level)];
            if (!grades.isEmpty()) {
                text += QStringLiteral("; %1: %2 (средний балл %3)")
                            .arg(levelName(level), formatGrades(grades), formatMean(grades));
            }
        }
        text += QLatin1Char('\n');
    }
    if (!report.notes.isEmpty()) {
        text += QStringLiteral("Замечания:\n");
        for (const JournalNote& note : report.notes) {
            text += QStringLiteral("  строка %1: %2: %3\n")
                        .arg(note.line)
                        .arg(noteKindText(note.kind), note.text);
        }
    }
    return text;
}
