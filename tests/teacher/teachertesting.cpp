/*
 * Drives a TeacherWindow from a test and reads back what it shows, then checks the PDFs it writes.
 * The open and reload helpers turn the window's asynchronous reading into a yes or no, so a test
 * looks at tables only after one of them has returned true. The table helpers all go through
 * cellOf and the view's model. The PDF helpers either run a poppler tool through runTool and parse
 * its output, or read the file's bytes themselves.
 */
#include "teachertesting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>

bool openAndShow(TeacherWindow& window, const QStringList& paths)
{
    // The spy has to exist before the call: reloaded may come before openJournals returns, and
    // wait() counts only signals that arrive after it starts. Without the isEmpty() check such an
    // early signal would cost the full 20 seconds and then fail.
    QSignalSpy shown(&window, &TeacherWindow::reloaded);
    return window.openJournals(paths) && (!shown.isEmpty() || shown.wait(20000));
}

bool reloadAndShow(TeacherWindow& window)
{
    QSignalSpy shown(&window, &TeacherWindow::reloaded);
    window.reload();
    return !shown.isEmpty() || shown.wait(20000);
}

int rowsOf(const QTableView* table)
{
    return table->model()->rowCount();
}

int columnsOf(const QTableView* table)
{
    return table->model()->columnCount();
}

QModelIndex cellOf(const QTableView* table, int row, int column)
{
    return table->model()->index(row, column);
}

QString tableText(const QTableView* table, int row, int column)
{
    return cellOf(table, row, column).data().toString();
}

QString toolTipOf(const QTableView* table, int row, int column)
{
    return cellOf(table, row, column).data(Qt::ToolTipRole).toString();
}

QStringList tableColumn(const QTableView* table, int column)
{
    QStringList cells;
    for (int r = 0; r < rowsOf(table); ++r)
        cells << tableText(table, r, column);
    return cells;
}

QStringList tableRow(const QTableView* table, int row)
{
    QStringList cells;
    for (int c = 0; c < columnsOf(table); ++c)
        cells << tableText(table, row, c);
    return cells;
}

int rowStartingWith(const QTableView* table, const QString& start)
{
    for (int r = 0; r < rowsOf(table); ++r) {
        if (tableText(table, r, 0).startsWith(start))
            return r;
    }
    return -1;
}

// An empty list means that no row matched, so a comparison with the expected cells fails with a
// readable difference instead of asking the model for row -1.
QStringList rowStartingWithText(const QTableView* table, const QString& start)
{
    const int row = rowStartingWith(table, start);
    return row < 0 ? QStringList() : tableRow(table, row);
}

QString runTool(const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return QStringLiteral("<%1 is not installed: poppler-utils>").arg(tool);
    QProcess process;
    process.start(program, arguments);
    // Neither the result of the wait nor the exit code is passed on. Callers judge a tool by its
    // text alone, which is empty when it printed nothing.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool havePdfTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

bool isPdf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

int pdfPages(const QString& path)
{
    // The note that runTool gives for a missing tool has no "Pages:" in it, so a missing pdfinfo
    // and a file it cannot read both end as -1.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(runTool("pdfinfo", {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString pdfText(const QString& path, int page)
{
    QStringList arguments{QStringLiteral("-layout")};
    // The same number as first and last page limits the output to it: page 2 gives "-f 2 -l 2".
    // The closing "-" sends the text to standard output, where runTool picks it up.
    if (page > 0)
        arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
    return runTool("pdftotext", arguments << path << "-");
}

QStringList pdfFontNames(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Qt writes its font dictionaries as plain objects; only the streams are compressed.
    static const QRegularExpression baseFont(
        QStringLiteral(R"(/BaseFont\s*/(?:[A-Z]{6}\+)?([^\s/<>\[\]()]+))"));
    QStringList names;
    // Latin-1 turns each byte into one character, so the compressed streams cannot upset the
    // decoding and the pattern can run over the whole file.
    const QString text = QString::fromLatin1(file.readAll());
    for (auto it = baseFont.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name))
            names << name;
    }
    names.sort();
    return names;
}

void useEmptyTeacherFolder()
{
    // Test mode must be on before the path is asked for; in the other order the next line would
    // delete the user's real folder.
    QStandardPaths::setTestModeEnabled(true);
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).removeRecursively();
}
