#include "exercise/sheet.h"
#include "journal/answerkeys.h"
#include "support/fakes.h"

#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(Level)

namespace {

const QString kFive = QStringLiteral("Отлично");
const QString kFour = QStringLiteral("Хорошо");
const QString kThree = QStringLiteral("Удовлетворительно");
const QString kTwo = QStringLiteral("Неудовлетворительно");

// Answers cell i with digits[i], in cell order.
void answerAll(ExerciseSheet& sheet, const QString& digits)
{
    for (int i = 0; i < digits.size(); ++i)
        sheet.SetAnswer(i, digits.mid(i, 1));
}

QString textsOf(const ExerciseSheet& sheet)
{
    QString texts;
    for (int i = 0; i < sheet.count(); ++i)
        texts += sheet.cell(i).text;
    return texts;
}

// One character per cell: 'x' for a red cell, '.' otherwise.
QString marksOf(const ExerciseSheet& sheet)
{
    QString marks;
    for (int i = 0; i < sheet.count(); ++i)
        marks += QLatin1Char(sheet.cell(i).marked ? 'x' : '.');
    return marks;
}

QString openOf(const ExerciseSheet& sheet)
{
    QString open;
    for (int i = 0; i < sheet.count(); ++i)
        open += QLatin1Char(sheet.cell(i).open ? 'o' : '.');
    return open;
}

// Everything the sheet tells its window, the boxes it shows and the journal lines it writes, in
// one sequence, each with the sheet's state at that moment where the order matters.
class Trace final : public JournalWriter
{
public:
    explicit Trace(ExerciseSheet& sheet) : m_sheet(sheet)
    {
        QObject::connect(&sheet, &ExerciseSheet::cellClosed,
                         [this](int i) { events << QStringLiteral("closed %1").arg(i); });
        QObject::connect(&sheet, &ExerciseSheet::cellTextChanged, [this](int i, const QString& t) {
            events << QStringLiteral("text %1 %2").arg(i).arg(t);
        });
        QObject::connect(&sheet, &ExerciseSheet::cellMarked,
                         [this](int i) { events << QStringLiteral("marked %1").arg(i); });
        QObject::connect(&sheet, &ExerciseSheet::checkEnabledChanged, [this](bool on) {
            events << (on ? QStringLiteral("check on") : QStringLiteral("check off"));
        });
        QObject::connect(&sheet, &ExerciseSheet::finishEnabledChanged, [this](bool on) {
            events << (on ? QStringLiteral("finish on") : QStringLiteral("finish off"));
        });
        boxes.onShow = [this](const ShownBox& box) {
            events << QStringLiteral("box %1 / %2; %3").arg(box.text, box.caption, state());
        };
    }

    void ToLog(const QString& message) override
    {
        events << QStringLiteral("log %1; %2").arg(message, state());
    }

    QString state() const
    {
        return QStringLiteral("marks %1 check %2 finish %3 graded %4")
            .arg(marksOf(m_sheet))
            .arg(int(m_sheet.checkEnabled()))
            .arg(int(m_sheet.finishEnabled()))
            .arg(int(m_sheet.isGraded()));
    }

    FakeMessageBoxes boxes;
    QStringList events;

private:
    ExerciseSheet& m_sheet;
};

// Sheets answered and checked as a pupil would, with what the check must find.
void addWorkedCases()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("grade");
    QTest::addColumn<QString>("word");

    QTest::newRow("Easy 1 all right") << Level::Easy << 1 << "1110"
                                      << "...." << 4 << 5 << kFive;
    QTest::newRow("Easy 4 all 1") << Level::Easy << 4 << "1111"
                                  << "xx.x" << 1 << 2 << kTwo;
    QTest::newRow("Easy 6 one wrong") << Level::Easy << 6 << "1100"
                                      << ".x.." << 3 << 4 << kFour;
    QTest::newRow("Medium 1 all 0") << Level::Medium << 1 << "00000000"
                                    << "....xxx." << 5 << 3 << kThree;
    QTest::newRow("Medium 8 one wrong") << Level::Medium << 8 << "00101011"
                                        << "x......." << 7 << 4 << kFour;
    QTest::newRow("Medium 3 four wrong") << Level::Medium << 3 << "10100100"
                                         << "xxxx...." << 4 << 3 << kThree;
    QTest::newRow("Hard 2 all 1") << Level::Hard << 2 << "1111111111111111"
                                  << ".........x.x.xxx" << 11 << 3 << kThree;
    QTest::newRow("Hard 1 one wrong K") << Level::Hard << 1 << "0000110010101010"
                                        << "............x..." << 15 << 5 << kFive;
    QTest::newRow("Hard 4 one wrong V") << Level::Hard << 4 << "0011000101000100"
                                        << ".......x........" << 15 << 5 << kFive;
    QTest::newRow("Hard 7 two wrong") << Level::Hard << 7 << "0000100000001000"
                                      << "x.......x......." << 14 << 4 << kFour;
    QTest::newRow("Hard 3 all wrong") << Level::Hard << 3 << "0000110000100010"
                                      << "xxxxxxxxxxxxxxxx" << 0 << 2 << kTwo;
    // Without a key nothing is compared, so nothing is marked, however right the digits are.
    QTest::newRow("Easy no key 0") << Level::Easy << 0 << "1110"
                                   << "...." << 0 << 2 << kTwo;
    QTest::newRow("Medium no key -1") << Level::Medium << -1 << "00001110"
                                      << "........" << 0 << 2 << kTwo;
    QTest::newRow("Hard no key 9") << Level::Hard << 9 << "1111111110101000"
                                   << "................" << 0 << 2 << kTwo;
}

} // namespace

class TestSheet final : public QObject
{
    Q_OBJECT

private slots:
    void newSheet_data();
    void newSheet();
    void answerClosesOnlyItsCell();
    void rejectedAnswerChangesNothing_data();
    void rejectedAnswerChangesNothing();
    void checkEnabledOnLastAnswer_data();
    void checkEnabledOnLastAnswer();
    void checkAnswers_data();
    void checkAnswers();
    void runCheck_data();
    void runCheck();
    void orderOfTheCheck();
    void checkRunsOnlyWhenEnabled_data();
    void checkRunsOnlyWhenEnabled();
    void secondCheckWhileBoxOpen();
    void journalFailure_data();
    void journalFailure();
    void gradedSheetNeverChanges_data();
    void gradedSheetNeverChanges();
    void doneOnlyWhenGraded_data();
    void doneOnlyWhenGraded();
    void nothingLeaksIntoNextSheet_data();
    void nothingLeaksIntoNextSheet();
};

void TestSheet::newSheet_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<int>("cells");

    QTest::newRow("Easy") << Level::Easy << 4;
    QTest::newRow("Medium") << Level::Medium << 8;
    QTest::newRow("Hard") << Level::Hard << 16;
}

void TestSheet::newSheet()
{
    QFETCH(Level, level);
    QFETCH(int, cells);

    const ExerciseSheet sheet(level, 1);
    QCOMPARE(sheet.level(), level);
    QCOMPARE(sheet.count(), cells);
    QCOMPARE(textsOf(sheet), QString(cells, QLatin1Char('-')));
    QCOMPARE(openOf(sheet), QString(cells, QLatin1Char('o')));
    QCOMPARE(marksOf(sheet), QString(cells, QLatin1Char('.')));
    QVERIFY(!sheet.checkEnabled());
    QVERIFY(!sheet.finishEnabled());
    QVERIFY(!sheet.IsComplete());
    QVERIFY(!sheet.isGraded());
}

void TestSheet::answerClosesOnlyItsCell()
{
    ExerciseSheet sheet(Level::Easy, 1);
    Trace trace(sheet);

    // "0" in row 3: the pair closes before its cell shows the digit.
    sheet.SetAnswer(2, QStringLiteral("0"));
    QCOMPARE(trace.events, QStringList({"closed 2", "text 2 0"}));
    QCOMPARE(textsOf(sheet), QStringLiteral("--0-"));
    QCOMPARE(openOf(sheet), QStringLiteral("oo.o"));

    trace.events.clear();
    sheet.SetAnswer(2, QStringLiteral("1"));
    sheet.SetAnswer(2, QStringLiteral("0"));
    QCOMPARE(trace.events, QStringList());
    QCOMPARE(textsOf(sheet), QStringLiteral("--0-"));
}

void TestSheet::rejectedAnswerChangesNothing_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("digit");

    QTest::newRow("index -1") << -1 << "1";
    QTest::newRow("index past the last cell") << 8 << "0";
    QTest::newRow("empty") << 0 << "";
    QTest::newRow("dash") << 0 << "-";
    QTest::newRow("other digit") << 0 << "2";
    QTest::newRow("two digits") << 0 << "10";
    QTest::newRow("digit and blank") << 0 << "1 ";
}

void TestSheet::rejectedAnswerChangesNothing()
{
    QFETCH(int, index);
    QFETCH(QString, digit);

    ExerciseSheet sheet(Level::Medium, 1);
    Trace trace(sheet);
    sheet.SetAnswer(index, digit);
    QCOMPARE(trace.events, QStringList());
    QCOMPARE(textsOf(sheet), QStringLiteral("--------"));
    QCOMPARE(openOf(sheet), QStringLiteral("oooooooo"));
}

void TestSheet::checkEnabledOnLastAnswer_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<QList<int>>("order");

    QTest::newRow("Easy top down") << Level::Easy << QList<int>{0, 1, 2, 3};
    QTest::newRow("Easy bottom up") << Level::Easy << QList<int>{3, 2, 1, 0};
    QTest::newRow("Medium first cell last") << Level::Medium << QList<int>{1, 2, 3, 4, 5, 6, 7, 0};
    QTest::newRow("Medium scattered") << Level::Medium << QList<int>{5, 0, 7, 2, 6, 1, 3, 4};
    QTest::newRow("Hard K column first")
        << Level::Hard << QList<int>{8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("Hard row by row")
        << Level::Hard << QList<int>{0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
}

void TestSheet::checkEnabledOnLastAnswer()
{
    QFETCH(Level, level);
    QFETCH(QList<int>, order);

    ExerciseSheet sheet(level, 1);
    Trace trace(sheet);
    for (int step = 0; step < order.size(); ++step) {
        const int cell = order.at(step);
        trace.events.clear();
        sheet.SetAnswer(cell, step % 2 ? QStringLiteral("1") : QStringLiteral("0"));
        const bool last = step == order.size() - 1;
        QStringList expected{QStringLiteral("closed %1").arg(cell),
                             QStringLiteral("text %1 %2").arg(cell).arg(step % 2)};
        if (last)
            expected << QStringLiteral("check on");
        QCOMPARE(trace.events, expected);
        QCOMPARE(sheet.IsComplete(), last);
        QCOMPARE(sheet.checkEnabled(), last);
    }

    // Later presses and completion checks take no further effect; completing is not grading.
    trace.events.clear();
    sheet.CheckDone();
    for (int cell = 0; cell < sheet.count(); ++cell)
        sheet.SetAnswer(cell, QStringLiteral("1"));
    QCOMPARE(trace.events, QStringList());
    QVERIFY(sheet.checkEnabled());
    QVERIFY(!sheet.finishEnabled());
    QVERIFY(!sheet.isGraded());
}

void TestSheet::checkAnswers_data()
{
    addWorkedCases();
}

void TestSheet::checkAnswers()
{
    QFETCH(Level, level);
    QFETCH(int, variant);
    QFETCH(QString, answers);
    QFETCH(QString, marks);
    QFETCH(int, correct);
    QFETCH(int, grade);

    QCOMPARE(answers.size(), cellCount(level));
    ExerciseSheet sheet(level, variant);
    answerAll(sheet, answers);
    const CheckResult result = sheet.CheckAnswers();
    QCOMPARE(result.correct, correct);
    QCOMPARE(result.grade, grade);
    QCOMPARE(marksOf(sheet), marks);
    // The wrong digits stay as the pupil wrote them; the expected ones are never shown.
    QCOMPARE(textsOf(sheet), answers);
}

void TestSheet::runCheck_data()
{
    addWorkedCases();
}

void TestSheet::runCheck()
{
    QFETCH(Level, level);
    QFETCH(int, variant);
    QFETCH(QString, answers);
    QFETCH(QString, marks);
    QFETCH(int, grade);
    QFETCH(QString, word);

    ExerciseSheet sheet(level, variant);
    answerAll(sheet, answers);
    FakeMessageBoxes boxes;
    RecordingJournal journal;
    sheet.RunCheck(boxes, journal);

    QCOMPARE(marksOf(sheet), marks);
    QCOMPARE(textsOf(sheet), answers);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.at(0).text, QStringLiteral("Оценка - %1").arg(grade));
    QCOMPARE(boxes.shown.at(0).caption, word);
    QCOMPARE(boxes.shown.at(0).icon, BoxIcon::None);
    QCOMPARE(journal.lines,
             QStringList({QStringLiteral("Оценка: %1").arg(grade), "-=-=-=-=-=-=-=-=-=-=-=-=-=-"}));
    QVERIFY(sheet.isGraded());
    QVERIFY(sheet.finishEnabled());
    QVERIFY(!sheet.checkEnabled());
}

void TestSheet::orderOfTheCheck()
{
    ExerciseSheet sheet(Level::Medium, 1);
    answerAll(sheet, QStringLiteral("00000000"));
    Trace trace(sheet);
    sheet.RunCheck(trace.boxes, trace);

    // Every mark first; then the grade and the separator reach the journal before the box is
    // shown, so a run that ends while the box is open keeps its grade; the buttons switch after
    // the box closes, finish first.
    QCOMPARE(trace.events,
             QStringList({
                 "marked 4",
                 "marked 5",
                 "marked 6",
                 "log Оценка: 3; marks ....xxx. check 1 finish 0 graded 0",
                 "log -=-=-=-=-=-=-=-=-=-=-=-=-=-; marks ....xxx. check 1 finish 0 graded 0",
                 "box Оценка - 3 / Удовлетворительно; marks ....xxx. check 1 finish 0 graded 1",
                 "finish on",
                 "check off",
             }));
}

void TestSheet::checkRunsOnlyWhenEnabled_data()
{
    QTest::addColumn<QString>("answers");

    QTest::newRow("unanswered") << "";
    QTest::newRow("one cell open") << "1110";
}

void TestSheet::checkRunsOnlyWhenEnabled()
{
    QFETCH(QString, answers);

    ExerciseSheet sheet(Level::Hard, 1);
    answerAll(sheet, answers);
    FakeMessageBoxes boxes;
    RecordingJournal journal;
    sheet.RunCheck(boxes, journal);
    QCOMPARE(boxes.shown.size(), 0);
    QCOMPARE(journal.calls, 0);
    QCOMPARE(marksOf(sheet), QString(16, QLatin1Char('.')));
    QVERIFY(!sheet.isGraded());
    QVERIFY(!sheet.finishEnabled());
}

void TestSheet::secondCheckWhileBoxOpen()
{
    ExerciseSheet sheet(Level::Easy, 4);
    answerAll(sheet, QStringLiteral("1111"));
    FakeMessageBoxes boxes;
    RecordingJournal journal;
    // "&Проверка" is still enabled while the grade box is open; a press that reaches the sheet
    // then must not grade it a second time.
    boxes.onShow = [&](const ShownBox&) {
        if (boxes.shown.size() < 3)
            sheet.RunCheck(boxes, journal);
    };
    sheet.RunCheck(boxes, journal);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(journal.lines, QStringList({"Оценка: 2", "-=-=-=-=-=-=-=-=-=-=-=-=-=-"}));
    QVERIFY(sheet.isGraded());
}

void TestSheet::journalFailure_data()
{
    QTest::addColumn<int>("failAt");
    QTest::addColumn<QStringList>("written");

    QTest::newRow("grade line") << 0 << QStringList();
    QTest::newRow("separator") << 1 << QStringList{"Оценка: 4"};
}

void TestSheet::journalFailure()
{
    QFETCH(int, failAt);
    QFETCH(QStringList, written);

    ExerciseSheet sheet(Level::Medium, 8);
    answerAll(sheet, QStringLiteral("00101011"));
    FakeMessageBoxes boxes;
    RecordingJournal journal;
    journal.failAt = failAt;
    sheet.RunCheck(boxes, journal);

    QCOMPARE(journal.lines, written);
    QCOMPARE(journal.calls, failAt + 1);
    // The default error box first, then the grade box: the grade is shown whatever the journal.
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(boxes.shown.at(0).text, QStringLiteral("Permission denied"));
    QCOMPARE(boxes.shown.at(0).caption, kApplicationTitle);
    QCOMPARE(boxes.shown.at(0).icon, BoxIcon::Error);
    QCOMPARE(boxes.shown.at(1).text, QStringLiteral("Оценка - 4"));
    QCOMPARE(marksOf(sheet), QStringLiteral("x......."));
    QVERIFY(sheet.isGraded());
    QVERIFY(sheet.finishEnabled());
    QVERIFY(!sheet.checkEnabled());

    // Nothing retries: a later check, even with the journal mended, writes nothing.
    journal.failAt = -1;
    sheet.RunCheck(boxes, journal);
    QCOMPARE(journal.lines, written);
    QCOMPARE(boxes.shown.size(), 2);
}

void TestSheet::gradedSheetNeverChanges_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("answers");

    QTest::newRow("Easy") << Level::Easy << 1 << "1110";
    QTest::newRow("Medium") << Level::Medium << 1 << "00000000";
    QTest::newRow("Hard") << Level::Hard << 2 << "1111111111111111";
}

void TestSheet::gradedSheetNeverChanges()
{
    QFETCH(Level, level);
    QFETCH(int, variant);
    QFETCH(QString, answers);

    ExerciseSheet sheet(level, variant);
    answerAll(sheet, answers);
    FakeMessageBoxes boxes;
    RecordingJournal journal;
    sheet.RunCheck(boxes, journal);
    const QString marks = marksOf(sheet);

    Trace trace(sheet);
    for (int cell = 0; cell < sheet.count(); ++cell) {
        sheet.SetAnswer(cell, QStringLiteral("1"));
        sheet.SetAnswer(cell, QStringLiteral("0"));
    }
    sheet.CheckDone();
    sheet.CheckAnswers();
    sheet.RunCheck(boxes, journal);

    QCOMPARE(trace.events, QStringList());
    QCOMPARE(textsOf(sheet), answers);
    QCOMPARE(marksOf(sheet), marks);
    QCOMPARE(openOf(sheet), QString(sheet.count(), QLatin1Char('.')));
    QVERIFY(!sheet.checkEnabled());
    QVERIFY(sheet.finishEnabled());
    QVERIFY(sheet.isGraded());
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(journal.lines.size(), 2);
}

void TestSheet::doneOnlyWhenGraded_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<bool>("check");
    QTest::addColumn<bool>("done");

    QTest::newRow("Easy untouched") << Level::Easy << "" << false << false;
    QTest::newRow("Easy half done") << Level::Easy << "11" << false << false;
    QTest::newRow("Easy filled, not checked") << Level::Easy << "1110" << false << false;
    QTest::newRow("Easy graded") << Level::Easy << "1110" << true << true;
    QTest::newRow("Medium all but one") << Level::Medium << "0000111" << false << false;
    QTest::newRow("Medium filled, not checked") << Level::Medium << "00001110" << false << false;
    QTest::newRow("Medium graded") << Level::Medium << "00001110" << true << true;
    QTest::newRow("Hard V column only") << Level::Hard << "00001100" << false << false;
    QTest::newRow("Hard filled, not checked")
        << Level::Hard << "0000110010100010" << false << false;
    QTest::newRow("Hard graded") << Level::Hard << "0000110010100010" << true << true;
    // A check asked for before completion does not count.
    QTest::newRow("Hard half done, check pressed") << Level::Hard << "0000110" << true << false;
}

void TestSheet::doneOnlyWhenGraded()
{
    QFETCH(Level, level);
    QFETCH(QString, answers);
    QFETCH(bool, check);
    QFETCH(bool, done);

    ExerciseSheet sheet(level, 1);
    answerAll(sheet, answers);
    FakeMessageBoxes boxes;
    RecordingJournal journal;
    if (check)
        sheet.RunCheck(boxes, journal);
    QCOMPARE(sheet.isGraded(), done);
}

void TestSheet::nothingLeaksIntoNextSheet_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<bool>("check");

    QTest::newRow("Easy after a graded one") << Level::Easy << "1110" << true;
    QTest::newRow("Easy after a filled one") << Level::Easy << "1110" << false;
    QTest::newRow("Medium after a graded one") << Level::Medium << "00001110" << true;
    QTest::newRow("Hard after a filled one") << Level::Hard << "0000110010100010" << false;
    QTest::newRow("Hard after a graded one") << Level::Hard << "0000110010100010" << true;
}

void TestSheet::nothingLeaksIntoNextSheet()
{
    QFETCH(Level, level);
    QFETCH(QString, answers);
    QFETCH(bool, check);

    FakeMessageBoxes boxes;
    RecordingJournal journal;
    ExerciseSheet first(level, 1);
    answerAll(first, answers);
    if (check)
        first.RunCheck(boxes, journal);
    const QString firstState = textsOf(first) + marksOf(first) + openOf(first);
    const bool firstGraded = first.isGraded();

    // The next exercise of the same level, left half done while the first one still exists.
    auto next = std::make_unique<ExerciseSheet>(level, 2);
    QCOMPARE(textsOf(*next), QString(next->count(), QLatin1Char('-')));
    QVERIFY(!next->checkEnabled());
    QVERIFY(!next->finishEnabled());
    QVERIFY(!next->isGraded());
    answerAll(*next, answers.left(answers.size() / 2));
    QVERIFY(!next->checkEnabled());
    QVERIFY(!next->isGraded());

    // Finishing the next one leaves the first one as it was.
    for (int cell = answers.size() / 2; cell < next->count(); ++cell)
        next->SetAnswer(cell, QStringLiteral("1"));
    next->RunCheck(boxes, journal);
    QVERIFY(next->isGraded());
    QCOMPARE(textsOf(first) + marksOf(first) + openOf(first), firstState);
    QCOMPARE(first.isGraded(), firstGraded);
}

QTEST_APPLESS_MAIN(TestSheet)
#include "tst_sheet.moc"
