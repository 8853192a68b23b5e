// The teacher's window on journals that the trainer's own windows wrote: the table, a pupil's
// exercises, the chart, the exports and following the journal as pupils go on.
#include "app/SpinEdit.h"
#include "app/Unit2.h"
#include "app/Unit5.h"
#include "exercise/appcontext.h"
#include "exercise/exercisefactory.h"
#include "journal/answerkeys.h"
#include "journal/journal.h"
#include "journal/runlog.h"
#include "support/fakes.h"
#include "support/pupil.h"
#include "support/recordedrun.h"
#include "support/signin.h"
#include "teacher/TeacherWindow.h"
#include "teacher/filedialogs.h"
#include "teacher/gradechart.h"
#include "teacher/pdfexport.h"
#include "teacher/pupiltable.h"
#include "teachertesting.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyleOptionHeader>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

bool writePicture(const QString& installDir, Level level, int variant)
{
    const QString path = picturePath(installDir, level, variant);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(257, 153, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image.save(path, "BMP");
}

// Two pupils, one after the other, on one installation; false when a step could not be taken.
bool writeClassJournal(const QString& installDir)
{
    {
        Pupil run(installDir, QTime(9, 41, 2));
        if (!run.signIn(QStringLiteral("Примеров")) || !run.start(Level::Medium, 3))
            return false;
        run.later(215);
        if (!run.answer(4) || !run.start(Level::Hard, 8))
            return false;
        run.later(90);
        if (!run.abandon() || !run.start(Level::Easy, 1))
            return false;
    }
    Pupil run(installDir, QTime(10, 2, 0));
    if (!run.signIn(QStringLiteral("Иванова")) || !run.start(Level::Easy, 5))
        return false;
    run.later(60);
    if (!run.answer(5) || !run.start(Level::Medium, 2))
        return false;
    run.later(120);
    return run.answer(2);
}

// A class of count pupils "Ученик01", ..., each with a few exercises.
void writeLargeClass(const QString& path, int count)
{
    QStringList lines;
    for (int pupil = 1; pupil <= count; ++pupil) {
        QStringList exercises;
        for (int e = 0; e < 1 + pupil % 7; ++e)
            exercises << QStringLiteral("%1%2=%3")
                             .arg(QChar(u"EMH"[e % 3]))
                             .arg(1 + e)
                             .arg(2 + (pupil + e) % 4);
        lines += runLines(QStringLiteral("Ученик%1").arg(pupil, 2, 10, QLatin1Char('0')), exercises,
                          QTime(9, 0).addSecs(pupil * 60));
    }
    appendLines(path, lines);
}

// The row of a pupil, whether or not the surname is marked as a guess.
int rowOf(const QTableView* table, const QString& surname)
{
    for (int r = 0; r < rowsOf(table); ++r) {
        const QString cell = tableText(table, r, 0);
        if (cell == surname || cell == surname + QLatin1Char(' ') + guessedMark())
            return r;
    }
    return -1;
}

void clickRow(QTableView* table, int row)
{
    table->scrollTo(cellOf(table, row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(cellOf(table, row, 0)).center());
}

void clickHeader(QTableView* table, int column)
{
    QHeaderView* header = table->horizontalHeader();
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
               header->height() / 2));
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
    void worksheetsHaveOnePagePerLevelWithoutAnswers();
    void worksheetsASheetPerVariant_data();
    void worksheetsASheetPerVariant();
    void answersAreAFileOfTheirOwn();
    void reportHeadersKeepTheirWordsWhole();
    void longExportsTellTheirProgressAndCanBeStopped();
    void worksheetsWithMissingPicturesSaySo();
    void worksheetsPrintTheDoubles();
    void showsTheCircuitsOverview();
    void followsTheJournalAsItGrows();
    void waitsForAJournalThatDoesNotExistYet();
    void reportsFilesItCannotOpenOrWrite();
    void levelCellsTellLongGradeListsAsCounts_data();
    void levelCellsTellLongGradeListsAsCounts();
    void sortsEveryColumn_data();
    void sortsEveryColumn();
    void fitsASchoolScreen();
    void keepsTheViewOnReload();
    void lessonsAndPeriodChooseTheRuns();
    void historyAndMissedRows();
    void severalJournalsAsOneClass();
    void readsWithoutStoppingTheWindow();
    void saysWhatItCannotRead_data();
    void saysWhatItCannotRead();

private:
    std::unique_ptr<TempInstall> m_install;
    std::unique_ptr<FakeMessageBoxes> m_boxes;
    std::unique_ptr<FakeFileDialogs> m_dialogs;
    std::unique_ptr<TeacherWindow> m_window;
    QTableView* m_pupils = nullptr;
    QTableView* m_exercises = nullptr;
};

void TestTeacherWindow::init()
{
    m_install = std::make_unique<TempInstall>();
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_dialogs = std::make_unique<FakeFileDialogs>();
    // The trainer needs its pictures to open an exercise.
    for (Level level : kLevels) {
        for (int variant = 1; variant <= 8; ++variant)
            QVERIFY(writePicture(m_install->dir(), level, variant));
    }
    m_window = std::make_unique<TeacherWindow>(*m_boxes, *m_dialogs, m_install->dir());
    m_window->show();
    m_pupils = m_window->findChild<QTableView*>(QStringLiteral("pupilTable"));
    m_exercises = m_window->findChild<QTableView*>(QStringLiteral("exerciseTable"));
    QVERIFY(m_pupils && m_exercises);
}

void TestTeacherWindow::cleanup()
{
    m_window.reset();
    m_install.reset();
}

void TestTeacherWindow::readsTheTrainersJournalExactly()
{
    QVERIFY(writeClassJournal(m_install->dir()));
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
    QVERIFY(writeClassJournal(m_install->dir()));
    QVERIFY(openAndShow(*m_window, {m_install->journalPath()}));

    QCOMPARE(rowsOf(m_pupils), 2);
    // The trainer's run record has both runs: no pupil is a guess.
    QCOMPARE(tableRow(m_pupils, 0), (QStringList{"Иванова", "1", "2", "2", "0", "0", "0", "0",
                                                 "5,00 (5)", "2,00 (2)", ""}));
    QCOMPARE(tableRow(m_pupils, 1),
             (QStringList{"Примеров", "1", "3", "1", "1", "1", "0", "0", "", "4,00 (4)", ""}));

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
    QVERIFY(writeClassJournal(m_install->dir()));
    QVERIFY(openAndShow(*m_window, {m_install->journalPath()}));
    QCOMPARE(rowsOf(m_exercises), 0);

    const QRect cell = m_pupils->visualRect(cellOf(m_pupils, 1, 0));
    QTest::mouseClick(m_pupils->viewport(), Qt::LeftButton, {}, cell.center());

    QCOMPARE(rowsOf(m_exercises), 3);
    // The date and the computer come from the run record.
    const RunRecord& run = m_window->report().runs.first();
    const QString date = run.startedAt.date().toString(QStringLiteral("dd.MM.yyyy"));
    QVERIFY(run.startedAt.isValid());
    const QStringList expected[] = {
        {"1", date, "9:41:02", "9:41:02", "Средний", "3", "оценка 4", "9:44:37", run.computer, "5",
         ""},
        {"2", date, "9:41:02", "9:44:37", "Сложный", "8", "не выполнено", "9:46:07", run.computer,
         "9", ""},
        {"3", date, "9:41:02", "9:46:07", "Легкий", "1", "без итога", "", run.computer, "13", ""},
    };
    for (int r = 0; r < 3; ++r)
        QCOMPARE(tableRow(m_exercises, r), expected[r]);

    QTest::mouseClick(m_pupils->viewport(), Qt::LeftButton, {},
                      m_pupils->visualRect(cellOf(m_pupils, 0, 0)).center());
    QCOMPARE(rowsOf(m_exercises), 2);
    QCOMPARE(tableText(m_exercises, 1, 6), QStringLiteral("оценка 2"));
}

void TestTeacherWindow::exportsCsv()
{
    QVERIFY(writeClassJournal(m_install->dir()));
    QVERIFY(openAndShow(*m_window, {m_install->journalPath()}));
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
                                      "\"4,00\";\"\";\"\";\"0\";\"0\";\"0\""));
    QVERIFY(m_boxes->shown.isEmpty());
}

void TestTeacherWindow::exportsAPdfReport()
{
    QVERIFY(writeClassJournal(m_install->dir()));
    QFile journal(m_install->journalPath());
    QVERIFY(journal.open(QIODevice::Append));
    journal.write("garbage line\r\n");
    journal.close();
    QVERIFY(openAndShow(*m_window, {m_install->journalPath()}));
    // The line the reader did not understand is listed with its number.
    const auto* notes = m_window->findChild<QTableView*>(QStringLiteral("notesTable"));
    QCOMPARE(rowsOf(notes), 1);
    QCOMPARE(tableRow(notes, 0), (QStringList{"27", "неизвестная строка", "garbage line"}));
    QCOMPARE(m_window->findChild<QTabWidget*>(QStringLiteral("bottomTabs"))->tabText(1),
             QStringLiteral("Непонятные строки (1)"));

    const QString path = m_install->dir() + QStringLiteral("/report.pdf");
    m_dialogs->answer = path;
    m_window->findChild<QAction*>(QStringLiteral("exportPdfAction"))->trigger();

    QVERIFY(m_boxes->shown.isEmpty());
    READ_PDF_OR_SKIP(path);
    QCOMPARE(pdfPages(path), 1);
    const QString text = pdfText(path);
    QVERIFY(text.contains(QStringLiteral("Страница 1 из 1")));
    for (const char* expected : {"Отчёт по журналу", "Примеров", "Иванова", "Оценки по уровням",
                                 "Строка 27", "garbage line"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // A pupil's exercises in order.
    QVERIFY(text.contains(QStringLiteral("Средний, вариант 3: оценка 4")));
    QVERIFY(text.indexOf(QStringLiteral("Средний, вариант 3")) <
            text.indexOf(QStringLiteral("Сложный, вариант 8: не выполнено")));
}

namespace {

// The digits 0 and 1 standing alone on a page: the input cells of its tables, and any answer.
int binaryDigits(const QString& page)
{
    int digits = 0;
    for (const QString& token : page.split(QRegularExpression(QStringLiteral("\\s+"))))
        digits += token == QLatin1String("0") || token == QLatin1String("1");
    return digits;
}

} // namespace

void TestTeacherWindow::worksheetsHaveOnePagePerLevelWithoutAnswers()
{
    const QString path = m_install->dir() + QStringLiteral("/sheets.pdf");
    m_dialogs->answer = path;
    m_window->findChild<QAction*>(QStringLiteral("worksheetsAction"))->trigger();

    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->shown.value(0).text));
    READ_PDF_OR_SKIP(path);
    QCOMPARE(pdfPages(path), 3);
    const QString levels[] = {"легкий", "средний", "сложный"};
    for (Level level : kLevels) {
        const QString page = pdfText(path, levelIndex(level) + 1);
        QVERIFY(page.contains(QStringLiteral("Уровень: ") + levels[levelIndex(level)]));
        QVERIFY(page.contains(QStringLiteral("Вариант 8")));
        QVERIFY(page.contains(QStringLiteral("Фамилия, имя ____")));
        QVERIFY(!page.contains(QStringLiteral("Ответ")));
        // Only the input digits are printed: 8 tables of rows x inputs, and the 1 of "Вариант 1".
        // An answer digit in any output cell would add to the count.
        QCOMPARE(binaryDigits(page), 8 * rowCount(level) * inputCount(level) + 1);
    }
}

void TestTeacherWindow::worksheetsASheetPerVariant_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("page");        // looked at
    QTest::addColumn<QString>("heading"); // of that page
    QTest::addColumn<int>("inputDigits"); // on that page

    QTest::newRow("one variant") << "worksheetsLevel2Variant3Action" << 1 << 1
                                 << "Уровень: средний. Вариант 3" << 8 * 3;
    QTest::newRow("a level") << "worksheetsLevel1PerVariantAction" << 8 << 8
                             << "Уровень: легкий. Вариант 8" << 4 * 2;
    QTest::newRow("every level") << "worksheetsPerVariantAction" << 24 << 18
                                 << "Уровень: сложный. Вариант 2" << 8 * 3;
    QTest::newRow("a level on one page")
        << "worksheetsLevel3Action" << 1 << 1 << "Уровень: сложный" << 8 * 8 * 3 + 1;
}

void TestTeacherWindow::worksheetsASheetPerVariant()
{
    QFETCH(QString, action);
    QFETCH(int, page);
    QFETCH(QString, heading);
    const QString path = m_install->dir() + QStringLiteral("/sheets.pdf");
    m_dialogs->answer = path;
    m_window->findChild<QAction*>(action)->trigger();

    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->shown.value(0).text));
    READ_PDF_OR_SKIP(path);
    QTEST(pdfPages(path), "pages");
    const QString text = pdfText(path, page);
    QVERIFY2(text.contains(heading), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Фамилия, имя ____")));
    QVERIFY(!text.contains(QStringLiteral("Ответ")));
    QTEST(binaryDigits(text), "inputDigits");
}

void TestTeacherWindow::answersAreAFileOfTheirOwn()
{
    const QString path = m_install->dir() + QStringLiteral("/answers.pdf");
    m_dialogs->answer = m_install->dir() + QStringLiteral("/answers");
    m_window->findChild<QAction*>(QStringLiteral("answersAction"))->trigger();
    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->shown.value(0).text));
    READ_PDF_OR_SKIP(path);
    QCOMPARE(pdfPages(path), 1);

    // The row of inputs 000 reads the first digit of every variant's key, V then K for the hard
    // level (one cell "0 1", read out as "01").
    const QString answers = pdfText(path);
    QVERIFY(answers.contains(QStringLiteral("Ответы к листам заданий")));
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
    // Under each level's keys, what a teacher should know: Medium 6 is NOT Z whatever X and Y,
    // Hard 2 always gives V = 1, Hard 7 has V = K with X unused. No variant 8 has a remark.
    for (const char* note : {"Вариант 6: V не зависит от X и Y", "Вариант 2: V всегда равно 1",
                             "Вариант 7: V не зависит от X; K не зависит от X; V равно K"})
        QVERIFY2(answers.contains(QString::fromUtf8(note)), qPrintable(answers));
    QVERIFY(!answers.contains(QStringLiteral("Вариант 8:")));
}

// The overview sheet the build drew opens at its own size from the tool bar; one that is not
// there is said so, with its path.
void TestTeacherWindow::showsTheCircuitsOverview()
{
    const QImage built(QStringLiteral(BRELION_OVERVIEW_PNG), "PNG");
    QVERIFY(!built.isNull());
    m_window->setOverviewPath(QStringLiteral(BRELION_OVERVIEW_PNG));
    auto* action = m_window->findChild<QAction*>(QStringLiteral("overviewAction"));
    QVERIFY(action);
    action->trigger();
    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->shown.value(0).text));
    auto* sheet = m_window->findChild<QDialog*>(QStringLiteral("overviewSheet"));
    QVERIFY(sheet);
    QVERIFY(sheet->isVisible());
    auto* picture = sheet->findChild<QLabel*>(QStringLiteral("overviewPicture"));
    QVERIFY(picture);
    QCOMPARE(picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
             built.convertToFormat(QImage::Format_RGB32));
    sheet->close();

    const QString missing = m_install->dir() + QStringLiteral("/no-overview.png");
    m_window->setOverviewPath(missing);
    action->trigger();
    QCOMPARE(m_boxes->shown.size(), 1);
    QVERIFY2(m_boxes->shown.first().text.contains(QDir::toNativeSeparators(missing)),
             qPrintable(m_boxes->shown.first().text));
}

void TestTeacherWindow::reportHeadersKeepTheirWordsWhole()
{
    // A pupil who typed a surname wider than the page squeezes every other column.
    appendLines(m_install->journalPath(),
                runLines(QString(150, QChar(u'Ж')), {"E1=5", "M2=4"}, QTime(9, 0)) +
                    runLines(QStringLiteral("Иванова"), {"H3=3"}, QTime(9, 5)));
    QVERIFY(openAndShow(*m_window, {m_install->journalPath()}));
    const QString path = m_install->dir() + QStringLiteral("/report.pdf");
    QVERIFY(m_window->exportPdf(path));

    READ_PDF_OR_SKIP(path);
    const QStringList words =
        pdfText(path).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const TableColumn& column : pupilTableColumns()) {
        for (const QString& word :
             column.title.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            QVERIFY2(words.contains(word), qPrintable(word));
    }
    QVERIFY(words.contains(QStringLiteral("Иванова")));
}

void TestTeacherWindow::longExportsTellTheirProgressAndCanBeStopped()
{
    const QString path = m_install->dir() + QStringLiteral("/sheets.pdf");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the teacher's earlier file");
    old.close();

    QList<int> done;
    QStringList missing;
    QString error;
    const auto stopAtFive = [&done](int pages, int total) {
        if (total != 24)
            return false;
        done << pages;
        return pages < 5;
    };
    QVERIFY(!writeWorksheetsPdf(path, m_install->dir(), {std::nullopt, 0, true}, missing, error,
                                stopAtFive));
    QCOMPARE(done, (QList<int>{0, 1, 2, 3, 4, 5}));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the teacher's earlier file"));
    old.close();

    // The report of a large class runs to several pages, each numbered, each told.
    writeLargeClass(m_install->journalPath(), 120);
    QVERIFY(openAndShow(*m_window, {m_install->journalPath()}));
    const QString report = m_install->dir() + QStringLiteral("/report.pdf");
    done.clear();
    int total = 0;
    QVERIFY(writeReportPdf(report, {m_install->journalPath(), QString()}, m_window->report(),
                           m_window->summary(), error, [&](int pages, int all) {
                               done << pages;
                               total = all;
                               return true;
                           }));
    QVERIFY2(total >= 3, qPrintable(QString::number(total)));
    READ_PDF_OR_SKIP(report);
    QCOMPARE(pdfPages(report), total);
    QCOMPARE(done.size(), total + 1);
    QCOMPARE(done.last(), total);
    QVERIFY(pdfText(report, total).contains(QStringLiteral("Страница %1 из %1").arg(total)));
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
    READ_PDF_OR_SKIP(path);
    QCOMPARE(pdfPages(path), 3);
    QCOMPARE(m_boxes->shown.size(), 1);
    const ShownBox& box = m_boxes->shown.first();
    QCOMPARE(box.icon, BoxIcon::Warning);
    QVERIFY(box.text.contains(picturePath(m_install->dir(), Level::Medium, 2)));
    QVERIFY(!box.text.contains(picturePath(m_install->dir(), Level::Medium, 1)));
    QVERIFY(box.text.contains(QStringLiteral("… и ещё 7"))); // 15 missing, 8 named
    QVERIFY(pdfText(path, 2).contains(QStringLiteral("Нет рисунка")));
    QVERIFY(!pdfText(path, 1).contains(QStringLiteral("Нет рисунка")));
}

// The sheets print a picture's double, drawn at twice the size, where the installation has one
// of that very picture: here every easy variant but 3, whose double is variant 4's.
void TestTeacherWindow::worksheetsPrintTheDoubles()
{
    const QDir built(QStringLiteral(BRELION_PICTURES_DIR));
    for (int variant = 1; variant <= 8; ++variant) {
        const QString plain = picturePath(m_install->dir(), Level::Easy, variant);
        QVERIFY(QFile::remove(plain));
        QVERIFY(QFile::copy(picturePath(built.path(), Level::Easy, variant), plain));
        const int doubled = variant == 3 ? 4 : variant;
        QVERIFY(
            QFile::copy(doubleDensityPicturePath(picturePath(built.path(), Level::Easy, doubled)),
                        doubleDensityPicturePath(plain)));
    }
    const QString path = m_install->dir() + QStringLiteral("/easy.pdf");
    WorksheetChoice choice;
    choice.level = Level::Easy;
    QVERIFY(m_window->exportWorksheets(path, choice));
    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->shown.value(0).text));
    READ_PDF_OR_SKIP(path);

    // pdfimages lists each image as "page num type width height ...".
    QMap<int, int> widths;
    for (const QString& line : runTool("pdfimages", {QStringLiteral("-list"), path}).split('\n')) {
        const QStringList fields =
            line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (fields.size() > 4 && fields.at(2) == QLatin1String("image"))
            ++widths[fields.at(3).toInt()];
    }
    QCOMPARE(widths.value(514), 7);
    QCOMPARE(widths.value(257), 1);
}

void TestTeacherWindow::followsTheJournalAsItGrows()
{
    QVERIFY(writeClassJournal(m_install->dir()));
    m_window->setPollInterval(200);
    QVERIFY(openAndShow(*m_window, {m_install->journalPath()}));
    QTest::mouseClick(m_pupils->viewport(), Qt::LeftButton, {},
                      m_pupils->visualRect(cellOf(m_pupils, 1, 0)).center());
    QCOMPARE(rowsOf(m_exercises), 3);

    // The next pupil signs in on another computer, and the first comes back.
    Pupil run(m_install->dir(), QTime(10, 30, 0));
    QVERIFY(run.signIn(QStringLiteral("Борисов")));
    QTRY_COMPARE(rowsOf(m_pupils), 3);
    QCOMPARE(tableText(m_pupils, 0, 0), QStringLiteral("Борисов"));

    Pupil again(m_install->dir(), QTime(10, 40, 0));
    QVERIFY(again.signIn(QStringLiteral("Примеров")));
    QVERIFY(again.start(Level::Hard, 2));
    QVERIFY(again.answer(3));
    QTRY_COMPARE(tableText(m_pupils, 2, kFirstLevelColumn + 2), QStringLiteral("3,00 (3)"));
    // The selected pupil stays selected, with the new exercise.
    QCOMPARE(tableText(m_pupils, m_pupils->currentIndex().row(), 0), QStringLiteral("Примеров"));
    QCOMPARE(rowsOf(m_exercises), 4);
    QCOMPARE(tableText(m_exercises, 3, 6), QStringLiteral("оценка 3"));

    // Without any notice, asking finds the change as well.
    QFile journal(m_install->journalPath());
    QVERIFY(journal.open(QIODevice::Append));
    journal.write(encodeJournalText(QStringLiteral("Оценка: 9 //10:50:00")) + "\r\n");
    journal.close();
    m_window->reloadIfChanged();
    QTRY_COMPARE(m_window->report().notes.size(), 1);
    QCOMPARE(m_window->report().notes[0].line, m_window->report().lineCount);
}

void TestTeacherWindow::waitsForAJournalThatDoesNotExistYet()
{
    m_window->setPollInterval(200);
    QVERIFY(openAndShow(*m_window, {m_install->journalPath()}));
    QCOMPARE(rowsOf(m_pupils), 0);
    const auto* status = m_window->findChild<QLabel*>(QStringLiteral("statusLabel"));
    QVERIFY(status->text().contains(QStringLiteral("Журнал ещё не создан")));

    Pupil run(m_install->dir(), QTime(8, 0, 0));
    QVERIFY(run.signIn(QStringLiteral("Первый")));
    QTRY_COMPARE(rowsOf(m_pupils), 1);
    QCOMPARE(tableText(m_pupils, 0, 0), QStringLiteral("Первый"));
    QVERIFY(m_boxes->shown.isEmpty());
}

void TestTeacherWindow::reportsFilesItCannotOpenOrWrite()
{
    QVERIFY(writeClassJournal(m_install->dir()));
    QVERIFY(openAndShow(*m_window, {m_install->journalPath()}));

    // A folder is no journal; the open one stays shown.
    m_dialogs->answer = m_install->dir();
    m_window->findChild<QAction*>(QStringLiteral("openAction"))->trigger();
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown[0].icon, BoxIcon::Error);
    QVERIFY(m_boxes->shown[0].text.contains(QDir::toNativeSeparators(m_install->dir())));
    QCOMPARE(m_window->journalPath(), m_install->journalPath());
    QCOMPARE(rowsOf(m_pupils), 2);

    const QString nowhere = m_install->dir() + QStringLiteral("/no such folder/table.csv");
    QVERIFY(!m_window->exportCsv(nowhere));
    QVERIFY(!m_window->exportPdf(m_install->dir() + QStringLiteral("/no such folder/r.pdf")));
    QCOMPARE(m_boxes->shown.size(), 3);
    QVERIFY(m_boxes->shown[1].text.contains(nowhere));
    QVERIFY(!QFileInfo::exists(nowhere));
}

void TestTeacherWindow::levelCellsTellLongGradeListsAsCounts_data()
{
    QTest::addColumn<QList<int>>("grades");
    QTest::addColumn<QString>("cell");

    QTest::newRow("none") << QList<int>{} << QString();
    QTest::newRow("one") << QList<int>{4} << QStringLiteral("4,00 (4)");
    QTest::newRow("four, in order")
        << QList<int>{2, 5, 3, 5} << QStringLiteral("3,75 (2, 5, 3, 5)");
    QTest::newRow("five, as counts")
        << QList<int>{2, 5, 3, 5, 4} << QStringLiteral("3,80 (5×2 4×1 3×1 2×1)");
    QTest::newRow("a grade never got is left out")
        << QList<int>(40, 5) + QList<int>(3, 2) << QStringLiteral("4,79 (5×40 2×3)");
}

void TestTeacherWindow::levelCellsTellLongGradeListsAsCounts()
{
    QFETCH(QList<int>, grades);
    QTEST(levelGradesText(grades), "cell");
}

void TestTeacherWindow::sortsEveryColumn_data()
{
    QTest::addColumn<int>("column");
    const QList<TableColumn> columns = pupilTableColumns();
    for (int c = 0; c < columns.size(); ++c)
        QTest::newRow(qPrintable(QString(columns[c].title).replace('\n', ' '))) << c;
}

void TestTeacherWindow::sortsEveryColumn()
{
    QFETCH(int, column);
    // 10 after 9, 2,50 after 10,00 read as text, Ё after Е; a level without grades counts lowest.
    appendLines(
        m_install->journalPath(),
        runLines(QStringLiteral("Яковлев"), QStringList(10, QStringLiteral("E1=5")), QTime(9, 0)) +
            runLines(QStringLiteral("Абрамова"), QStringList(9, QStringLiteral("M2=3")) << "E3=2",
                     QTime(9, 1)) +
            runLines(QStringLiteral("Ёлкин"), {"E4=4", "H1=x", "M5=-"}, QTime(9, 2)) +
            runLines(QStringLiteral("Жуков"), {"H2=-"}, QTime(9, 3)) +
            runLines(QStringLiteral("Жуков"), {"H3=5", "H1=2"}, QTime(9, 4)) +
            runLines(QStringLiteral("Елизаров"), {}, QTime(9, 5)));
    QVERIFY(openAndShow(*m_window, {m_install->journalPath()}));
    // A column put away is first brought back.
    if (m_pupils->isColumnHidden(column))
        m_window->findChild<QAction*>(QStringLiteral("column%1Action").arg(column))->trigger();
    clickHeader(m_pupils, column);
    if (m_pupils->horizontalHeader()->sortIndicatorOrder() != Qt::AscendingOrder)
        clickHeader(m_pupils, column);
    QCOMPARE(m_pupils->horizontalHeader()->sortIndicatorSection(), column);

    const QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    // A count, a mean before its grades ("4,50 (5, 4)"), or a surname.
    const auto value = [column](const QString& text) {
        return text.isEmpty() ? -1.0 : QLocale(QLocale::Russian).toDouble(text.section(' ', 0, 0));
    };
    QStringList order;
    for (int r = 0; r < rowsOf(m_pupils); ++r)
        order << tableText(m_pupils, r, 0);
    for (int r = 1; r < rowsOf(m_pupils); ++r) {
        const QString before = tableText(m_pupils, r - 1, column);
        const QString after = tableText(m_pupils, r, column);
        const bool ascending =
            column == 0 ? collator.compare(before, after) < 0 : value(before) <= value(after);
        QVERIFY2(ascending, qPrintable(order.join(QStringLiteral(", "))));
    }
    // Sorting moves whole rows: each surname still beside its own figures. The runs follow one
    // another, so no exercise's pupil is a guess.
    const int row = rowOf(m_pupils, QStringLiteral("Абрамова"));
    QCOMPARE(tableRow(m_pupils, row), (QStringList{"Абрамова", "1", "10", "10", "0", "0", "0", "1",
                                                   "2,00 (2)", "3,00 (3×9)", ""}));
}

void TestTeacherWindow::fitsASchoolScreen()
{
    // Under Wine the offscreen platform's font is wider than the Windows one; the table's columns
    // then need two pixels more than the screen. Left to the window's owner.
    if (onWindows())
        QSKIP("measured with Wine's font, which Windows does not have");
    // 30 pupils, some of whom went through a level many times.
    writeLargeClass(m_install->journalPath(), 28);
    appendLines(
        m_install->journalPath(),
        runLines(QStringLiteral("Константинопольская-Преображенская"),
                 QStringList(30, QStringLiteral("M2=4")) + QStringList(7, QStringLiteral("H2=3")),
                 QTime(10, 0)) +
            runLines(QStringLiteral("Ли"), QStringList(12, QStringLiteral("E1=2")) << "E1=5",
                     QTime(10, 30)));
    m_window->resize(1366, 768);
    QVERIFY(openAndShow(*m_window, {m_install->journalPath()}));
    QVERIFY(m_window->minimumSizeHint().width() <= 1366);
    QVERIFY(m_window->minimumSizeHint().height() <= 768);
    QCOMPARE(rowsOf(m_pupils), 30);

    // Every column in view, none of its header or cells cut.
    QCOMPARE(m_pupils->horizontalScrollBar()->maximum(), 0);
    QHeaderView* header = m_pupils->horizontalHeader();
    const QFontMetrics fm = m_pupils->fontMetrics();
    for (int c = 0; c < columnsOf(m_pupils); ++c) {
        if (m_pupils->isColumnHidden(c))
            continue;
        const QString title = m_pupils->model()->headerData(c, Qt::Horizontal).toString();
        // Where the style writes the header's text, with the sort mark beside it.
        QStyleOptionHeader option;
        option.rect = QRect(0, 0, header->sectionSize(c), header->height());
        option.state |= QStyle::State_Horizontal;
        option.sortIndicator = QStyleOptionHeader::SortDown;
        option.text = title;
        const QRect label =
            header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        QVERIFY2(label.width() >= header->fontMetrics().size(0, title).width(), qPrintable(title));
        QVERIFY2(label.height() >= header->fontMetrics().size(0, title).height(),
                 qPrintable(title));
        for (int r = 0; r < rowsOf(m_pupils); ++r) {
            QVERIFY2(m_pupils->columnWidth(c) > fm.horizontalAdvance(tableText(m_pupils, r, c)),
                     qPrintable(tableText(m_pupils, r, c)));
        }
    }
    const int row = rowOf(m_pupils, QStringLiteral("Константинопольская-Преображенская"));
    QCOMPARE(tableText(m_pupils, row, kFirstLevelColumn + 1), QStringLiteral("4,00 (4×30)"));
    QVERIFY(toolTipOf(m_pupils, row, kFirstLevelColumn + 1).contains(QStringLiteral("4, 4, 4")));

    // The chart beside the table and the pupil's exercises below both have room.
    const auto* chart = m_window->findChild<GradeChart*>(QStringLiteral("gradeChart"));
    const auto* tabs = m_window->findChild<QTabWidget*>(QStringLiteral("bottomTabs"));
    QVERIFY2(chart->width() >= 300, qPrintable(QString::number(chart->width())));
    QVERIFY(m_pupils->geometry().right() < chart->mapTo(m_window.get(), QPoint()).x());
    QVERIFY2(tabs->height() >= m_window->centralWidget()->height() / 3,
             qPrintable(QString::number(tabs->height())));
    clickRow(m_pupils, row);
    QCOMPARE(rowsOf(m_exercises), 37);
    QVERIFY(m_exercises->viewport()->height() >= 8 * m_exercises->rowHeight(0));

    // Columns the teacher does not need can be put away, and the table gives the room back.
    const int width = m_pupils->width();
    m_window->findChild<QAction*>(QStringLiteral("column1Action"))->trigger();
    m_window->findChild<QAction*>(QStringLiteral("column5Action"))->trigger();
    QVERIFY(m_pupils->isColumnHidden(1) && m_pupils->isColumnHidden(5));
    QVERIFY(m_pupils->width() < width);
    QVERIFY(reloadAndShow(*m_window));
    QVERIFY(m_pupils->isColumnHidden(1));
}

void TestTeacherWindow::keepsTheViewOnReload()
{
    writeLargeClass(m_install->journalPath(), 40);
    appendLines(m_install->journalPath(), {QStringLiteral("не строка тренажёра")});
    m_window->resize(1366, 768);
    QVERIFY(openAndShow(*m_window, {m_install->journalPath()}));
    auto* tabs = m_window->findChild<QTabWidget*>(QStringLiteral("bottomTabs"));

    // Most exercises first; the pupil Ученик34 chosen, scrolled to; the unread lines looked at.
    clickHeader(m_pupils, 2);
    if (m_pupils->horizontalHeader()->sortIndicatorOrder() != Qt::DescendingOrder)
        clickHeader(m_pupils, 2);
    clickRow(m_pupils, rowOf(m_pupils, QStringLiteral("Ученик34")));
    QCOMPARE(rowsOf(m_exercises), 7);
    QScrollBar* scroll = m_pupils->verticalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    scroll->setValue(scroll->maximum() / 2);
    const int scrolled = scroll->value();
    QTabBar* tabBar = tabs->tabBar();
    QTest::mouseClick(tabBar, Qt::LeftButton, {}, tabBar->tabRect(1).center());
    QCOMPARE(tabs->currentIndex(), 1);

    // Pupils go on: Ученик34 comes back, a new pupil signs in.
    appendLines(m_install->journalPath(),
                runLines(QStringLiteral("Ученик34"), {"H7=5"}, QTime(11, 0)) +
                    runLines(QStringLiteral("Ученик00"), {"E1=5"}, QTime(11, 1)));
    QVERIFY(reloadAndShow(*m_window));

    QCOMPARE(rowsOf(m_pupils), 41);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(scroll->value(), scrolled);
    QCOMPARE(m_pupils->horizontalHeader()->sortIndicatorSection(), 2);
    QCOMPARE(m_pupils->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(tableText(m_pupils, 0, 2), QStringLiteral("8"));
    const QModelIndexList selected = m_pupils->selectionModel()->selectedRows();
    QVERIFY(!selected.isEmpty());
    QCOMPARE(selected.first().row(), rowOf(m_pupils, QStringLiteral("Ученик34")));
    QCOMPARE(rowsOf(m_exercises), 8);
    QCOMPARE(tableText(m_exercises, 7, 6), QStringLiteral("оценка 5"));
}

void TestTeacherWindow::lessonsAndPeriodChooseTheRuns()
{
    const QString journal = m_install->journalPath();
    const QDateTime monday(QDate(2026, 12, 14), QTime(9, 0));
    const QDateTime tuesday(QDate(2026, 12, 15), QTime(11, 0));
    writeRecordedRun(journal, QStringLiteral("Иванова"), {"E1=5", "M2=4"}, monday);
    writeRecordedRun(journal, QStringLiteral("Петров"), {"E2=3"}, monday.addSecs(600));
    writeRecordedRun(journal, QStringLiteral("Иванова"), {"H3=2"}, tuesday);
    writeRecordedRun(journal, QStringLiteral("Сидоров"), {"M4=5"}, tuesday.addSecs(300));
    QVERIFY(openAndShow(*m_window, {journal}));
    QCOMPARE(tableColumn(m_pupils, 0), (QStringList{"Иванова", "Петров", "Сидоров"}));

    // The newest lesson first.
    auto* lessons = m_window->findChild<QComboBox*>(QStringLiteral("lessonBox"));
    QCOMPARE(lessons->count(), 3);
    QVERIFY2(lessons->itemText(1).startsWith(QStringLiteral("15.12.2026, урок 3 (11:00")),
             qPrintable(lessons->itemText(1)));
    QVERIFY2(lessons->itemText(2).startsWith(QStringLiteral("14.12.2026, урок 1 (9:00")),
             qPrintable(lessons->itemText(2)));
    lessons->setCurrentIndex(2);
    QCOMPARE(tableColumn(m_pupils, 0), (QStringList{"Иванова", "Петров"}));
    QCOMPARE(tableText(m_pupils, 0, 2), QStringLiteral("2"));
    const int bars = [&] {
        int sum = 0;
        for (const auto& level : m_window->findChild<GradeChart*>()->counts())
            for (int count : level)
                sum += count;
        return sum;
    }();
    QCOMPARE(bars, 3);

    // The report says which lesson it is about.
    const QString report = m_install->dir() + QStringLiteral("/report.pdf");
    QVERIFY(m_window->exportPdf(report));
    READ_PDF_OR_SKIP(report);
    QVERIFY(pdfText(report).contains(QStringLiteral("Урок: 14.12.2026, урок 1")));

    // The lesson under way stays chosen while pupils go on.
    lessons->setCurrentIndex(1);
    writeRecordedRun(journal, QStringLiteral("Петров"), {"E5=4"}, tuesday.addSecs(600));
    QVERIFY(reloadAndShow(*m_window));
    QVERIFY(lessons->currentText().startsWith(QStringLiteral("15.12.2026, урок 3 (11:00")));
    QCOMPARE(tableColumn(m_pupils, 0), (QStringList{"Иванова", "Петров", "Сидоров"}));
    QCOMPARE(tableText(m_pupils, 0, 2), QStringLiteral("1"));

    // A period instead: the days from Tuesday on.
    lessons->setCurrentIndex(0);
    m_window->findChild<QDateEdit*>(QStringLiteral("fromEdit"))->setDate(QDate(2026, 12, 15));
    m_window->findChild<QDateEdit*>(QStringLiteral("toEdit"))->setDate(QDate(2026, 12, 31));
    m_window->findChild<QCheckBox*>(QStringLiteral("periodBox"))->setChecked(true);
    QCOMPARE(m_window->shownRuns().size(), 3);
    QCOMPARE(tableColumn(m_pupils, 0), (QStringList{"Иванова", "Петров", "Сидоров"}));
    m_window->findChild<QDateEdit*>(QStringLiteral("toEdit"))->setDate(QDate(2026, 12, 14));
    QCOMPARE(rowsOf(m_pupils), 0);
}

void TestTeacherWindow::historyAndMissedRows()
{
    const QString journal = m_install->journalPath();
    const QDateTime monday(QDate(2026, 12, 14), QTime(9, 0));
    // Medium variant 3: cell n is row n+1; two of three got row 3 wrong, one row 6.
    writeRecordedRun(journal, QStringLiteral("Иванова"), {"M3=4:2", "E1=5"}, monday);
    writeRecordedRun(journal, QStringLiteral("Петров"), {"M3=3:2,5"}, monday.addSecs(300));
    writeRecordedRun(journal, QStringLiteral("Сидоров"), {"M3=5"}, monday.addSecs(600));
    writeRecordedRun(journal, QStringLiteral("Иванова"), {"H1=x", "H1=3:0,9,10"},
                     monday.addDays(7));
    QVERIFY(openAndShow(*m_window, {journal}));

    const auto* misses = m_window->findChild<QTableView*>(QStringLiteral("missesTable"));
    const int medium = [&] {
        for (int r = 0; r < rowsOf(misses); ++r) {
            if (tableText(misses, r, 0) == QStringLiteral("Средний"))
                return r;
        }
        return -1;
    }();
    QVERIFY(medium >= 0);
    QCOMPARE(tableRow(misses, medium),
             (QStringList{"Средний", "3", "3", "0", "0", "2", "0", "0", "1", "0", "0"}));
    QVERIFY(toolTipOf(misses, medium, 5).contains(QStringLiteral("010")));
    // The easy level has four rows; a hard sheet's row counts once for V and K both wrong.
    QCOMPARE(tableRow(misses, 0),
             (QStringList{"Легкий", "1", "1", "0", "0", "0", "0", "", "", "", ""}));
    QCOMPARE(tableRow(misses, 2),
             (QStringList{"Сложный", "1", "1", "1", "1", "1", "0", "0", "0", "0", "0"}));

    // Ivanova's history: a lesson a week.
    clickRow(m_pupils, rowOf(m_pupils, QStringLiteral("Иванова")));
    const auto* history = m_window->findChild<QTableView*>(QStringLiteral("historyTable"));
    QCOMPARE(rowsOf(history), 2);
    QCOMPARE(tableRow(history, 0),
             (QStringList{"14.12.2026", "9:00", "1", "2", "2", "", "5,00 (5)", "4,00 (4)", ""}));
    QCOMPARE(tableRow(history, 1),
             (QStringList{"21.12.2026", "9:00", "1", "2", "1", "", "", "", "3,00 (3)"}));
}

void TestTeacherWindow::severalJournalsAsOneClass()
{
    // Lab 1's journal is old: no run record, two pupils' lines mixed. Lab 2 records its runs.
    const QString first = m_install->dir() + QStringLiteral("/lab1/brelion.log");
    const QString second = m_install->dir() + QStringLiteral("/lab2/brelion.log");
    QVERIFY(QDir().mkpath(QFileInfo(first).absolutePath()));
    QVERIFY(QDir().mkpath(QFileInfo(second).absolutePath()));
    QStringList mixed = runLines(QStringLiteral("Андреев"), {}, QTime(9, 0)) +
                        runLines(QStringLiteral("Борисова"), {"E1=5", "E2=4"}, QTime(9, 1));
    appendLines(first, mixed);
    writeRecordedRun(second, QStringLiteral("Васильев"), {"M1=3"},
                     QDateTime(QDate(2026, 12, 14), QTime(9, 0)), QStringLiteral("lab2-pc3"));

    m_dialogs->answer = first + QLatin1Char('\n') + second;
    QSignalSpy shown(m_window.get(), &TeacherWindow::reloaded);
    m_window->findChild<QAction*>(QStringLiteral("openAction"))->trigger();
    QVERIFY(shown.wait(20000));
    QCOMPARE(m_window->journalPaths(), (QStringList{first, second}));
    // Andreev signed in and had done nothing when Borisova did: the exercises the journal gives
    // her could be his, and his zero is marked as well.
    QCOMPARE(tableColumn(m_pupils, 0), (QStringList{"Андреев ?", "Борисова ?", "Васильев"}));
    // The chart counts their grades too, and says so.
    QCOMPARE(m_window->findChild<GradeChart*>(QStringLiteral("gradeChart"))->note(),
             QStringLiteral("в том числе запуски, чей ученик под вопросом (?): 2"));
    QVERIFY(toolTipOf(m_pupils, 1, 0).contains(QStringLiteral("восстановлен по журналу")));
    QCOMPARE(tableText(m_pupils, 1, kGuessedColumn), QStringLiteral("2"));
    const auto* status = m_window->findChild<QLabel*>(QStringLiteral("statusLabel"));
    QVERIFY2(status->text().contains(QStringLiteral("журналов: 2")), qPrintable(status->text()));

    // Each exercise says where it stands: journal 2, line 5, on lab 2's computer; the guessed
    // ones are marked.
    clickRow(m_pupils, 2);
    QCOMPARE(tableText(m_exercises, 0, 8), QStringLiteral("lab2-pc3"));
    QCOMPARE(tableText(m_exercises, 0, 9), QStringLiteral("2: 5"));
    QCOMPARE(tableText(m_exercises, 0, 10), QString());
    clickRow(m_pupils, 1);
    QCOMPARE(rowsOf(m_exercises), 2);
    QVERIFY(tableText(m_exercises, 0, 10).startsWith(guessedMark()));
    QCOMPARE(tableText(m_exercises, 0, 9), QStringLiteral("1: 9"));

    // The report marks them too.
    const QString report = m_install->dir() + QStringLiteral("/report.pdf");
    QVERIFY(m_window->exportPdf(report));
    READ_PDF_OR_SKIP(report);
    const QString text = pdfText(report);
    QVERIFY(text.contains(QStringLiteral("Борисова ?")));
    // A long path may wrap in the heading, depending on the font the machine has, and the font
    // may draw "fl" or "fi" of a random folder name as one glyph, which comes back as a ligature.
    QString flat = runTool("pdftotext", {QStringLiteral("-raw"), report, QStringLiteral("-")})
                       .normalized(QString::NormalizationForm_KC);
    flat.remove(QRegularExpression(QStringLiteral("\\s")));
    QVERIFY2(flat.contains(first) && flat.contains(second), qPrintable(text));
}

void TestTeacherWindow::readsWithoutStoppingTheWindow()
{
    writeLargeClass(m_install->journalPath(), 40);
    QSignalSpy shown(m_window.get(), &TeacherWindow::reloaded);
    QVERIFY(m_window->openJournal(m_install->journalPath()));
    // Back at once, before anything is read: the reading goes on beside the window.
    QCOMPARE(rowsOf(m_pupils), 0);
    const auto* status = m_window->findChild<QLabel*>(QStringLiteral("statusLabel"));
    QCOMPARE(status->text(), QStringLiteral("Журнал читается…"));
    QVERIFY(shown.wait(20000));
    QCOMPARE(rowsOf(m_pupils), 40);
    QVERIFY(m_boxes->shown.isEmpty());
}

void TestTeacherWindow::saysWhatItCannotRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");

    QTest::newRow("a folder") << "folder"
                              << "это папка, а не файл журнала";
    QTest::newRow("a picture") << "picture"
                               << "не журнал тренажёра";
    QTest::newRow("sparse, 2 GiB") << "sparse"
                                   << "файл слишком велик для журнала";
}

void TestTeacherWindow::saysWhatItCannotRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    const QString path = m_install->dir() + QStringLiteral("/odd.log");
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("picture")) {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(path, "PNG"));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(2) << 30)); // a hole: takes no room on the disk
    }

    QSignalSpy shown(m_window.get(), &TeacherWindow::reloaded);
    const bool opened = m_window->openJournal(path);
    QCOMPARE(opened, kind != QLatin1String("folder"));
    if (opened)
        QVERIFY(shown.wait(20000));
    QCOMPARE(m_boxes->shown.size(), 1);
    QVERIFY2(m_boxes->shown[0].text.contains(said), qPrintable(m_boxes->shown[0].text));
    QVERIFY(m_boxes->shown[0].text.contains(QDir::toNativeSeparators(path)));
    QCOMPARE(rowsOf(m_pupils), 0);
}

QTEST_MAIN(TestTeacherWindow)
#include "tst_teacherwindow.moc"
