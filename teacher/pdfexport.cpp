#include "teacher/pdfexport.h"

#include "exercise/circuitpicture.h"
#include "journal/answerkeys.h"
#include "teacher/pdfpages.h"
#include "teacher/pupiltable.h"

#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QPainter>

#include <optional>

namespace {

QString html(const QString& text)
{
    return text.toHtmlEscaped();
}

// The text escaped, with no-break spaces for its spaces.
QString unbreakable(const QString& text)
{
    return html(text).replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
}

QString cell(const QString& text, const char* tag = "td")
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), html(text));
}

QString lowerLevelName(Level level)
{
    return levelName(level).toLower();
}

QString reportHtml(const ReportHeading& heading, const JournalReport& report,
                   const ClassSummary& summary)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QString h;
    h += QStringLiteral("<h2>Отчёт по журналу тренажёра Brelion 2.0</h2>");
    h += QStringLiteral("<p><b>%1</b><br>Журнал: %2<br>Составлен: %3</p>")
             .arg(html(heading.lessons), html(heading.journals),
                  html(russian.toString(QDateTime::currentDateTime(), QLocale::ShortFormat)));
    h += QStringLiteral("<p>") + html(summaryCountsSentence(summary)) + QStringLiteral("</p>");

    h += QStringLiteral("<h3>Ученики</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                        "width=\"100%\"><thead><tr>");
    const QList<TableColumn> columns = pupilTableColumns();
    for (const TableColumn& column : columns)
        // A header's words stay whole; a column is never narrower than its header.
        h += QStringLiteral("<th style=\"white-space: nowrap\">%1</th>")
                 .arg(html(column.title).replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    h += QStringLiteral("</tr></thead>"); // repeated at the top of every page
    for (int r = 0; r < summary.pupils.size(); ++r) {
        h += QStringLiteral("<tr>");
        const QList<TableCell> row = pupilTableRow(summary.pupils[r], r);
        for (int c = 0; c < row.size(); ++c) {
            h += QStringLiteral("<td%1>%2</td>")
                     .arg(columns.value(c).number ? QStringLiteral(" align=\"right\"") : QString(),
                          html(row[c].text));
        }
        h += QStringLiteral("</tr>");
    }
    h += QStringLiteral("</table>");
    if (summary.guessedExercises > 0)
        h += QStringLiteral("<p>") + html(guessedExplanation()) + QStringLiteral(".</p>");

    h += QStringLiteral("<h3>Оценки по уровням</h3><table border=\"1\" cellspacing=\"0\" "
                        "cellpadding=\"3\"><tr><th>Уровень</th><th>«5»</th><th>«4»</th>"
                        "<th>«3»</th><th>«2»</th></tr>");
    for (Level level : kLevels) {
        const auto& counts = summary.distribution[levelIndex(level)];
        h += QStringLiteral("<tr>") + cell(levelName(level));
        for (int grade = 5; grade >= 2; --grade)
            h += cell(QString::number(counts[grade - 2]));
        h += QStringLiteral("</tr>");
    }
    h += QStringLiteral("</table>");

    h += QStringLiteral("<h3>Задания учеников</h3>");
    for (const PupilSummary& pupil : summary.pupils) {
        h += QStringLiteral("<p><b>%1</b><br>").arg(html(pupil.surname));
        QStringList items;
        for (const PupilExercise& e : pupil.exercises) {
            // An exercise is one unit on paper: a line breaks between exercises, never inside one,
            // so that a grade stays beside its word. A doubt's reasons may break as prose does.
            items << unbreakable(QStringLiteral("%1 %2, вариант %3: %4")
                                     .arg(e.exercise.startTime, levelName(e.exercise.level))
                                     .arg(e.exercise.variant ? QString::number(e.exercise.variant)
                                                             : QStringLiteral("?"))
                                     .arg(outcomeText(e.exercise))) +
                         (e.guessed ? QStringLiteral("&nbsp;") + guessedMark() : QString()) +
                         (e.doubts ? QStringLiteral("&nbsp;") + html(doubtMark()) +
                                         html(QStringLiteral(" (") + doubtText(e.doubts) +
                                              QLatin1Char(')'))
                                   : QString());
        }
        h += items.isEmpty() ? QStringLiteral("заданий нет") : items.join(QStringLiteral("; "));
        h += QStringLiteral("</p>");
    }

    if (!report.notes.isEmpty()) {
        QStringList lines;
        for (const JournalNote& note : report.notes) {
            lines << html(QStringLiteral("Строка %1 (%2): %3")
                              .arg(note.line)
                              .arg(noteKindText(note.kind), note.text));
        }
        // No <br> after the last: its empty line could make a page of its own.
        h += QStringLiteral("<h3>Строки журнала, которые не удалось разобрать</h3><p>") +
             lines.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
    }
    return h;
}

// Table rules as fine as a printed form's.
void useThinLines(QPainter& painter)
{
    QPen pen = painter.pen();
    pen.setWidthF(pdfMm(0.25));
    painter.setPen(pen);
}

// The truth table of a level at top-left (x, y) in millimetres, its output cells left empty.
// scale 1 is the size of the tables on a page of eight.
void drawTruthTable(QPainter& painter, double x, double y, Level level, double scale = 1.0)
{
    const double cellWidth = 7.0 * scale;
    const double cellHeight = 5.5 * scale;
    const QStringList columns = inputNames(level) + outputNames(level);
    const int inputs = inputCount(level);
    const int rows = rowCount(level);
    painter.setFont(pdfFont(9 * scale, true));
    for (int c = 0; c < columns.size(); ++c) {
        const QRectF box(pdfMm(x + c * cellWidth), pdfMm(y), pdfMm(cellWidth), pdfMm(cellHeight));
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, columns.at(c));
    }
    painter.setFont(pdfFont(9 * scale));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const QRectF box(pdfMm(x + c * cellWidth), pdfMm(y + (r + 1) * cellHeight),
                             pdfMm(cellWidth), pdfMm(cellHeight));
            painter.drawRect(box);
            if (c < inputs)
                painter.drawText(box, Qt::AlignCenter,
                                 QString::number((r >> (inputs - 1 - c)) & 1));
        }
    }
}

// The picture of a variant at the top of box, centred, scaled to fit and never stretched out of
// shape; a framed gap when the trainer could not show it.
void drawPicture(QPainter& painter, const QRectF& box, const QString& installDir, Level level,
                 int variant, QStringList& missingPictures)
{
    const QString path = picturePath(installDir, level, variant);
    const std::optional<QImage> picture = loadCircuitPicture(path);
    if (!picture) {
        missingPictures << path;
        painter.drawRect(box);
        painter.setFont(pdfFont(8));
        painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Нет рисунка"));
        return;
    }
    // The double, where the installation has one of this very picture, prints twice as sharp.
    const std::optional<QImage> dense = loadCircuitPicture(doubleDensityPicturePath(path));
    const bool sharper = dense && isDoubleDensityOf(*dense, *picture);
    QSizeF size = picture->size();
    size.scale(box.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QPointF(box.center().x() - size.width() / 2, box.top()), size),
                      sharper ? *dense : *picture);
}

const QString kNameLine = QStringLiteral("Фамилия, имя ________________________  Класс ______");

void drawLevelPage(QPainter& painter, Level level, const QString& installDir,
                   QStringList& missingPictures)
{
    painter.setFont(pdfFont(14, true));
    painter.drawText(QPointF(pdfMm(0), pdfMm(6)),
                     QStringLiteral("Уровень: ") + lowerLevelName(level));
    painter.setFont(pdfFont(10));
    painter.drawText(QPointF(pdfMm(70), pdfMm(6)), kNameLine);
    painter.setFont(pdfFont(8));
    painter.drawText(QPointF(pdfMm(0), pdfMm(12)),
                     QStringLiteral("Заполните выходные столбцы таблицы своего варианта нулями и "
                                    "единицами."));

    const double blockWidth = 93.0;
    const double blockHeight = 65.0;
    for (int variant = 1; variant <= kVariantCount; ++variant) {
        const double x = ((variant - 1) % 2) * blockWidth;
        const double y = 16.0 + ((variant - 1) / 2) * blockHeight;
        painter.setFont(pdfFont(10, true));
        painter.drawText(QPointF(pdfMm(x), pdfMm(y + 4)),
                         QStringLiteral("Вариант ") + QString::number(variant));
        drawPicture(painter, QRectF(pdfMm(x), pdfMm(y + 6), pdfMm(54), pdfMm(40)), installDir,
                    level, variant, missingPictures);
        drawTruthTable(painter, x + 57, y + 6, level);
    }
}

// One variant on a page of its own, large: the sheet a pupil gets.
void drawVariantPage(QPainter& painter, Level level, int variant, const QString& installDir,
                     QStringList& missingPictures)
{
    painter.setFont(pdfFont(16, true));
    painter.drawText(
        QPointF(pdfMm(0), pdfMm(8)),
        QStringLiteral("Уровень: %1. Вариант %2").arg(lowerLevelName(level)).arg(variant));
    painter.setFont(pdfFont(12));
    painter.drawText(QPointF(pdfMm(0), pdfMm(20)), kNameLine + QStringLiteral("  Дата __________"));
    painter.setFont(pdfFont(10));
    painter.drawText(QPointF(pdfMm(0), pdfMm(29)),
                     QStringLiteral("Заполните выходные столбцы таблицы нулями и единицами."));

    // 257 x 153 pixels: 160 mm wide keeps the gate labels easy to read.
    drawPicture(painter, QRectF(pdfMm(13), pdfMm(36), pdfMm(160), pdfMm(96)), installDir, level,
                variant, missingPictures);
    const double scale = 2.0;
    const double tableWidth = 7.0 * scale * (inputCount(level) + outputCount(level));
    drawTruthTable(painter, (186.0 - tableWidth) / 2, 142, level, scale);
    painter.setFont(pdfFont(12));
    painter.drawText(QPointF(pdfMm(0), pdfMm(260)), QStringLiteral("Оценка ________"));
}

void drawAnswerPage(QPainter& painter)
{
    painter.setFont(pdfFont(14, true));
    painter.drawText(QPointF(pdfMm(0), pdfMm(6)), QStringLiteral("Ответы к листам заданий"));
    painter.setFont(pdfFont(8));
    painter.drawText(QPointF(pdfMm(0), pdfMm(12)),
                     QStringLiteral("Для уровня «сложный» в клетке сначала V, затем K."));

    double y = 18.0;
    const double inputWidth = 7.0;
    const double variantWidth = 14.0;
    const double rowHeight = 6.0;
    for (Level level : kLevels) {
        painter.setFont(pdfFont(11, true));
        painter.drawText(QPointF(pdfMm(0), pdfMm(y + 4)),
                         QStringLiteral("Уровень: ") + lowerLevelName(level));
        y += 6.0;
        const QStringList inputs = inputNames(level);
        const int rows = rowCount(level);
        painter.setFont(pdfFont(9, true));
        for (int c = 0; c < inputs.size(); ++c) {
            const QRectF box(pdfMm(c * inputWidth), pdfMm(y), pdfMm(inputWidth), pdfMm(rowHeight));
            painter.drawRect(box);
            painter.drawText(box, Qt::AlignCenter, inputs.at(c));
        }
        const double keysLeft = inputs.size() * inputWidth;
        for (int variant = 1; variant <= kVariantCount; ++variant) {
            const QRectF box(pdfMm(keysLeft + (variant - 1) * variantWidth), pdfMm(y),
                             pdfMm(variantWidth), pdfMm(rowHeight));
            painter.drawRect(box);
            painter.drawText(box, Qt::AlignCenter,
                             QStringLiteral("в. ") + QString::number(variant));
        }
        painter.setFont(pdfFont(9));
        for (int r = 0; r < rows; ++r) {
            const double top = y + (r + 1) * rowHeight;
            for (int c = 0; c < inputs.size(); ++c) {
                const QRectF box(pdfMm(c * inputWidth), pdfMm(top), pdfMm(inputWidth),
                                 pdfMm(rowHeight));
                painter.drawRect(box);
                painter.drawText(box, Qt::AlignCenter,
                                 QString::number((r >> (inputs.size() - 1 - c)) & 1));
            }
            for (int variant = 1; variant <= kVariantCount; ++variant) {
                const QStringList key = FindAnswerKey(level, variant).value_or(QStringList());
                QStringList digits;
                for (int output = 0; output < outputCount(level); ++output)
                    digits << key.value(output * rows + r);
                const QRectF box(pdfMm(keysLeft + (variant - 1) * variantWidth), pdfMm(top),
                                 pdfMm(variantWidth), pdfMm(rowHeight));
                painter.drawRect(box);
                painter.drawText(box, Qt::AlignCenter, digits.join(QLatin1Char(' ')));
            }
        }
        y += (rows + 1) * rowHeight + 4.0;
        // What the teacher should know about a variant's key before handing it out.
        painter.setFont(pdfFont(8));
        for (int variant = 1; variant <= kVariantCount; ++variant) {
            const QStringList notes = answerKeyNotes(level, variant);
            if (notes.isEmpty())
                continue;
            painter.drawText(QPointF(pdfMm(0), pdfMm(y + 3)),
                             QStringLiteral("Вариант %1: ").arg(variant) +
                                 notes.join(QStringLiteral("; ")));
            y += 4.5;
        }
        y += 4.0;
    }
}

} // namespace

bool writeReportPdf(const QString& path, const ReportHeading& heading, const JournalReport& report,
                    const ClassSummary& summary, QString& errorText, const ExportProgress& progress)
{
    return writeHtmlPdf(path, QPageLayout::Landscape, QStringLiteral("Отчёт по журналу"),
                        reportHtml(heading, report, summary), errorText, progress);
}

bool writeWorksheetsPdf(const QString& path, const QString& installDir,
                        const WorksheetChoice& choice, QStringList& missingPictures,
                        QString& errorText, const ExportProgress& progress)
{
    missingPictures.clear();
    QList<Level> levels;
    for (Level level : kLevels) {
        if (!choice.level || *choice.level == level)
            levels << level;
    }
    QList<int> variants;
    for (int variant = 1; variant <= kVariantCount; ++variant) {
        if (choice.variant == 0 || choice.variant == variant)
            variants << variant;
    }
    const bool perVariant = choice.sheetPerVariant || choice.variant != 0;
    const int pages =
        static_cast<int>(perVariant ? levels.size() * variants.size() : levels.size());

    PdfFile pdf(path, QPageLayout::Portrait, QStringLiteral("Листы заданий"));
    if (QPdfWriter* writer = pdf.writer()) {
        QPainter painter(writer);
        useThinLines(painter);
        int done = 0;
        const auto nextPage = [&] {
            if (progress && !progress(done, pages)) {
                painter.end();
                pdf.cancel();
                return false;
            }
            if (done++ > 0)
                writer->newPage();
            return true;
        };
        for (Level level : levels) {
            if (!perVariant) {
                if (!nextPage())
                    break;
                drawLevelPage(painter, level, installDir, missingPictures);
                continue;
            }
            for (int variant : variants) {
                if (!nextPage())
                    break;
                drawVariantPage(painter, level, variant, installDir, missingPictures);
            }
            if (pdf.cancelled())
                break;
        }
        if (progress && !pdf.cancelled())
            progress(pages, pages);
    }
    return pdf.commit(errorText);
}

bool writeAnswersPdf(const QString& path, QString& errorText)
{
    PdfFile pdf(path, QPageLayout::Portrait, QStringLiteral("Ответы к листам заданий"));
    if (QPdfWriter* writer = pdf.writer()) {
        QPainter painter(writer);
        useThinLines(painter);
        drawAnswerPage(painter);
    }
    return pdf.commit(errorText);
}
