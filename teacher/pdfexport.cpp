#include "teacher/pdfexport.h"

#include "exercise/answerkeys.h"
#include "exercise/circuitpicture.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <memory>
#include <optional>

namespace {

const QString kFontFamily = QStringLiteral("DejaVu Sans");
constexpr int kDpi = 300;

QString html(const QString& text)
{
    return text.toHtmlEscaped();
}

QString cell(const QString& text, const char* tag = "td")
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), html(text));
}

QString lowerLevelName(Level level)
{
    return levelName(level).toLower();
}

// A PDF written into a file that only replaces the old one once it is complete.
class PdfFile final
{
public:
    PdfFile(const QString& path, QPageLayout::Orientation orientation, const QString& title)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly))
            return;
        m_writer = std::make_unique<QPdfWriter>(&m_file);
        m_writer->setResolution(kDpi);
        m_writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation,
                                            QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
        m_writer->setTitle(title);
        m_writer->setCreator(QStringLiteral("Brelion 2.0"));
    }

    QPdfWriter* writer() { return m_writer.get(); }

    bool commit(QString& errorText)
    {
        if (!m_writer) {
            errorText = m_file.errorString();
            return false;
        }
        m_writer.reset(); // finishes the document
        if (!m_file.commit()) {
            errorText = m_file.errorString();
            return false;
        }
        return true;
    }

private:
    QSaveFile m_file;
    std::unique_ptr<QPdfWriter> m_writer;
};

QString reportHtml(const QString& journalPath, const JournalReport& report,
                   const ClassSummary& summary)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QString h;
    h += QStringLiteral("<h2>Отчёт по журналу тренажёра Brelion 2.0</h2>");
    h += QStringLiteral("<p>Журнал: %1<br>Составлен: %2</p>")
             .arg(html(journalPath),
                  html(russian.toString(QDateTime::currentDateTime(), QLocale::ShortFormat)));
    h += QStringLiteral("<p>Запусков: %1. Учеников: %2. Заданий: %3 (с оценкой: %4, не выполнено: "
                        "%5, без итога: %6).</p>")
             .arg(summary.runs)
             .arg(summary.pupils.size())
             .arg(summary.started)
             .arg(summary.graded)
             .arg(summary.notDone)
             .arg(summary.noOutcome);

    h += QStringLiteral("<h3>Ученики</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                        "width=\"100%\"><tr>");
    for (const QString& column : pupilColumns())
        h += cell(column, "th");
    h += QStringLiteral("</tr>");
    for (const PupilSummary& pupil : summary.pupils) {
        h += QStringLiteral("<tr>");
        for (const QString& value : pupilRow(pupil))
            h += cell(value);
        h += QStringLiteral("</tr>");
    }
    h += QStringLiteral("</table>");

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
            items << html(QStringLiteral("%1 %2, вариант %3: %4")
                              .arg(e.exercise.startTime, levelName(e.exercise.level))
                              .arg(e.exercise.variant ? QString::number(e.exercise.variant)
                                                      : QStringLiteral("?"))
                              .arg(outcomeText(e.exercise)));
        }
        h += items.isEmpty() ? QStringLiteral("заданий нет") : items.join(QStringLiteral("; "));
        h += QStringLiteral("</p>");
    }

    if (!report.notes.isEmpty()) {
        h += QStringLiteral("<h3>Строки журнала, которые не удалось разобрать</h3><p>");
        for (const JournalNote& note : report.notes) {
            h += html(QStringLiteral("Строка %1 (%2): %3")
                          .arg(note.line)
                          .arg(noteKindText(note.kind), note.text)) +
                 QStringLiteral("<br>");
        }
        h += QStringLiteral("</p>");
    }
    return h;
}

// Millimetres to the writer's device pixels.
double mm(double value)
{
    return value * kDpi / 25.4;
}

QFont pdfFont(double points, bool bold = false)
{
    QFont font(kFontFamily);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QStringList inputNames(Level level)
{
    return level == Level::Easy ? QStringList{"X", "Y"} : QStringList{"X", "Y", "Z"};
}

QStringList outputNames(Level level)
{
    return level == Level::Hard ? QStringList{"V", "K"} : QStringList{"V"};
}

// The truth table of a level at top-left (x, y) in millimetres; with a key, the output cells
// hold its digits, else they are left empty.
void drawTruthTable(QPainter& painter, double x, double y, Level level,
                    const QStringList* key = nullptr)
{
    const double cellWidth = 7.0;
    const double cellHeight = 5.5;
    const QStringList columns = inputNames(level) + outputNames(level);
    const int inputs = inputCount(level);
    const int rows = rowCount(level);
    painter.setFont(pdfFont(9, true));
    for (int c = 0; c < columns.size(); ++c) {
        const QRectF box(mm(x + c * cellWidth), mm(y), mm(cellWidth), mm(cellHeight));
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, columns.at(c));
    }
    painter.setFont(pdfFont(9));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const QRectF box(mm(x + c * cellWidth), mm(y + (r + 1) * cellHeight), mm(cellWidth),
                             mm(cellHeight));
            painter.drawRect(box);
            QString text;
            if (c < inputs)
                text = QString::number((r >> (inputs - 1 - c)) & 1);
            else if (key)
                text = key->at((c - inputs) * rows + r);
            if (!text.isEmpty())
                painter.drawText(box, Qt::AlignCenter, text);
        }
    }
}

void drawWorksheetPage(QPainter& painter, Level level, const QString& installDir,
                       QStringList& missingPictures)
{
    painter.setFont(pdfFont(14, true));
    painter.drawText(QPointF(mm(0), mm(6)), QStringLiteral("Уровень: ") + lowerLevelName(level));
    painter.setFont(pdfFont(10));
    painter.drawText(QPointF(mm(80), mm(6)),
                     QStringLiteral("Фамилия ______________________  Класс ________"));
    painter.setFont(pdfFont(8));
    painter.drawText(QPointF(mm(0), mm(12)),
                     QStringLiteral("Заполните выходные столбцы таблиц нулями и единицами."));

    const double blockWidth = 93.0;
    const double blockHeight = 65.0;
    for (int variant = 1; variant <= 8; ++variant) {
        const double x = ((variant - 1) % 2) * blockWidth;
        const double y = 16.0 + ((variant - 1) / 2) * blockHeight;
        painter.setFont(pdfFont(10, true));
        painter.drawText(QPointF(mm(x), mm(y + 4)),
                         QStringLiteral("Вариант ") + QString::number(variant));

        const QRectF pictureBox(mm(x), mm(y + 6), mm(54), mm(40));
        const QString path = picturePath(installDir, level, variant);
        const std::optional<QImage> picture = loadCircuitPicture(path);
        if (!picture) {
            missingPictures << path;
            painter.drawRect(pictureBox);
            painter.setFont(pdfFont(8));
            painter.drawText(pictureBox, Qt::AlignCenter | Qt::TextWordWrap,
                             QStringLiteral("Нет рисунка"));
        } else {
            // Scaled to fit, never stretched out of shape.
            QSizeF size = picture->size();
            size.scale(pictureBox.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(pictureBox.topLeft(), size), *picture);
        }
        drawTruthTable(painter, x + 57, y + 6, level);
    }
}

void drawAnswerPage(QPainter& painter)
{
    painter.setFont(pdfFont(14, true));
    painter.drawText(QPointF(mm(0), mm(6)), QStringLiteral("Ответы"));
    painter.setFont(pdfFont(8));
    painter.drawText(QPointF(mm(0), mm(12)),
                     QStringLiteral("Для уровня «сложный» в клетке сначала V, затем K."));

    double y = 18.0;
    const double inputWidth = 7.0;
    const double variantWidth = 14.0;
    const double rowHeight = 6.0;
    for (Level level : kLevels) {
        painter.setFont(pdfFont(11, true));
        painter.drawText(QPointF(mm(0), mm(y + 4)),
                         QStringLiteral("Уровень: ") + lowerLevelName(level));
        y += 6.0;
        const QStringList inputs = inputNames(level);
        const int rows = rowCount(level);
        painter.setFont(pdfFont(9, true));
        for (int c = 0; c < inputs.size(); ++c) {
            const QRectF box(mm(c * inputWidth), mm(y), mm(inputWidth), mm(rowHeight));
            painter.drawRect(box);
            painter.drawText(box, Qt::AlignCenter, inputs.at(c));
        }
        const double keysLeft = inputs.size() * inputWidth;
        for (int variant = 1; variant <= 8; ++variant) {
            const QRectF box(mm(keysLeft + (variant - 1) * variantWidth), mm(y), mm(variantWidth),
                             mm(rowHeight));
            painter.drawRect(box);
            painter.drawText(box, Qt::AlignCenter,
                             QStringLiteral("в. ") + QString::number(variant));
        }
        painter.setFont(pdfFont(9));
        for (int r = 0; r < rows; ++r) {
            const double top = y + (r + 1) * rowHeight;
            for (int c = 0; c < inputs.size(); ++c) {
                const QRectF box(mm(c * inputWidth), mm(top), mm(inputWidth), mm(rowHeight));
                painter.drawRect(box);
                painter.drawText(box, Qt::AlignCenter,
                                 QString::number((r >> (inputs.size() - 1 - c)) & 1));
            }
            for (int variant = 1; variant <= 8; ++variant) {
                const QStringList key = FindAnswerKey(level, variant).value_or(QStringList());
                QStringList digits;
                for (int output = 0; output < outputCount(level); ++output)
                    digits << key.value(output * rows + r);
                const QRectF box(mm(keysLeft + (variant - 1) * variantWidth), mm(top),
                                 mm(variantWidth), mm(rowHeight));
                painter.drawRect(box);
                painter.drawText(box, Qt::AlignCenter, digits.join(QLatin1Char(' ')));
            }
        }
        y += (rows + 1) * rowHeight + 8.0;
    }
}

} // namespace

bool writeReportPdf(const QString& path, const QString& journalPath, const JournalReport& report,
                    const ClassSummary& summary, QString& errorText)
{
    PdfFile pdf(path, QPageLayout::Landscape, QStringLiteral("Отчёт по журналу"));
    if (QPdfWriter* writer = pdf.writer()) {
        QTextDocument document;
        document.setDefaultFont(pdfFont(9));
        document.setHtml(reportHtml(journalPath, report, summary));
        document.print(writer);
    }
    return pdf.commit(errorText);
}

bool writeWorksheetsPdf(const QString& path, const QString& installDir,
                        QStringList& missingPictures, QString& errorText)
{
    missingPictures.clear();
    PdfFile pdf(path, QPageLayout::Portrait, QStringLiteral("Листы заданий"));
    if (QPdfWriter* writer = pdf.writer()) {
        QPainter painter(writer);
        QPen pen = painter.pen();
        pen.setWidthF(mm(0.25));
        painter.setPen(pen);
        bool first = true;
        for (Level level : kLevels) {
            if (!first)
                writer->newPage();
            first = false;
            drawWorksheetPage(painter, level, installDir, missingPictures);
        }
        writer->newPage();
        drawAnswerPage(painter);
    }
    return pdf.commit(errorText);
}
