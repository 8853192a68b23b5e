/*
 * Turns finished summaries, histories, misses and notes into titles and text cells, without
 * reading a journal or touching a widget. Each table is a pair of functions, one for columns and
 * one for rows, and the two agree by position alone: a column added or moved in one must be added
 * or moved in the other, along with the numeric indexes given to textColumns. The pairs share
 * textColumns and textRow, and colours are set on single cells once the plain row is built.
 */
#include "teacher/teachertables.h"

#include "teacher/pupiltable.h"

#include <algorithm>

namespace {

// Place of "Итог" in exerciseColumns, counted from 0; exerciseRows colours the cell at this index,
// so a column put before it shifts the number.
constexpr int kExerciseOutcomeColumn = 6;

// The most rows a level's truth table has: one column of the misses table each.
constexpr int mostRows()
{
    // Both missColumns and missRows take their width from this maximum, which keeps titles and
    // cells equal in number.
    int rows = 0;
    for (Level level : kLevels)
        rows = std::max(rows, rowCount(level));
    return rows;
}

// The list numbers holds positions counted from 0, and a column found in it gets true as its third
// field: {0, 5, 9} for the exercises marks "№", "Вариант" and "Строка журнала".
QList<TableColumn> textColumns(const QStringList& titles, const QList<int>& numbers)
{
    QList<TableColumn> columns;
    for (int c = 0; c < titles.size(); ++c)
        columns.append({titles[c], {}, numbers.contains(c)});
    return columns;
}

// The key is the place counted from 0, so it belongs to the position and not to what the row
// shows; after an insertion the same key stands for other content.
TableRow textRow(int place, const QStringList& texts)
{
    TableRow row{QString::number(place), {}};
    for (const QString& text : texts)
        row.cells.append({text, {}, {}});
    return row;
}

QString guessNote(const PupilExercise& e)
{
    // Stays empty for an exercise neither guessed nor doubted. The interleaved flag matters only
    // within a guess, where it picks the explanation.
    QString note;
    if (e.guessed) {
        note = guessedMark() + QLatin1Char(' ') +
               (e.interleaved ? QStringLiteral("записи двух компьютеров перемешаны, ученик мог "
                                               "быть указан неверно")
                              : QStringLiteral("запуск восстановлен по журналу, задание могло "
                                               "быть другого ученика"));
    }
    // What the trainer could not have written, with its reasons.
    if (e.doubts) {
        // The "; " is put in only when a guess note stands before the doubts, so doubts alone
        // start with their mark.
        note += (note.isEmpty() ? QString() : QStringLiteral("; ")) + doubtMark() +
                QLatin1Char(' ') + doubtText(e.doubts);
    }
    return note;
}

} // namespace

QString journalLineText(int journal, int line, bool severalJournals)
{
    // A number of 0 or less means there is no line to point at, and the cell stays blank.
    if (line <= 0)
        return {};
    return severalJournals ? QStringLiteral("%1: %2").arg(journal + 1).arg(line)
                           : QString::number(line);
}

QList<TableColumn> exerciseColumns()
{
    return textColumns(
        {QStringLiteral("№"), QStringLiteral("Дата"), QStringLiteral("Вход в программу"),
         QStringLiteral("Начато"), QStringLiteral("Уровень"), QStringLiteral("Вариант"),
         QStringLiteral("Итог"), QStringLiteral("Окончено"), QStringLiteral("Компьютер"),
         QStringLiteral("Строка журнала"), QStringLiteral("Примечание")},
        {0, 5, 9});
}

QList<TableRow> exerciseRows(const PupilSummary& pupil, bool severalJournals)
{
    QList<TableRow> rows;
    for (int r = 0; r < pupil.exercises.size(); ++r) {
        const PupilExercise& e = pupil.exercises[r];
        // The eleven cells follow the order of exerciseColumns. Variant 0 is shown as "?", and a
        // run without a valid start leaves the date blank.
        TableRow row = textRow(
            r,
            {QString::number(r + 1),
             e.runStartedAt.isValid() ? e.runStartedAt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                      : QString(),
             e.runTime, e.exercise.startTime, levelName(e.exercise.level),
             e.exercise.variant ? QString::number(e.exercise.variant) : QStringLiteral("?"),
             outcomeText(e.exercise), e.exercise.endTime, e.computer,
             journalLineText(e.journal, e.exercise.line, severalJournals), guessNote(e)});
        // A failing grade is red.
        if (e.exercise.outcome == Outcome::Graded && e.exercise.grade == 2)
            row.cells[kExerciseOutcomeColumn].foreground = Qt::red;
        rows.append(row);
    }
    return rows;
}

QList<TableColumn> historyColumns()
{
    QStringList titles{QStringLiteral("Урок"),      QStringLiteral("Начало"),
                       QStringLiteral("Запусков"),  QStringLiteral("Начато"),
                       QStringLiteral("С оценкой"), QStringLiteral("Под вопросом")};
    // The level columns follow the six fixed ones in the order of kLevels, and historyRows walks
    // the same list.
    for (Level level : kLevels)
        titles << levelName(level);
    return textColumns(titles, {2, 3, 4, 5});
}

QList<TableRow> historyRows(const QList<HistoryEntry>& history)
{
    QList<TableRow> rows;
    for (int r = 0; r < history.size(); ++r) {
        const HistoryEntry& entry = history[r];
        // A missing date is named in words, while a missing start time or a guessed count of 0
        // leaves its cell blank.
        QStringList cells{entry.date.isValid() ? entry.date.toString(QStringLiteral("dd.MM.yyyy"))
                                               : QStringLiteral("без даты"),
                          entry.start.isValid() ? entry.start.toString(QStringLiteral("H:mm"))
                                                : QString(),
                          QString::number(entry.runs),
                          QString::number(entry.started),
                          QString::number(entry.graded),
                          entry.guessed ? QString::number(entry.guessed) : QString()};
        for (Level level : kLevels)
            cells << levelGradesText(entry.grades[levelIndex(level)]);
        rows.append(textRow(r, cells));
    }
    return rows;
}

QList<TableColumn> missColumns()
{
    QStringList titles{QStringLiteral("Уровень"), QStringLiteral("Вариант"),
                       QStringLiteral("Учеников")};
    QList<int> numbers{1, 2};
    for (int row = 1; row <= mostRows(); ++row) {
        // The size is taken before the title is added, so it is the index that title will get:
        // "Строка 1" is column 3.
        numbers << static_cast<int>(titles.size());
        titles << QStringLiteral("Строка %1").arg(row);
    }
    return textColumns(titles, numbers);
}

QList<TableRow> missRows(const QList<VariantMisses>& misses)
{
    QList<TableRow> rows;
    for (int r = 0; r < misses.size(); ++r) {
        const VariantMisses& m = misses[r];
        TableRow row =
            textRow(r, {levelName(m.level), QString::number(m.variant), QString::number(m.graded)});
        const int inputs = inputCount(m.level);
        for (int tableRow = 0; tableRow < mostRows(); ++tableRow) {
            // A level with a shorter truth table is filled up with empty cells to the common
            // width.
            if (tableRow >= m.rowMisses.size()) {
                row.cells.append(TableCell{});
                continue;
            }
            const int count = m.rowMisses[tableRow];
            QString inputsText;
            // The highest bit goes first: with 3 inputs, tableRow 5 gives "101". The row counts
            // from 0 here, so this is the column "Строка 6".
            for (int bit = inputs - 1; bit >= 0; --bit)
                inputsText += QLatin1Char((tableRow >> bit) & 1 ? '1' : '0');
            TableCell cell{QString::number(count),
                           {},
                           QStringLiteral("Входы %1: ошиблись %2 из %3")
                               .arg(inputsText)
                               .arg(count)
                               .arg(m.graded)};
            // The rows the class misses most stand out.
            if (count > 0 && m.graded > 0) {
                cell.background = QColor(0xc6, 0x28, 0x28);
                // Multiplying before the whole-number division keeps the fraction: 3 misses of 12
                // give 30 + 510 / 12 = 72, and a row missed by all gives 200. The check for graded
                // above 0 also guards this division.
                cell.background.setAlpha(30 + 170 * count / m.graded);
            }
            row.cells.append(cell);
        }
        rows.append(row);
    }
    return rows;
}

QList<TableColumn> noteColumns()
{
    return textColumns(
        {QStringLiteral("Строка"), QStringLiteral("Что не так"), QStringLiteral("Текст строки")},
        {0});
}

QList<TableRow> noteRows(const JournalReport& report, bool severalJournals)
{
    QList<TableRow> rows;
    for (int r = 0; r < report.notes.size(); ++r) {
        const JournalNote& note = report.notes[r];
        rows.append(textRow(r, {journalLineText(note.journal, note.line, severalJournals),
                                noteKindText(note.kind), note.text}));
    }
    // The closing row takes the next free place as its key, so it cannot clash with a note's. With
    // 200 notes kept of 350 it says 150.
    if (report.noteCount > report.notes.size()) {
        rows.append(textRow(static_cast<int>(rows.size()),
                            {QString(), QString(),
                             QStringLiteral("… и ещё %1, не показаны")
                                 .arg(report.noteCount - report.notes.size())}));
    }
    return rows;
}
