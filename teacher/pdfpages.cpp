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

#include <algorithm>
#include <functional>

namespace {

// A paragraph that crosses a page leaves at least this many lines on either side: never a lone
// line, or a single word, at the foot of one page or the top of the next.
constexpr int kLinesKept = 2;

bool inTable(const QTextBlock& block)
{
    return QTextCursor(block).currentTable() != nullptr;
}

bool breaksBefore(const QTextBlock& block)
{
    return block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

void breakBefore(const QTextBlock& block)
{
    QTextBlockFormat format = block.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(block).setBlockFormat(format);
}

// Where a block's first line stands in the document.
double firstLineTop(const QAbstractTextDocumentLayout* layout, const QTextBlock& block)
{
    const QTextLayout* lines = block.layout();
    const double top = layout->blockBoundingRect(block).top();
    return lines && lines->lineCount() > 0 ? top + lines->lineAt(0).y() : top;
}

// The block that goes over to the next page with block: the heading above it, if any, so that a
// heading never ends a page.
QTextBlock withItsHeading(const QTextBlock& block)
{
    const QTextBlock before = block.previous();
    if (before.isValid() && !inTable(before) && before.blockFormat().headingLevel() > 0 &&
        !breaksBefore(before))
        return before;
    return block;
}

// Qt draws the last line of a paragraph that reaches into the next page on that page too, outside
// its clip, where it is not seen but stands in the text layer: copied or read aloud twice. So no
// paragraph reaches over a page's edge: one that crosses it is made two, the second beginning the
// next page, and one whose space below crosses it loses that space (the page ends there anyway).
// A paragraph that would leave a single line on either page goes over whole, or leaves two lines
// for the next page, and a heading goes over with what follows it. Returns the block to look at
// next, after block or block itself moved.
QTextBlock keepOnItsPage(const QTextBlock& block, const std::function<int(double)>& pageOf)
{
    const QAbstractTextDocumentLayout* layout = block.document()->documentLayout();
    // Qt lays a document out lazily: this lays it all out, as it stands after each change.
    const auto laidOut = [layout] { layout->documentSize(); };
    QTextCursor cursor(block);
    const QTextLayout* lines = block.layout();
    if (inTable(block) || !lines || lines->lineCount() == 0)
        return block.next();
    const QRectF rect = layout->blockBoundingRect(block);
    const int firstPage = pageOf(rect.top() + lines->lineAt(0).y());
    int crossing = -1;
    for (int i = 1; i < lines->lineCount() && crossing < 0; ++i) {
        if (pageOf(rect.top() + lines->lineAt(i).y()) != firstPage)
            crossing = i;
    }
    const QTextBlock next = block.next();
    const bool headingLeftAlone = block.blockFormat().headingLevel() > 0 && crossing < 0 &&
                                  next.isValid() && pageOf(firstLineTop(layout, next)) != firstPage;
    const int split = crossing < 0 ? -1 : std::min(crossing, lines->lineCount() - kLinesKept);
    if ((headingLeftAlone || (crossing >= 0 && split < kLinesKept)) && !breaksBefore(block)) {
        const QTextBlock moved = withItsHeading(block);
        breakBefore(moved);
        laidOut();
        return moved;
    }
    if (crossing < 0 && pageOf(rect.bottom()) == firstPage)
        return next;
    QTextBlockFormat format = block.blockFormat();
    QTextBlockFormat first = format;
    first.setBottomMargin(0);
    cursor.setBlockFormat(first);
    if (crossing < 0) {
        laidOut();
        return next;
    }
    // A block that begins its page keeps whatever fits, though it be a single line.
    const int start = lines->lineAt(split > 0 ? split : crossing).textStart();
    cursor.setPosition(block.position() + start);
    // A <br> before the page's first line would leave an empty line at the foot.
    if (block.text().at(start - 1) == QChar::LineSeparator)
        cursor.deletePreviousChar();
    format.setTopMargin(0);
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.insertBlock(format); // the rest is the next block, looked at in its turn
    laidOut();
    return block.next();
}

// A table whose last row would stand alone on a page, under the header Qt repeats there, is set
// a little tighter, which brings the row back to the page before.
void keepLastRowsTogether(QTextDocument& document, const std::function<int(double)>& pageOf)
{
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    const QList<QTextFrame*> frames = document.rootFrame()->childFrames();
    for (QTextFrame* frame : frames) {
        auto* table = qobject_cast<QTextTable*>(frame);
        const int rows = table ? table->rows() : 0;
        if (!table || rows - table->format().headerRowCount() < 2)
            continue;
        const auto pageOfRow = [&](int row) {
            const QTextBlock first = table->cellAt(row, 0).firstCursorPosition().block();
            return pageOf(layout->blockBoundingRect(first).top());
        };
        for (int tries = 0; tries < 3 && pageOfRow(rows - 1) != pageOfRow(rows - 2); ++tries) {
            QTextTableFormat format = table->format();
            format.setCellPadding(format.cellPadding() / 2);
            table->setFormat(format);
            layout->documentSize();
        }
    }
}

void keepParagraphsOnTheirPages(QTextDocument& document, double pageHeight)
{
    const auto pageOf = [pageHeight](double y) { return static_cast<int>(y / pageHeight); };
    document.documentLayout()->documentSize();
    keepLastRowsTogether(document, pageOf);
    for (QTextBlock block = document.begin(); block.isValid();)
        block = keepOnItsPage(block, pageOf);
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
