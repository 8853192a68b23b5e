// The teacher's window on journals that the trainer's own windows wrote: the table, a pupil's
// exercises, the chart, the exports and following the journal as pupils go on.
#include "app/SpinEdit.h"
#include "app/Unit2.h"
#include "app/Unit5.h"
#include "app/appcontext.h"
#include "exercise/answerkeys.h"
#include "exercise/exercisefactory.h"
#include "support/fakes.h"
#include "support/pupil.h"
#include "support/signin.h"
#include "teacher/TeacherWindow.h"
#include "teacher/filedialogs.h"
#include "teacher/gradechart.h"
#include "teacher/pdfexport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

class FakeFileDialogs final : public FileDialogs
{
public:
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return answer;
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return answer;
    }
    QString answer;
};

QString tableText(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

QStringList tableRow(const QTableWidget* table, int row)
{
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c)
        cells << tableText(table, row, c);
    return cells;
}

QString runTool(const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return QStringLiteral("<%1 is not installed: poppler-utils>").arg(tool);
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Whether the PDF tools run here; the Windows build's tests under Wine have none.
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
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(runTool("pdfinfo", {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString pdfText(const QString& path, int page = 0)
{
    QStringList arguments{QStringLiteral("-layout")};
    if (page > 0)
        arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
    return runTool("pdftotext", arguments << path << "-");
}

void writePicture(const QString& installDir, Level level, int variant)
{
    const QString path = picturePath(installDir, level, variant);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(257, 153, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVERIFY(image.save(path, "BMP"));
}

// Two pupils, one after the other, on one installation.
void writeClassJournal(const QString& installDir)
{
    {
        Pupil run(installDir, QTime(9, 41, 2));
        run.signIn(QStringLiteral("Примеров"));
        run.start(Level::Medium, 3);
        run.later(215);
        run.answer(4);
        run.start(Level::Hard, 8);
        run.later(90);
        run.abandon();
        run.start(Level::Easy, 1);
    }
    {
        Pupil run(installDir, QTime(10, 2, 0));
        run.signIn(QStringLiteral("Иванова"));
        run.start(Level::Easy, 5);
        run.later(60);
        run.answer(5);
        run.start(Level::Medium, 2);
        run.later(120);
        run.answer(2);
    }
}

} // namespace

class TestTeacherWindow final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsTheTrainersJournalExactly();
    void tableAndChart();
    void selectingAPupilShowsTheirExercises();
    void exportsCsv();
    void exportsAPdfReport();
    void worksheetsHaveOnePagePerLevelAndAnAnswerPage();
    void worksheetsWithMissingPicturesSaySo();
    void followsTheJournalAsItGrows();
    void waitsForAJournalThatDoesNotExistYet();
    void reportsFilesItCannotOpenOrWrite();

private:
    std::unique_ptr<TempInstall> m_install;
    std::unique_ptr<FakeMessageBoxes> m_boxes;
    std::unique_ptr<FakeFileDialogs> m_dialogs;
    std::unique_ptr<TeacherWindow> m_window;
    QTableWidget* m_pupils = nullptr;
    QTableWidget* m_exercises = nullptr;
};

void TestTeacherWindow::init()
{
    m_install = std::make_unique<TempInstall>();
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_dialogs = std::make_unique<FakeFileDialogs>();
    // The trainer needs its pictures to open an exercise.
    for (Level level : kLevels) {
        for (int variant = 1; variant <= 8; ++variant)
            writePicture(m_install->dir(), level, variant);
    }
    m_window = std::make_unique<TeacherWindow>(*m_boxes, *m_dialogs, m_install->dir());
    m_window->show();
    m_pupils = m_window->findChild<QTableWidget*>(QStringLiteral("pupilTable"));
    m_exercises = m_window->findChild<QTableWidget*>(QStringLiteral("exerciseTable"));
    QVERIFY(m_pupils && m_exercises);
}

void TestTeacherWindow::cleanup()
{
    m_window.reset();
    m_install.reset();
}

void TestTeacherWindow::readsTheTrainersJournalExactly()
{
    writeClassJournal(m_install->dir());
    const JournalReport report = readJournal(m_install->journalBytes());

    QVERIFY(report.notes.isEmpty());
    QCOMPARE(report.runs.size(), 2);
    const RunRecord& first = report.runs[0];
    QCOMPARE(first.surname, QStringLiteral("Примеров"));
    QCOMPARE(first.time, QStringLiteral("9:41:02"));
    QCOMPARE(first.line, 1);
    QVERIFY(!first.interleaved);
    QCOMPARE(first.exercises.size(), 3);
    QCOMPARE(first.exercises[0].level, Level::Medium);
    QCOMPARE(first.exercises[0].variant, 3);
    QCOMPARE(first.exercises[0].outcome, Outcome::Graded);
    QCOMPARE(first.exercises[0].grade, 4);
    QCOMPARE(first.exercises[0].endTime, QStringLiteral("9:44:37"));
    QCOMPARE(first.exercises[1].level, Level::Hard);
    QCOMPARE(first.exercises[1].variant, 8);
    QCOMPARE(first.exercises[1].outcome, Outcome::NotDone);
    QCOMPARE(first.exercises[2].level, Level::Easy);
    QCOMPARE(first.exercises[2].variant, 1);
    QCOMPARE(first.exercises[2].outcome, Outcome::None);

    const RunRecord& second = report.runs[1];
    QCOMPARE(second.surname, QStringLiteral("Иванова"));
    QCOMPARE(second.line, 15);
    QCOMPARE(second.exercises.size(), 2);
    QCOMPARE(second.exercises[0].grade, 5);
    QCOMPARE(second.exercises[1].level, Level::Medium);
    QCOMPARE(second.exercises[1].grade, 2);
}

void TestTeacherWindow::tableAndChart()
{
    writeClassJournal(m_install->dir());
    QVERIFY(m_window->openJournal(m_install->journalPath()));

    QCOMPARE(m_pupils->rowCount(), 2);
    QCOMPARE(tableRow(m_pupils, 0),
             (QStringList{"Иванова", "1", "2", "2", "0", "0", "5", "5,00", "2", "2,00", "", ""}));
    QCOMPARE(tableRow(m_pupils, 1),
             (QStringList{"Примеров", "1", "3", "1", "1", "1", "", "", "4", "4,00", "", ""}));

    const auto* chart = m_window->findChild<GradeChart*>(QStringLiteral("gradeChart"));
    QVERIFY(chart);
    // Grade=count per level Easy, Medium, Hard, as written on the bars.
    QStringList bars{"5=", "4=", "3=", "2="};
    for (const GradeChart::Bar& bar : chart->bars())
        bars[5 - bar.grade] += bar.text;
    QCOMPARE(bars, (QStringList{"5=100", "4=010", "3=000", "2=010"}));

    const auto* status = m_window->findChild<QLabel*>(QStringLiteral("statusLabel"));
    QVERIFY(status->text().contains(QStringLiteral("запусков: 2, учеников: 2, заданий: 5")));
}

void TestTeacherWindow::selectingAPupilShowsTheirExercises()
{
    writeClassJournal(m_install->dir());
    QVERIFY(m_window->openJournal(m_install->journalPath()));
    QCOMPARE(m_exercises->rowCount(), 0);

    const QRect cell = m_pupils->visualItemRect(m_pupils->item(1, 0));
    QTest::mouseClick(m_pupils->viewport(), Qt::LeftButton, {}, cell.center());

    QCOMPARE(m_exercises->rowCount(), 3);
    const QStringList expected[] = {
        {"1", "9:41:02", "9:41:02", "Средний", "3", "оценка 4", "9:44:37", "5", ""},
        {"2", "9:41:02", "9:44:37", "Сложный", "8", "не выполнено", "9:46:07", "9", ""},
        {"3", "9:41:02", "9:46:07", "Легкий", "1", "без итога", "", "13", ""},
    };
    for (int r = 0; r < 3; ++r)
        QCOMPARE(tableRow(m_exercises, r), expected[r]);

    QTest::mouseClick(m_pupils->viewport(), Qt::LeftButton, {},
                      m_pupils->visualItemRect(m_pupils->item(0, 0)).center());
    QCOMPARE(m_exercises->rowCount(), 2);
    QCOMPARE(tableText(m_exercises, 1, 5), QStringLiteral("оценка 2"));
}

void TestTeacherWindow::exportsCsv()
{
    writeClassJournal(m_install->dir());
    QVERIFY(m_window->openJournal(m_install->journalPath()));
    m_dialogs->answer = m_install->dir() + QStringLiteral("/класс 7б"); // no suffix typed

    auto* toolBar = m_window->findChild<QToolBar*>(QStringLiteral("toolBar"));
    auto* action = m_window->findChild<QAction*>(QStringLiteral("exportCsvAction"));
    QTest::mouseClick(toolBar->widgetForAction(action), Qt::LeftButton);

    QFile file(m_install->dir() + QStringLiteral("/класс 7б.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 4); // header, two pupils, the empty rest after the last CR LF
    QVERIFY(lines[3].isEmpty());
    QVERIFY(!bytes.mid(3).replace("\r\n", "").contains('\n'));
    QCOMPARE(lines[2], QStringLiteral("\"Примеров\";\"1\";\"3\";\"1\";\"1\";\"1\";\"\";\"\";\"4\";"
                                      "\"4,00\";\"\";\"\";\"0\";\"0\""));
    QVERIFY(m_boxes->shown.isEmpty());
}

void TestTeacherWindow::exportsAPdfReport()
{
    writeClassJournal(m_install->dir());
    QFile journal(m_install->journalPath());
    QVERIFY(journal.open(QIODevice::Append));
    journal.write("garbage line\r\n");
    journal.close();
    QVERIFY(m_window->openJournal(m_install->journalPath()));
    // The line the reader did not understand is listed with its number.
    const auto* notes = m_window->findChild<QTableWidget*>(QStringLiteral("notesTable"));
    QCOMPARE(notes->rowCount(), 1);
    QCOMPARE(tableRow(notes, 0), (QStringList{"27", "неизвестная строка", "garbage line"}));
    QCOMPARE(m_window->findChild<QTabWidget*>(QStringLiteral("bottomTabs"))->tabText(1),
             QStringLiteral("Непонятные строки (1)"));

    const QString path = m_install->dir() + QStringLiteral("/report.pdf");
    m_dialogs->answer = path;
    m_window->findChild<QAction*>(QStringLiteral("exportPdfAction"))->trigger();

    QVERIFY(m_boxes->shown.isEmpty());
    QVERIFY(isPdf(path));
    if (!havePdfTools())
        QSKIP("no pdfinfo here to read the PDF's pages with");
    QCOMPARE(pdfPages(path), 1);
    const QString text = pdfText(path);
    for (const char* expected : {"Отчёт по журналу", "Примеров", "Иванова", "Оценки по уровням",
                                 "Строка 27", "garbage line"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // A pupil's exercises in order.
    QVERIFY(text.contains(QStringLiteral("Средний, вариант 3: оценка 4")));
    QVERIFY(text.indexOf(QStringLiteral("Средний, вариант 3")) <
            text.indexOf(QStringLiteral("Сложный, вариант 8: не выполнено")));
}

void TestTeacherWindow::worksheetsHaveOnePagePerLevelAndAnAnswerPage()
{
    const QString path = m_install->dir() + QStringLiteral("/sheets.pdf");
    m_dialogs->answer = path;
    m_window->findChild<QAction*>(QStringLiteral("worksheetsAction"))->trigger();

    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->shown.value(0).text));
    QVERIFY(isPdf(path));
    if (!havePdfTools())
        QSKIP("no pdfinfo here to read the PDF's pages with");
    QCOMPARE(pdfPages(path), 4);

    const QString levels[] = {"легкий", "средний", "сложный"};
    for (Level level : kLevels) {
        const QString page = pdfText(path, levelIndex(level) + 1);
        QVERIFY(page.contains(QStringLiteral("Уровень: ") + levels[levelIndex(level)]));
        QVERIFY(page.contains(QStringLiteral("Вариант 8")));
        QVERIFY(!page.contains(QStringLiteral("Ответы")));
        // Only the input digits are printed: 8 tables of rows x inputs, and the 1 of "Вариант 1".
        // An answer digit in any output cell would add to the count.
        int digits = 0;
        for (const QString& token : page.split(QRegularExpression(QStringLiteral("\\s+"))))
            digits += token == QLatin1String("0") || token == QLatin1String("1");
        QCOMPARE(digits, 8 * rowCount(level) * inputCount(level) + 1);
    }

    // The answer page holds the keys: the row of inputs 000 reads the first digit of every
    // variant's key, V then K for the hard level (one cell "0 1", read out as "01").
    const QString answers = pdfText(path, 4);
    QVERIFY(answers.contains(QStringLiteral("Ответы")));
    for (Level level : kLevels) {
        QStringList row(inputCount(level), QStringLiteral("0"));
        for (int variant = 1; variant <= 8; ++variant) {
            const QStringList key = *FindAnswerKey(level, variant);
            QString cell;
            for (int output = 0; output < outputCount(level); ++output)
                cell += key[output * rowCount(level)];
            row << cell;
        }
        bool found = false;
        for (const QString& line : answers.split(QLatin1Char('\n'))) {
            found = found || line.split(QRegularExpression(QStringLiteral("\\s+")),
                                        Qt::SkipEmptyParts) == row;
        }
        QVERIFY2(found, qPrintable(row.join(QLatin1Char(' '))));
    }
}

void TestTeacherWindow::worksheetsWithMissingPicturesSaySo()
{
    for (int variant = 3; variant <= 8; ++variant)
        QVERIFY(QFile::remove(picturePath(m_install->dir(), Level::Medium, variant)));
    QVERIFY(QDir(m_install->dir() + QStringLiteral("/SC3")).removeRecursively());
    QFile damaged(picturePath(m_install->dir(), Level::Medium, 2));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("BM not really");
    damaged.close();

    const QString path = m_install->dir() + QStringLiteral("/sheets.pdf");
    QVERIFY(m_window->exportWorksheets(path));
    QVERIFY(isPdf(path));
    if (!havePdfTools())
        QSKIP("no pdfinfo here to read the PDF's pages with");
    QCOMPARE(pdfPages(path), 4);
    QCOMPARE(m_boxes->shown.size(), 1);
    const ShownBox& box = m_boxes->shown.first();
    QCOMPARE(box.icon, BoxIcon::Warning);
    QVERIFY(box.text.contains(picturePath(m_install->dir(), Level::Medium, 2)));
    QVERIFY(!box.text.contains(picturePath(m_install->dir(), Level::Medium, 1)));
    QVERIFY(box.text.contains(QStringLiteral("… и ещё 7"))); // 15 missing, 8 named
    QVERIFY(pdfText(path, 2).contains(QStringLiteral("Нет рисунка")));
    QVERIFY(!pdfText(path, 1).contains(QStringLiteral("Нет рисунка")));
}

void TestTeacherWindow::followsTheJournalAsItGrows()
{
    writeClassJournal(m_install->dir());
    m_window->setPollInterval(200);
    QVERIFY(m_window->openJournal(m_install->journalPath()));
    QTest::mouseClick(m_pupils->viewport(), Qt::LeftButton, {},
                      m_pupils->visualItemRect(m_pupils->item(1, 0)).center());
    QCOMPARE(m_exercises->rowCount(), 3);

    // The next pupil signs in on another computer, and the first comes back.
    Pupil run(m_install->dir(), QTime(10, 30, 0));
    run.signIn(QStringLiteral("Борисов"));
    QTRY_COMPARE(m_pupils->rowCount(), 3);
    QCOMPARE(tableText(m_pupils, 0, 0), QStringLiteral("Борисов"));

    Pupil again(m_install->dir(), QTime(10, 40, 0));
    again.signIn(QStringLiteral("Примеров"));
    again.start(Level::Hard, 2);
    again.answer(3);
    QTRY_COMPARE(tableText(m_pupils, 2, 10), QStringLiteral("3"));
    // The selected pupil stays selected, with the new exercise.
    QCOMPARE(tableText(m_pupils, m_pupils->currentRow(), 0), QStringLiteral("Примеров"));
    QCOMPARE(m_exercises->rowCount(), 4);
    QCOMPARE(tableText(m_exercises, 3, 5), QStringLiteral("оценка 3"));

    // Without any notice, asking finds the change as well.
    QFile journal(m_install->journalPath());
    QVERIFY(journal.open(QIODevice::Append));
    journal.write(encodeJournalText(QStringLiteral("Оценка: 9 //10:50:00")) + "\r\n");
    journal.close();
    m_window->reloadIfChanged();
    QCOMPARE(m_window->report().notes.size(), 1);
    QCOMPARE(m_window->report().notes[0].line, m_window->report().lineCount);
}

void TestTeacherWindow::waitsForAJournalThatDoesNotExistYet()
{
    m_window->setPollInterval(200);
    QVERIFY(m_window->openJournal(m_install->journalPath()));
    QCOMPARE(m_pupils->rowCount(), 0);
    const auto* status = m_window->findChild<QLabel*>(QStringLiteral("statusLabel"));
    QVERIFY(status->text().contains(QStringLiteral("Журнал ещё не создан")));

    Pupil run(m_install->dir(), QTime(8, 0, 0));
    run.signIn(QStringLiteral("Первый"));
    QTRY_COMPARE(m_pupils->rowCount(), 1);
    QCOMPARE(tableText(m_pupils, 0, 0), QStringLiteral("Первый"));
    QVERIFY(m_boxes->shown.isEmpty());
}

void TestTeacherWindow::reportsFilesItCannotOpenOrWrite()
{
    writeClassJournal(m_install->dir());
    QVERIFY(m_window->openJournal(m_install->journalPath()));

    // A folder is no journal; the open one stays shown.
    m_dialogs->answer = m_install->dir();
    m_window->findChild<QAction*>(QStringLiteral("openAction"))->trigger();
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown[0].icon, BoxIcon::Error);
    QVERIFY(m_boxes->shown[0].text.contains(m_install->dir()));
    QCOMPARE(m_window->journalPath(), m_install->journalPath());
    QCOMPARE(m_pupils->rowCount(), 2);

    const QString nowhere = m_install->dir() + QStringLiteral("/no such folder/table.csv");
    QVERIFY(!m_window->exportCsv(nowhere));
    QVERIFY(!m_window->exportPdf(m_install->dir() + QStringLiteral("/no such folder/r.pdf")));
    QCOMPARE(m_boxes->shown.size(), 3);
    QVERIFY(m_boxes->shown[1].text.contains(nowhere));
    QVERIFY(!QFileInfo::exists(nowhere));
}

QTEST_MAIN(TestTeacherWindow)
#include "tst_teacherwindow.moc"
