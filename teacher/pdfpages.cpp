#include "teacher/pdfpages.h"

#include "platform/paths.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

namespace {

// Qt draws the last line of a paragraph that reaches into the next page on that page too, outside
// its clip, where it is not seen but stands in the text layer: copied or read aloud twice. So no
// paragraph reaches over a page's edge: one that crosses it is made two, the second beginning the
// next page, and one whose space below crosses it loses that space (the page ends there anyway).
void keepParagraphsOnTheirPages(QTextDocument& document, double pageHeight)
{
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    const auto pageOf = [pageHeight](double y) { return static_cast<int>(y / pageHeight); };
    // Qt lays a document out lazily: this lays it all out, as it stands after each change.
    const auto laidOut = [layout] { layout->documentSize(); };
    laidOut();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        const QTextLayout* lines = block.layout();
        if (cursor.currentTable() || !lines || lines->lineCount() == 0)
            continue;
        const QRectF rect = layout->blockBoundingRect(block);
        const int firstPage = pageOf(rect.top() + lines->lineAt(0).y());
        int split = -1;
        for (int i = 1; i < lines->lineCount() && split < 0; ++i) {
            if (pageOf(rect.top() + lines->lineAt(i).y()) != firstPage)
                split = i;
        }
        if (split < 0 && pageOf(rect.bottom()) == firstPage)
            continue;
        QTextBlockFormat format = block.blockFormat();
        QTextBlockFormat first = format;
        first.setBottomMargin(0);
        cursor.setBlockFormat(first);
        if (split < 0) {
            laidOut();
            continue;
        }
        const int start = lines->lineAt(split).textStart();
        cursor.setPosition(block.position() + start);
        // A <br> before the page's first line would leave an empty line at the foot.
        if (block.text().at(start - 1) == QChar::LineSeparator)
            cursor.deletePreviousChar();
        format.setTopMargin(0);
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.insertBlock(format); // the rest is the next block, looked at in its turn
        laidOut();
    }
}

} // namespace

double pdfMm(double value)
{
    return value * kPdfDpi / 25.4;
}

QString pdfFontFamily()
{
    static const QString family = [] {
        for (const char* file : {BRELION_PDF_FONT_REGULAR, BRELION_PDF_FONT_BOLD})
            QFontDatabase::addApplicationFont(shippedDocumentPath(QString::fromUtf8(file)));
        return QStringLiteral("Liberation Sans");
    }();
    return family;
}

QFont pdfFont(double points, bool bold)
{
    QFont font(pdfFontFamily());
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

bool writeHtmlPdf(const QString& path, QPageLayout::Orientation orientation, const QString& title,
                  const QString& html, QString& errorText, const ExportProgress& progress)
{
    PdfFile pdf(path, orientation, title);
    if (QPdfWriter* writer = pdf.writer()) {
        QTextDocument document;
        // Laid out for the writer's resolution, so that what is measured is what is printed.
        document.documentLayout()->setPaintDevice(writer);
        document.setDefaultFont(pdfFont(9));
        document.setHtml(html);

        const QRectF page = writer->pageLayout().paintRectPixels(writer->resolution());
        const double footer = pdfMm(7);
        document.setPageSize(QSizeF(page.width(), page.height() - footer));
        const double height = page.height() - footer;
        keepParagraphsOnTheirPages(document, height);
        const int pages = document.pageCount();
        QPainter painter(writer);
        for (int p = 0; p < pages; ++p) {
            if (progress && !progress(p, pages)) {
                painter.end();
                pdf.cancel();
                break;
            }
            if (p > 0)
                writer->newPage();
            painter.save();
            painter.translate(0, -p * height);
            document.drawContents(&painter, QRectF(0, p * height, page.width(), height));
            painter.restore();
            painter.setFont(pdfFont(8));
            painter.drawText(QRectF(0, height, page.width(), footer),
                             Qt::AlignRight | Qt::AlignBottom,
                             QStringLiteral("Страница %1 из %2").arg(p + 1).arg(pages));
        }
        if (progress && !pdf.cancelled())
            progress(pages, pages);
    }
    return pdf.commit(errorText);
}
