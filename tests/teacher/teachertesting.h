#pragma once

#include "teacher/TeacherWindow.h"
#include "teacher/filedialogs.h"

#include <QString>
#include <QStringList>

class QModelIndex;
class QTableView;

// What the tests of the teacher's window share: file dialogs that answer themselves, waiting
// for the window's reading thread, the cells of its tables, and reading its PDFs with poppler.

// Answers every dialog with answer: several file names on lines of their own, empty for Cancel.
class FakeFileDialogs final : public FileDialogs
{
public:
    QStringList openFileNames(QWidget*, const QString&, const QString&, const QString&) override
    {
        return answer.isEmpty() ? QStringList() : answer.split(QLatin1Char('\n'));
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return answer;
    }
    QString answer;
};

// The teacher's own folder (the bells, the class list) made empty, in Qt's test location for this
// test program rather than the user's: XDG_CONFIG_HOME would move it on Linux only, and under
// Wine the folder lies in the prefix's profile, where one case would leave its lists to the next.
void useEmptyTeacherFolder();

// The window reads on a thread of its own; these wait until it shows what it read.
bool openAndShow(TeacherWindow& window, const QStringList& paths);
bool reloadAndShow(TeacherWindow& window);

// A table's rows and columns as the teacher sees them: in the view's order, through its model.
int rowsOf(const QTableView* table);
int columnsOf(const QTableView* table);
QModelIndex cellOf(const QTableView* table, int row, int column);
QString tableText(const QTableView* table, int row, int column);
QString toolTipOf(const QTableView* table, int row, int column);
QStringList tableColumn(const QTableView* table, int column);
QStringList tableRow(const QTableView* table, int row);
// The first row whose first cell starts with start, as tableRow gives it; -1 or empty if none.
int rowStartingWith(const QTableView* table, const QString& start);
QStringList rowStartingWithText(const QTableView* table, const QString& start);

// The standard output of a poppler tool, or a note that it is not installed.
QString runTool(const QString& tool, const QStringList& arguments);
// Whether the PDF tools run here; the Windows build's tests under Wine have none.
bool havePdfTools();
bool isPdf(const QString& path);
int pdfPages(const QString& path);
// The text layer laid out as on the page; one page (from 1) or all.
QString pdfText(const QString& path, int page = 0);

// The fonts a PDF sets its text in, read from its own bytes (poppler's tools are not needed, so
// this reads the PDFs of the Windows build under Wine too): each font's name without the tag of
// its subset ("LiberationSans-Bold" for "ABCDEF+LiberationSans-Bold"), sorted, once each.
QStringList pdfFontNames(const QString& path);

// Checks that a PDF was written, then goes on to read it only where poppler's tools are.
#define READ_PDF_OR_SKIP(path)                                                                     \
    do {                                                                                           \
        QVERIFY(isPdf(path));                                                                      \
        if (!havePdfTools())                                                                       \
            QSKIP("no pdfinfo here to read the PDF with");                                         \
    } while (false)
