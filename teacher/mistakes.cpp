#include "teacher/mistakes.h"

#include "journal/answerkeys.h"
#include "teacher/lessons.h"

#include <QFileInfo>
#include <QUrl>

std::optional<MistakeSheet> mistakeSheet(const RunRecord& run, const ExerciseRecord& exercise)
{
    const Level level = exercise.level;
    const std::optional<QStringList> key = FindAnswerKey(level, exercise.variant);
    if (exercise.outcome != Outcome::Graded || !key || exercise.answers.size() != cellCount(level))
        return std::nullopt;
    MistakeSheet sheet;
    sheet.surname = run.surname;
    sheet.level = level;
    sheet.variant = exercise.variant;
    sheet.grade = exercise.grade;
    const QDateTime at = exercise.endedAt.isValid() && run.startedAt.isValid()
                             ? exercise.endedAt.toOffsetFromUtc(run.startedAt.offsetFromUtc())
                             : runStart(run);
    sheet.when = at.toString(QStringLiteral("dd.MM.yyyy H:mm"));
    sheet.inputNames = inputNames(level);
    sheet.outputNames = outputNames(level);
    const int rows = rowCount(level);
    const int inputs = inputCount(level);
    for (int r = 0; r < rows; ++r) {
        MistakeRow row;
        for (int bit = inputs - 1; bit >= 0; --bit)
            row.inputs += QLatin1Char((r >> bit) & 1 ? '1' : '0');
        for (int output = 0; output < sheet.outputNames.size(); ++output) {
            const int cell = output * rows + r;
            const QChar answer = exercise.answers.at(cell);
            row.answers << (answer == u'-' ? QString() : QString(answer));
            row.right << key->value(cell);
            row.wrong << exercise.wrongCells.contains(cell);
            sheet.wrongCells += row.wrong.last() ? 1 : 0;
        }
        sheet.rows << row;
    }
    return sheet;
}

QString mistakeSheetHtml(const MistakeSheet& sheet, const QString& picturePath, int pictureWidth)
{
    const auto esc = [](const QString& text) { return text.toHtmlEscaped(); };
    QString h = QStringLiteral("<h2>Работа над ошибками</h2><p><b>%1</b>, %2. Уровень: %3, "
                               "вариант %4. Оценка: %5. Ошибок: %6.</p>")
                    .arg(esc(sheet.surname), esc(sheet.when), esc(levelName(sheet.level).toLower()))
                    .arg(sheet.variant)
                    .arg(sheet.grade)
                    .arg(sheet.wrongCells);
    // The circuit beside its table, as on the pupil's screen.
    h += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\"><tr><td valign=\"top\">");
    if (QFileInfo(picturePath).isFile())
        h += QStringLiteral("<img src=\"%1\" width=\"%2\">")
                 .arg(esc(QUrl::fromLocalFile(picturePath).toString()))
                 .arg(pictureWidth);
    else
        h += QStringLiteral("(рисунок схемы не найден: %1)").arg(esc(picturePath));
    h += QStringLiteral("</td><td width=\"%1\"></td><td valign=\"top\">").arg(pictureWidth / 16);
    h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\"><tr>");
    for (const QString& input : sheet.inputNames)
        h += QStringLiteral("<th>%1</th>").arg(esc(input));
    for (const QString& output : sheet.outputNames)
        h += QStringLiteral("<th>%1: ответ</th><th>%1: верно</th>").arg(esc(output));
    h += QStringLiteral("</tr>");
    for (const MistakeRow& row : sheet.rows) {
        h += QStringLiteral("<tr>");
        for (const QChar bit : row.inputs)
            h += QStringLiteral("<td align=\"center\">%1</td>").arg(bit);
        for (qsizetype o = 0; o < row.answers.size(); ++o) {
            // The mark is a sign and bold type, not a colour alone: it survives a grey printer.
            // "×" rather than a ballot cross, which the PDFs' font lacks.
            const QString answer = row.answers[o].isEmpty() ? QStringLiteral("—") : row.answers[o];
            h += row.wrong[o] ? QStringLiteral("<td align=\"center\" bgcolor=\"#f4c7c3\"><b>%1 "
                                               "×</b></td><td align=\"center\"><b>%2</b></td>")
                                    .arg(answer, row.right[o])
                              : QStringLiteral("<td align=\"center\">%1</td><td align=\"center\">"
                                               "%2</td>")
                                    .arg(answer, row.right[o]);
        }
        h += QStringLiteral("</tr>");
    }
    h += QStringLiteral("</table></td></tr></table><p>× — неверный ответ; рядом верный. Пройдите "
                        "схему от входов строки к выходу элемент за элементом.</p>");
    return h;
}
