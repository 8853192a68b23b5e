#pragma once

#include <QFont>
#include <QPageLayout>
#include <QPdfWriter>
#include <QSaveFile>
#include <QString>

#include <functional>
#include <memory>

// Told how far a long export has come: pages done of pages in all. Returning false stops it, and
// the file is left as it was.
using ExportProgress = std::function<bool(int done, int total)>;

// The teacher's PDFs: A4 at 300 dots per inch, 12 mm margins, in Liberation Sans.
inline constexpr int kPdfDpi = 300;

// Millimetres to the writer's device pixels.
double pdfMm(double value);
// The PDFs' one font family, on every system: the installation's font files are added to the
// application's fonts the first time it is asked for, so that Windows, which has no such font,
// sets the PDFs in it too.
QString pdfFontFamily();
QFont pdfFont(double points, bool bold = false);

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
        m_writer->setResolution(kPdfDpi);
        m_writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation,
                                            QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
        m_writer->setTitle(title);
        m_writer->setCreator(QStringLiteral("Brelion 2.0"));
    }

    QPdfWriter* writer() { return m_writer.get(); }

    // Stops: the file at the path stays as it was.
    void cancel()
    {
        m_writer.reset();
        m_file.cancelWriting();
        m_file.commit();
        m_cancelled = true;
    }

    bool cancelled() const { return m_cancelled; }

    bool commit(QString& errorText)
    {
        if (m_cancelled) {
            errorText = QStringLiteral("сохранение прервано");
            return false;
        }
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
    bool m_cancelled = false;
};

// HTML laid out on numbered pages, each line of text on one page only.
bool writeHtmlPdf(const QString& path, QPageLayout::Orientation orientation, const QString& title,
                  const QString& html, QString& errorText, const ExportProgress& progress = {});
