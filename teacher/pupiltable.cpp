#include "teacher/pupiltable.h"

#include "teacher/classroll.h"

#include <array>

namespace {

// Up to this many grades are listed one by one; a pupil who went through a level more often
// gets counts per grade, so the cell stays as wide as it is.
constexpr int kListedGrades = 4;

double mean(const QList<int>& grades)
{
    int sum = 0;
    for (int grade : grades)
        sum += grade;
    return static_cast<double>(sum) / static_cast<double>(grades.size());
}

} // namespace

QList<TableColumn> pupilTableColumns()
{
    QList<TableColumn> columns{
        {QStringLiteral("Фамилия"), QStringLiteral("Фамилия, как ученик её ввёл"), false},
        {QStringLiteral("Запусков"), QStringLiteral("Сколько раз ученик входил в программу")},
        {QStringLiteral("Начато"), QStringLiteral("Сколько заданий ученик начал")},
        {QStringLiteral("С\nоценкой"), QStringLiteral("Задания, доведённые до проверки")},
        {QStringLiteral("Не\nвыполнено"),
         QStringLiteral("Задания, окно которых закрыто до заполнения всех клеток")},
        {QStringLiteral("Без\nитога"),
         QStringLiteral("Задания, после начала которых в журнале ничего нет")},
    };
    columns.append({QStringLiteral("Под\nвопросом"),
                    QStringLiteral("Задания, ученик которых под вопросом: запуск восстановлен по "
                                   "журналу, и задание могло принадлежать другому ученику")});
    columns.append({QStringLiteral("По\nжурналу"),
                    QStringLiteral("Запуски, которых нет в записи запусков: восстановлены по "
                                   "журналу")});
    for (Level level : kLevels) {
        columns.append({levelName(level),
                        QStringLiteral("Уровень «%1»: средний балл и оценки по порядку")
                            .arg(levelName(level).toLower()),
                        false});
    }
    return columns;
}

QString levelGradesText(const QList<int>& grades)
{
    if (grades.isEmpty())
        return {};
    QStringList parts;
    QString between = QStringLiteral(", ");
    if (grades.size() <= kListedGrades) {
        for (int grade : grades)
            parts << QString::number(grade);
    } else {
        between = QStringLiteral(" ");
        std::array<int, 4> counts{};
        for (int grade : grades)
            ++counts[grade - 2];
        for (int grade = 5; grade >= 2; --grade) {
            if (counts[grade - 2] > 0)
                parts << QStringLiteral("%1×%2").arg(grade).arg(counts[grade - 2]);
        }
    }
    return formatMean(grades) + QStringLiteral(" (") + parts.join(between) + QLatin1Char(')');
}

QList<TableCell> pupilTableRow(const PupilSummary& pupil, int order)
{
    const auto count = [](int value) { return TableCell{QString::number(value), value, {}}; };
    TableCell surname{pupil.surname, order, {}};
    if (pupil.guessedRuns > 0) {
        surname.text += QLatin1Char(' ') + guessedMark();
        surname.toolTip = guessedExplanation();
    }
    if (pupil.doubtfulRuns > 0) {
        surname.text += QLatin1Char(' ') + doubtMark();
        surname.toolTip += (surname.toolTip.isEmpty() ? QString() : QStringLiteral("\n")) +
                           QStringLiteral("Под сомнением: ") + doubtText(pupil.doubts);
    }
    if (!pupil.namesakeNote.isEmpty()) {
        surname.text += QLatin1Char(' ') + namesakeMark();
        surname.toolTip +=
            (surname.toolTip.isEmpty() ? QString() : QStringLiteral("\n")) + pupil.namesakeNote;
    }
    QList<TableCell> row{
        surname,
        count(pupil.runs),
        count(pupil.started),
        count(pupil.graded),
        count(pupil.notDone),
        count(pupil.noOutcome),
        count(pupil.guessedExercises),
        count(pupil.rebuiltRuns),
    };
    for (Level level : kLevels) {
        const QList<int>& grades = pupil.grades[levelIndex(level)];
        TableCell cell{levelGradesText(grades), grades.isEmpty() ? -1.0 : mean(grades), {}};
        if (grades.size() > kListedGrades)
            cell.toolTip = QStringLiteral("Оценки по порядку: ") + formatGrades(grades);
        row.append(cell);
    }
    return row;
}

QString pupilKey(const PupilSummary& pupil)
{
    return pupil.hasSurname ? QLatin1Char('+') + pupil.surname : QStringLiteral("-");
}

QList<TableRow> pupilTableRows(const ClassSummary& summary)
{
    QList<TableRow> rows;
    for (int r = 0; r < summary.pupils.size(); ++r)
        rows.append({pupilKey(summary.pupils[r]), pupilTableRow(summary.pupils[r], r)});
    return rows;
}
