// The teacher's window over a school day: the bells that split it into lessons, the class list
// with its merges, who came to each lesson, and one surname on two computers at once.
#include "journal/windows1251.h"
#include "support/fakes.h"
#include "support/recordedrun.h"
#include "teacher/TeacherWindow.h"
#include "teacher/classlist.h"
#include "teacher/gradebook.h"
#include "teachertesting.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>

#include <memory>

namespace {

// The expected strings spell this date out as "21.12.2026", so a change here has to be repeated in
// them.
const QDate kDay(2026, 12, 21);

QDateTime at(int hour, int minute)
{
    return QDateTime(kDay, QTime(hour, minute));
}

// Searches the whole tree below parent and returns null when no descendant has both this object
// name and the type T. Where a dialog's presence is itself in question, the tests check the
// pointer before using it.
template <typename T> T* child(QObject* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}

// Clicks the real Save button, so the dialog's own checks run as they would for a teacher. The
// dialog may therefore still be open afterwards, as the refused bell schedule in
// bellsSplitTheDay() shows.
void save(QDialog* dialog)
{
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Save)->click();
}

} // namespace

// Qt Test runs each private slot as a test of its own, with init() before it and cleanup() after
// it. makeWindow() stands outside the slots section so that it is not taken for a test. The tests
// share the four runs init() writes, and each adds what it needs before opening the journal.
class TestTeacherDay final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bellsSplitTheDay();
    void classListWithItsMerges();
    void namesakesAreMarked();
    void marksForTheGradebook();
    void mistakesOfAPupilAndTheClass();
    void progressAcrossLessons();

private:
    std::unique_ptr<TeacherWindow> makeWindow();

    // Replaced by init(), so every test has an installation folder and a journal of its own.
    std::unique_ptr<TempInstall> m_install;
    // Outlives the single tests, which is why init() clears the list of shown boxes; the tests
    // count and index that list from zero.
    FakeMessageBoxes m_boxes;
    // Its answer stands for the path picked in a file dialog. init() does not reset it, so a test
    // sets it just before the click that asks for a path.
    FakeFileDialogs m_dialogs;
};

// The teacher's folder is emptied first because saved bells and class lists outlast the window
// that saved them. Left in place, one test's schedule would change how the next one divides the
// same runs into lessons.
void TestTeacherDay::init()
{
    useEmptyTeacherFolder();
    m_install = std::make_unique<TempInstall>();
    m_boxes.shown.clear();
    const QString journal = m_install->journalPath();
    // 8А in the first lesson, 8Б in the second, after the 10-minute break.
    writeRecordedRun(journal, QStringLiteral("Алексеева"), {"E1=5", "M2=4"}, at(8, 35), "pc1");
    // The surname lacks a letter on purpose: it is the slip for Макаров that the class list tests
    // merge. Without a merge it stays a pupil of its own, as progressAcrossLessons() expects.
    writeRecordedRun(journal, QStringLiteral("Макарв"), {"E2=3"}, at(8, 36), "pc2");
    // This run falls after the 9:25 bell and so belongs to lesson 2. It reuses pc1, where
    // Алексеева worked before, so the journal also holds two pupils in turn on one computer.
    writeRecordedRun(journal, QStringLiteral("Кузнецов"), {"E3=4"}, at(9, 27), "pc1");
    writeRecordedRun(journal, QStringLiteral("Вася"), {"E4=2"}, at(9, 28), "pc2");
}

// Runs after a failed test too, so a schedule or list saved halfway through does not stay behind
// when the program ends.
void TestTeacherDay::cleanup()
{
    useEmptyTeacherFolder();
}

// The caller owns the window. A second call within one test stands for a restart: the new window
// shares the fakes and the installation with the first, but knows the bells and the class list
// only from what was saved.
std::unique_ptr<TeacherWindow> TestTeacherDay::makeWindow()
{
    auto window = std::make_unique<TeacherWindow>(m_boxes, m_dialogs, m_install->dir());
    window->resize(1366, 768);
    window->show();
    return window;
}

// Reads the same four runs under three schedules: the default bells, one long lesson, and the
// default again. The lesson box has one entry for the whole journal plus one for each lesson with
// runs, so its count shows how the day was split.
void TestTeacherDay::bellsSplitTheDay()
{
    std::unique_ptr<TeacherWindow> window = makeWindow();
    QVERIFY(openAndShow(*window, {m_install->journalPath()}));
    auto* lessons = child<QComboBox>(window.get(), "lessonBox");
    QCOMPARE(lessons->count(), 3); // all, lesson 2, lesson 1
    // The time in the entry is that of the lesson's first run, 9:27, not of the bell at 9:25.
    QVERIFY2(lessons->itemText(1).startsWith(QStringLiteral("21.12.2026, урок 2 (9:27")),
             qPrintable(lessons->itemText(1)));

    // The action has to return while the dialog is still open. A dialog that ran its own event
    // loop here would keep the test from ever reaching the table.
    child<QAction>(window.get(), "bellsAction")->trigger();
    auto* dialog = child<QDialog>(window.get(), "bellScheduleDialog");
    QVERIFY(dialog && dialog->isVisible());
    auto* table = child<QTableWidget>(dialog, "bellTable");
    // Eight rows are the default schedule, one per lesson, so row 1 holds the bells of lesson 2.
    QCOMPARE(table->rowCount(), 8);
    QCOMPARE(tableRow(table, 1), (QStringList{"9:25", "10:10"}));

    // A first lesson that runs into the second is refused, and the dialog stays.
    table->item(0, 1)->setText(QStringLiteral("9:40"));
    save(dialog);
    QCOMPARE(m_boxes.shown.size(), 1);
    // The message names lesson 2 although the edited cell belongs to lesson 1: with lesson 1
    // ending at 9:40, it is lesson 2 that starts too early, at 9:25.
    QVERIFY2(m_boxes.shown[0].text.contains(QStringLiteral("урок 2: урок начинается раньше")),
             qPrintable(m_boxes.shown[0].text));
    QVERIFY(dialog->isVisible());

    // A school day of one long lesson: everything is one lesson, and stays so after a restart.
    table->setCurrentCell(7, 0);
    // Seven removals from eight rows leave one, which the next edits address as row 0.
    for (int i = 0; i < 7; ++i)
        child<QPushButton>(dialog, "removeLessonButton")->click();
    QCOMPARE(table->rowCount(), 1);
    table->item(0, 0)->setText(QStringLiteral("8:00"));
    table->item(0, 1)->setText(QStringLiteral("12:00"));
    save(dialog);
    // Still the one box from the refused schedule: a valid one is saved without a message.
    QCOMPARE(m_boxes.shown.size(), 1);
    // The open window divides its runs anew on saving, without opening the journal again. Runs
    // from 8:35 to 9:28 all lie between 8:00 and 12:00, which leaves "all" and a single lesson.
    QCOMPARE(lessons->count(), 2);
    QVERIFY(lessons->itemText(1).startsWith(QStringLiteral("21.12.2026, урок 1 (8:35–9:")));

    // The first window still exists, but this one can have the long lesson only from the saved
    // schedule. With the default bells it would count three entries.
    std::unique_ptr<TeacherWindow> again = makeWindow();
    QVERIFY(openAndShow(*again, {m_install->journalPath()}));
    QCOMPARE(child<QComboBox>(again.get(), "lessonBox")->count(), 2);

    // The default restored.
    child<QAction>(again.get(), "bellsAction")->trigger();
    auto* second = child<QDialog>(again.get(), "bellScheduleDialog");
    child<QPushButton>(second, "defaultBellsButton")->click();
    save(second);
    QCOMPARE(child<QComboBox>(again.get(), "lessonBox")->count(), 3);
}

// Follows a class list from import through merging a misspelt surname to the roll, then checks
// that a second window finds both the list and the merge, and that the roll keeps its selection
// when lessons are added.
void TestTeacherDay::classListWithItsMerges()
{
    // The list as Excel with Russian settings saves it: Windows-1251, ';', a header.
    const QString csv = m_install->dir() + QStringLiteral("/8-е классы.csv");
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(encodeWindows1251(QStringLiteral("Класс;Фамилия;Имя\r\n8А;Алексеева;Анна\r\n"
                                                "8А;Макаров;Иван\r\n8А;Семёнов;Пётр\r\n"
                                                "8Б;Кузнецов;Олег\r\n8Б;Лебедева;Яна\r\n")));
    file.close();

    std::unique_ptr<TeacherWindow> window = makeWindow();
    QVERIFY(openAndShow(*window, {m_install->journalPath()}));
    child<QAction>(window.get(), "classListAction")->trigger();
    auto* dialog = child<QDialog>(window.get(), "classListDialog");
    QVERIFY(dialog && dialog->isVisible());
    // Has to be set before the click, since the import asks for its file at once.
    m_dialogs.answer = csv;
    child<QPushButton>(dialog, "importButton")->click();
    auto* pupils = child<QTableWidget>(dialog, "pupilsTable");
    // The order is that of the file, class by class; sorted by surname, Кузнецов would come before
    // Макаров.
    QCOMPARE(tableColumn(pupils, 1),
             (QStringList{"Алексеева", "Макаров", "Семёнов", "Кузнецов", "Лебедева"}));

    // The journal's surnames that are not on the list, the nearest pupil offered first.
    child<QTabWidget>(dialog, "classListTabs")->setCurrentIndex(1);
    auto* surnames = child<QTableWidget>(dialog, "surnamesTable");
    // Of the journal's four surnames Алексеева and Кузнецов are on the list, so two are left,
    // sorted, with Макарв in row 1.
    QCOMPARE(tableColumn(surnames, 0), (QStringList{"Вася", "Макарв"}));
    QCOMPARE(tableText(surnames, 1, 1), QStringLiteral("нет в списке, похожие есть"));
    // The choice is a widget placed in the cell, not an item's text, so it has to be fetched with
    // cellWidget(). The pupils offered begin at entry 1.
    auto* merge = qobject_cast<QComboBox*>(surnames->cellWidget(1, 2));
    QVERIFY(merge);
    QCOMPARE(merge->itemText(1), QStringLiteral("Макаров Иван, 8А"));
    merge->setCurrentIndex(1);
    save(dialog);
    QVERIFY(m_boxes.shown.isEmpty());

    // Each lesson named with its class; who was absent, who is not on the list.
    auto* lessons = child<QComboBox>(window.get(), "lessonBox");
    // Кузнецов is the lesson's only pupil on the list and gives it the class 8Б. Вася, who is on
    // no list, does not prevent that.
    QVERIFY2(lessons->itemText(1).startsWith(QStringLiteral("21.12.2026, урок 2, 8Б")),
             qPrintable(lessons->itemText(1)));
    QVERIFY(lessons->itemText(2).startsWith(QStringLiteral("21.12.2026, урок 1, 8А")));
    const auto* roll = child<QTableView>(window.get(), "rollTable");
    const QStringList first = rowStartingWithText(roll, QStringLiteral("21.12.2026, урок 1"));
    // Two of the three pupils of 8А came: Алексеева, and Макаров through his merged slip. Without
    // the merge the count would be 1, with Макаров among the absent. The first cell is left out
    // here because it served to find the row.
    QCOMPARE(first.mid(1), (QStringList{"8А", "2", "Семёнов Пётр", "", ""}));
    const QStringList second = rowStartingWithText(roll, QStringLiteral("21.12.2026, урок 2"));
    // Вася is named in a column of his own and not counted in the 1, which is Кузнецов alone.
    QCOMPARE(second.mid(1), (QStringList{"8Б", "1", "Лебедева Яна", "Вася", ""}));
    // The pupil table counts Makarov once, under the list's name.
    QCOMPARE(tableColumn(child<QTableView>(window.get(), "pupilTable"), 0),
             (QStringList{"Алексеева", "Вася", "Кузнецов", "Макаров"}));

    // The next day's reading keeps the list and the merge.
    std::unique_ptr<TeacherWindow> again = makeWindow();
    QVERIFY(openAndShow(*again, {m_install->journalPath()}));
    const QStringList kept = rowStartingWithText(child<QTableView>(again.get(), "rollTable"),
                                                 QStringLiteral("21.12.2026, урок 1"));
    QCOMPARE(kept.mid(1), (QStringList{"8А", "2", "Семёнов Пётр", "", ""}));
    // The roll follows the lesson chosen.
    auto* box = child<QComboBox>(again.get(), "lessonBox");
    // Entry 1 is the newest lesson, so the roll shrinks from two rows to that of lesson 2.
    box->setCurrentIndex(1);
    const auto* shown = child<QTableView>(again.get(), "rollTable");
    QCOMPARE(rowsOf(shown), 1);
    QVERIFY(tableText(shown, 0, 0).startsWith(QStringLiteral("21.12.2026, урок 2")));

    // A reading with a new lesson on top keeps the lesson the teacher chose selected.
    box->setCurrentIndex(0);
    auto* rollView = child<QTableView>(again.get(), "rollTable");
    rollView->selectRow(rowStartingWith(rollView, QStringLiteral("21.12.2026, урок 1")));
    // A run at 11:20 opens lesson 4 at the top of the roll and moves lesson 1 from row 1 to row 2.
    // A selection kept by row number would end up on lesson 2.
    writeRecordedRun(m_install->journalPath(), QStringLiteral("Кузнецов"), {"E5=5"}, at(11, 20),
                     "pc1");
    QVERIFY(reloadAndShow(*again));
    QCOMPARE(rowsOf(rollView), 3);
    QVERIFY2(tableText(rollView, 0, 0).startsWith(QStringLiteral("21.12.2026, урок 4")),
             qPrintable(tableText(rollView, 0, 0)));
    const QModelIndexList selected = rollView->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QVERIFY(tableText(rollView, selected.first().row(), 0)
                .startsWith(QStringLiteral("21.12.2026, урок 1")));
}

// Two runs under one surname start in the same minute on pc3 and pc4, which one pupil cannot do.
// They share one row, marked with the number of pupils, and its tooltip names the computers.
void TestTeacherDay::namesakesAreMarked()
{
    const QString journal = m_install->journalPath();
    writeRecordedRun(journal, QStringLiteral("Иванов"), {"E1=5"}, at(10, 31), "pc3");
    writeRecordedRun(journal, QStringLiteral("Иванов"), {"E1=2"}, at(10, 31), "pc4");
    std::unique_ptr<TeacherWindow> window = makeWindow();
    QVERIFY(openAndShow(*window, {journal}));
    const auto* pupils = child<QTableView>(window.get(), "pupilTable");
    const QStringList surnames = tableColumn(pupils, 0);
    // indexOf() gives -1 when the mark is missing; the check that follows then prints the surnames
    // found instead of reading a row that is not there.
    const int row = static_cast<int>(surnames.indexOf(QStringLiteral("Иванов ×2")));
    QVERIFY2(row >= 0, qPrintable(surnames.join(QLatin1Char('|'))));
    QVERIFY(toolTipOf(pupils, row, 0).contains(QStringLiteral("(pc3, pc4)")));
    // The pupils who worked one after another on one computer are not.
    QVERIFY(surnames.contains(QStringLiteral("Алексеева")));
}

// Writes the class list straight to the file the window reads, then follows the marks into the
// dialog, the CSV file for 8А and the printed page for 8Б.
void TestTeacherDay::marksForTheGradebook()
{
    // The teacher's list made earlier, with Makarov's slip merged.
    ClassList list;
    list.pupils = {{"8А", "Алексеева", "Анна"},
                   {"8А", "Макаров", "Иван"},
                   {"8А", "Семёнов", "Пётр"},
                   {"8Б", "Кузнецов", "Олег"}};
    // The merge holds a copy of the pupil, so the pupils have to be filled in before it is made.
    list.merges = {{QStringLiteral("Макарв"), list.pupils[1]}};
    QString error;
    // Saved before any window is made, so that the window finds the list however early it reads
    // it.
    QVERIFY(saveClassList(teacherClassListPath(), list, error));
    std::unique_ptr<TeacherWindow> window = makeWindow();
    QVERIFY(openAndShow(*window, {m_install->journalPath()}));

    child<QAction>(window.get(), "gradebookAction")->trigger();
    auto* dialog = child<QDialog>(window.get(), "gradebookDialog");
    QVERIFY(dialog && dialog->isVisible());
    auto* rule = child<QComboBox>(dialog, "ruleBox");
    // The rule is looked up by its text, so the order of the entries does not matter.
    rule->setCurrentIndex(rule->findText(markRuleText(MarkRule::Best)));
    const auto* table = child<QTableWidget>(dialog, "gradebookTable");
    // Алексеева has a 5 and a 4 in this lesson, and the best-mark rule keeps the 5.
    QCOMPARE(tableRow(table, 0), (QStringList{"Алексеева Анна", "5"}));
    // Семёнов is on the list but has no run that day, which the gradebook writes as "н".
    QCOMPARE(tableRow(table, 2), (QStringList{"Семёнов Пётр", "н"}));

    const QString csv = m_install->dir() + QStringLiteral("/оценки.csv");
    m_dialogs.answer = csv;
    child<QPushButton>(dialog, "saveCsvButton")->click();
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The 3 beside Макаров Иван was earned under the misspelt surname. The empty string at the end
    // is what follows the last CR LF, so a file without that line end would fail here.
    QCOMPARE(QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n")),
             (QStringList{"\uFEFF\"Класс 8А; оценка: лучшая оценка за урок\"",
                          "\"№\";\"Ученик\";\"21.12.2026\"", "\"1\";\"Алексеева Анна\";\"5\"",
                          "\"2\";\"Макаров Иван\";\"3\"", "\"3\";\"Семёнов Пётр\";\"н\"", ""}));

    // 8Б's page, printed.
    child<QComboBox>(dialog, "classBox")->setCurrentIndex(1);
    const QString pdf = m_install->dir() + QStringLiteral("/оценки.pdf");
    m_dialogs.answer = pdf;
    child<QPushButton>(dialog, "savePdfButton")->click();
    QVERIFY(m_boxes.shown.isEmpty());
    // May end the test where a PDF cannot be read back, so the check for message boxes comes
    // before it.
    READ_PDF_OR_SKIP(pdf);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Оценки за уроки: класс 8Б")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("лучшая оценка за урок")));
    // The gaps between columns come back from the PDF as varying white space, hence the pattern.
    // Кузнецов is the first pupil of his class and has one grade, 4.
    QVERIFY(QRegularExpression(QStringLiteral("1\\s+Кузнецов Олег\\s+4")).match(text).hasMatch());
}

// In "M3=3:2,5" the 3 after "=" is the grade, and the numbers after the colon are the wrong cells
// counted from 0, so 2 and 5 are rows 3 and 6. The test looks at one pupil's sheet and then at the
// class table made from the same runs.
void TestTeacherDay::mistakesOfAPupilAndTheClass()
{
    // Medium variant 3: Orlova wrong in rows 3 and 6, then again in row 3 only; Petrov in row 3.
    const QString journal = m_install->journalPath();
    writeRecordedRun(journal, QStringLiteral("Орлова"), {"M3=3:2,5", "M3=4:2"}, at(10, 31), "pc5");
    writeRecordedRun(journal, QStringLiteral("Петров"), {"M3=4:2"}, at(10, 32), "pc6");
    std::unique_ptr<TeacherWindow> window = makeWindow();
    QVERIFY(openAndShow(*window, {journal}));
    child<QAction>(window.get(), "mistakesAction")->trigger();
    auto* dialog = child<QDialog>(window.get(), "mistakesDialog");
    QVERIFY(dialog && dialog->isVisible());

    auto* pupil = child<QComboBox>(dialog, "pupilBox");
    pupil->setCurrentIndex(pupil->findText(QStringLiteral("Орлова")));
    auto* exercise = child<QComboBox>(dialog, "exerciseBox");
    // One entry for each of Орлова's two checks. The first, with two mistakes, is the one whose
    // sheet is examined and saved.
    QCOMPARE(exercise->count(), 2);
    exercise->setCurrentIndex(0);
    const QString sheet = child<QTextBrowser>(dialog, "sheetView")->toPlainText();
    QVERIFY2(sheet.contains(QStringLiteral("Орлова, 21.12.2026 10:3")), qPrintable(sheet));
    QCOMPARE(sheet.count(QStringLiteral("×")), 3); // two cells and the legend
    QVERIFY(sheet.contains(QStringLiteral("Ошибок: 2")));

    const QString pdf = m_install->dir() + QStringLiteral("/ошибки.pdf");
    m_dialogs.answer = pdf;
    child<QPushButton>(dialog, "savePdfButton")->click();
    QVERIFY(m_boxes.shown.isEmpty());

    // The class: pupils, not checks; with first attempts only, the same here for row 3.
    const auto* misses = child<QTableWidget>(dialog, "classMissesTable");
    // The column gives the inputs of the missed row: row 3 is index 2, binary 010, and row 6 is
    // index 5, binary 101. The row more pupils missed stands first.
    QCOMPARE(tableColumn(misses, 3), (QStringList{"010", "101"}));
    // Both pupils did the variant and both missed this row. Орлова missed it in two attempts yet
    // counts once; counted by checks, the figure would be 3.
    QCOMPARE(tableRow(misses, 0), (QStringList{"Средний", "3", "2", "010", "2", ""}));
    QCOMPARE(tableRow(misses, 1), (QStringList{"Средний", "3", "2", "101", "1", ""}));
    READ_PDF_OR_SKIP(pdf);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Работа над ошибками")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Уровень: средний, вариант 3. Оценка: 3. Ошибок: 2.")));
}

// Adds one run a week later, so the table has three lessons, two on the 21st and one on the 28th,
// and one pupil whose results can show a trend.
void TestTeacherDay::progressAcrossLessons()
{
    // Alekseeva again a week later, better.
    writeRecordedRun(m_install->journalPath(), QStringLiteral("Алексеева"), {"H1=5"},
                     at(8, 40).addDays(7), "pc1");
    std::unique_ptr<TeacherWindow> window = makeWindow();
    QVERIFY(openAndShow(*window, {m_install->journalPath()}));
    child<QAction>(window.get(), "progressAction")->trigger();
    auto* dialog = child<QDialog>(window.get(), "progressDialog");
    QVERIFY(dialog && dialog->isVisible());
    const auto* table = child<QTableWidget>(dialog, "progressTable");
    // Pupils by surname without a list; a column per lesson, the levels, the trend.
    QCOMPARE(tableColumn(table, 0), (QStringList{"Алексеева", "Вася", "Кузнецов", "Макарв"}));
    // The mean of 5 and 4 is 4,50. The lesson Алексеева missed stays empty and does not count as
    // zero, so the trend compares 4,50 with 5,00.
    QCOMPARE(tableRow(table, 0),
             (QStringList{"Алексеева", "4,50", "", "5,00", "сдан", "сдан", "сдан", "растёт"}));
    // A grade of 2 does not pass a level, and one lesson alone gives no trend.
    QCOMPARE(tableRow(table, 1),
             (QStringList{"Вася", "", "2,00", "", "не сдан", "не сдан", "не сдан", ""}));
    // Only Алексеева has a grade at the hard level. The others never tried it and are listed as
    // not having passed.
    const QString notPassed = child<QLabel>(dialog, "notPassedLabel")->text();
    QVERIFY2(notPassed.contains(QStringLiteral("Не сдали уровень «Сложный» (оценка 3 или выше): "
                                               "Вася, Кузнецов, Макарв")),
             qPrintable(notPassed));

    child<QComboBox>(dialog, "progressPupilBox")->setCurrentIndex(1);
    // The chart is painted, so its figures are read from the description it gives to screen
    // readers. Looking it up as a plain QWidget avoids needing its own class here.
    const QString said =
        dialog->findChild<QWidget*>(QStringLiteral("progressChart"))->accessibleDescription();
    QVERIFY2(said.startsWith(QStringLiteral("21.12.2026, урок 1 (8:35–")), qPrintable(said));
    // The class mean is taken over grades, not over pupils: 5, 4 and 3 give 4,00, while averaging
    // Алексеева's 4,50 with Макарв's 3,00 would give 3,75.
    QVERIFY2(said.contains(QStringLiteral("класс 4,00, Алексеева 4,50")), qPrintable(said));
}

// The class has Q_OBJECT inside a .cpp file, so moc's output has to be included after it or the
// program would not link.
QTEST_MAIN(TestTeacherDay)
#include "tst_teacherday.moc"
