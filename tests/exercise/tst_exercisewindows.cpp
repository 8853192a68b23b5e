#include "app/SpinEdit.h"
#include "exercise/circuitpicture.h"
#include "exercise/exercisefactory.h"
#include "exercise/sheet.h"
#include "journal/runlog.h"
#include "support/exerciserun.h"
#include "support/lockholder.h"
#include "support/signin.h"

#include <QAccessible>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

Q_DECLARE_METATYPE(Level)
Q_DECLARE_METATYPE(Qt::Key)

namespace {

const QString kSeparator = QStringLiteral("-=-=-=-=-=-=-=-=-=-=-=-=-=-");
const QString kNotDone = QStringLiteral("Задание не выполнено.");

QString levelLine(Level level)
{
    switch (level) {
    case Level::Easy:
        return QStringLiteral("Уровень: Легкий");
    case Level::Medium:
        return QStringLiteral("Уровень: Средний");
    case Level::Hard:
        break;
    }
    return QStringLiteral("Уровень: Сложный");
}

// A bitmap header that claims a picture far too big to hold, followed by no pixels at all.
QByteArray hugeBitmapHeader()
{
    QByteArray bytes(54, '\0');
    auto put32 = [&bytes](int at, quint32 value) {
        qToLittleEndian(value, reinterpret_cast<uchar*>(bytes.data()) + at);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 60000);
    put32(22, 60000);
    qToLittleEndian<quint16>(1, reinterpret_cast<uchar*>(bytes.data()) + 26);
    qToLittleEndian<quint16>(24, reinterpret_cast<uchar*>(bytes.data()) + 28);
    return bytes;
}

// The time of each step of a lesson that journals (sign-in, "Начать", the check), and the lines it
// left in the journal.
struct TimedLesson
{
    bool ok = false;
    qint64 signInMs = 0;
    qint64 startMs = 0;
    qint64 checkMs = 0;
    QStringList messages;
};

TimedLesson timedLesson(bool lockHeldElsewhere)
{
    TimedLesson lesson;
    ExerciseRun run;
    if (!run.writePicture(Level::Hard, 8))
        return lesson;
    {
        QFile journal(run.install.journalPath());
        if (!journal.open(QIODevice::WriteOnly))
            return lesson;
    }
    std::unique_ptr<LockHolder> holder;
    if (lockHeldElsewhere) {
        holder = std::make_unique<LockHolder>(run.install.journalPath());
        if (!holder->holding())
            return lesson;
    }

    QElapsedTimer timer;
    timer.start();
    TMainForm* form = run.signIn(QStringLiteral("Иванов"));
    lesson.signInMs = timer.restart();
    if (!form)
        return lesson;
    const bool pressed = startExercise(run.context.MainForm, Level::Hard, QStringLiteral("8"));
    lesson.startMs = timer.elapsed();
    if (!pressed)
        return lesson;
    ExerciseWindow* window = run.factory.newest(Level::Hard);
    if (!window)
        return lesson;
    answerAll(window, QString(16, QLatin1Char('1')));
    auto* check = child<QPushButton>(window, QStringLiteral("BitBtn1"));
    if (!check || !check->isEnabled())
        return lesson;
    timer.restart();
    QTest::mouseClick(check, Qt::LeftButton);
    lesson.checkMs = timer.elapsed();
    lesson.messages = run.install.journalMessages();
    lesson.ok = run.boxes.shown.size() == 1;
    return lesson;
}

} // namespace

class TestExerciseWindows final : public QObject
{
    Q_OBJECT

private slots:
    void fullExercise_data();
    void fullExercise();
    void pictureFailure_data();
    void pictureFailure();
    void bitmapKinds_data();
    void bitmapKinds();
    void closeWithoutGrade_data();
    void closeWithoutGrade();
    void secondExerciseStartsFresh();
    void burstOfClicksOpensOneWindow_data();
    void burstOfClicksOpensOneWindow();
    void keyPressesTheFocusedStart_data();
    void keyPressesTheFocusedStart();
    void geometry_data();
    void geometry();
    void controlsAtCreation_data();
    void controlsAtCreation();
    void pictureDrawnUnscaled_data();
    void pictureDrawnUnscaled();
    void enterAndAccelerators_data();
    void enterAndAccelerators();
    void journalFailureAtCloseKeepsTheLinesAndCloses();
    void accessibleNames();
    void pictureIsTold_data();
    void pictureIsTold();
    void keyboardOnlyExercise_data();
    void keyboardOnlyExercise();
    void lessonWithTheLockHeldElsewhere();
};

void TestExerciseWindows::fullExercise_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("grade");
    QTest::addColumn<QString>("gradeWord");
    QTest::addColumn<QList<int>>("wrongCells");

    QTest::newRow("easy, all right")
        << Level::Easy << 1 << "1110"
        << "Уровень: легкий, вариант 1" << 5 << "Отлично" << QList<int>{};
    QTest::newRow("easy, one right")
        << Level::Easy << 4 << "1111"
        << "Уровень: легкий, вариант 4" << 2 << "Неудовлетворительно" << QList<int>{0, 1, 3};
    QTest::newRow("medium, three wrong")
        << Level::Medium << 1 << "00000000"
        << "Уровень: средний, вариант 1" << 3 << "Удовлетворительно" << QList<int>{4, 5, 6};
    QTest::newRow("hard, five wrong in K")
        << Level::Hard << 2 << QString(16, QLatin1Char('1')) << "Уровень: сложный, вариант 2" << 3
        << "Удовлетворительно" << QList<int>{9, 11, 13, 14, 15};
}

void TestExerciseWindows::fullExercise()
{
    QFETCH(Level, level);
    QFETCH(int, variant);
    QFETCH(QString, answers);
    QFETCH(QString, caption);
    QFETCH(int, grade);
    QFETCH(QString, gradeWord);
    QFETCH(QList<int>, wrongCells);

    ExerciseRun run;
    QVERIFY(run.writePicture(level, variant));
    TMainForm* form = run.signIn(QStringLiteral("Иванов"));
    QVERIFY(form);
    QVERIFY(startExercise(run.context.MainForm, level, QString::number(variant)));

    QPointer<ExerciseWindow> window = run.factory.newest(level);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!form->isVisible());
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(run.exerciseLines(),
             (QStringList{levelLine(level), QStringLiteral("Вариант: %1").arg(variant)}));

    auto* check = child<QPushButton>(window, QStringLiteral("BitBtn1"));
    auto* finish = child<QPushButton>(window, QStringLiteral("BitBtn2"));
    answerAll(window, answers.chopped(1));
    QVERIFY(!check->isEnabled());
    answerAll(window, QString(answers.size() - 1, QLatin1Char(' ')) + answers.back());
    QVERIFY(check->isEnabled());
    QVERIFY(!finish->isEnabled());
    QCOMPARE(run.exerciseLines().size(), 2);

    // The marks are on the screen and the grade is in the journal file by the time the grade box
    // opens, and in the run record too, so a trainer killed while the box is open has recorded
    // the grade.
    QList<int> redAtBox;
    QStringList journalAtBox;
    QList<RunEvent> recordAtBox;
    run.boxes.onShow = [&](const ShownBox&) {
        for (int cell = 0; cell < answers.size(); ++cell) {
            if (isRed(cellLabel(window, level, cell)))
                redAtBox.append(cell);
        }
        journalAtBox = run.exerciseLines();
        QFile record(runRecordPathFor(run.install.journalPath()));
        if (record.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : record.readAll().split('\n')) {
                if (const std::optional<RunEvent> event = parseRunEvent(line))
                    recordAtBox.append(*event);
            }
        }
    };
    QTest::mouseClick(check, Qt::LeftButton);
    run.boxes.onShow = nullptr;

    QCOMPARE(run.boxes.shown.size(), 1);
    QCOMPARE(run.boxes.shown[0].text, QStringLiteral("Оценка - %1").arg(grade));
    QCOMPARE(run.boxes.shown[0].caption, gradeWord);
    QCOMPARE(run.boxes.shown[0].icon, BoxIcon::None);
    QCOMPARE(redAtBox, wrongCells);
    QCOMPARE(journalAtBox.mid(2),
             (QStringList{QStringLiteral("Оценка: %1").arg(grade), kSeparator}));
    QVERIFY(!recordAtBox.isEmpty());
    QCOMPARE(recordAtBox.last().kind, RunEventKind::Check);
    QCOMPARE(recordAtBox.last().grade, grade);
    for (int cell = 0; cell < answers.size(); ++cell) {
        QCOMPARE(cellLabel(window, level, cell)->text(), QString(answers.at(cell)));
        QVERIFY(!answerButton(window, cell, QLatin1Char('1'))->isEnabled());
        QVERIFY(!answerButton(window, cell, QLatin1Char('0'))->isEnabled());
    }
    QVERIFY(!check->isEnabled());
    QVERIFY(finish->isEnabled());

    QTest::mouseClick(finish, Qt::LeftButton);
    flushDeletes();
    QVERIFY(!window);
    QVERIFY(form->isVisible());
    QCOMPARE(run.exerciseLines(),
             (QStringList{levelLine(level), QStringLiteral("Вариант: %1").arg(variant),
                          QStringLiteral("Оценка: %1").arg(grade), kSeparator}));
    QCOMPARE(run.exitStatus, -1);
}

void TestExerciseWindows::pictureFailure_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("directory");

    QByteArray bitmap;
    {
        QBuffer buffer(&bitmap);
        buffer.open(QIODevice::WriteOnly);
        patternImage(64, 64).save(&buffer, "BMP");
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        patternImage(64, 64).save(&buffer, "PNG");
    }

    QTest::newRow("missing") << QByteArray() << false << false;
    QTest::newRow("empty") << QByteArray() << true << false;
    QTest::newRow("cut short") << bitmap.left(200) << true << false;
    QTest::newRow("not a bitmap") << png << true << false;
    QTest::newRow("claims a huge size") << hugeBitmapHeader() << true << false;
    QTest::newRow("a folder of that name") << QByteArray() << false << true;
}

void TestExerciseWindows::pictureFailure()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, present);
    QFETCH(bool, directory);

    ExerciseRun run;
    if (present)
        QVERIFY(run.writePictureBytes(Level::Medium, 3, bytes));
    if (directory)
        QVERIFY(QDir().mkpath(run.picturePath(Level::Medium, 3)));
    TMainForm* form = run.signIn();
    QVERIFY(form);

    bool formShownAtBox = false;
    run.boxes.onShow = [&](const ShownBox&) { formShownAtBox = form->isVisible(); };
    QVERIFY(startExercise(run.context.MainForm, Level::Medium, QStringLiteral("3")));

    QCOMPARE(run.boxes.shown.size(), 1);
    QCOMPARE(run.boxes.shown[0].text, QStringLiteral("Файл не найден ") + run.install.dir() +
                                          nativeSeparator() + QStringLiteral("SC2") +
                                          nativeSeparator() + QStringLiteral("sc23.bmp"));
    QCOMPARE(run.boxes.shown[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(run.boxes.shown[0].icon, BoxIcon::Error);
    QVERIFY(formShownAtBox);
    QCOMPARE(run.exitStatus, 1);
    QVERIFY(form->isVisible());
    QVERIFY(!run.factory.newest(Level::Medium));
    flushDeletes();
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY(widget->objectName() != QStringLiteral("Form1"));
    QCOMPARE(run.exerciseLines(), QStringList());
}

void TestExerciseWindows::bitmapKinds_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("cutBytes"); // taken off the end of the file
    QTest::addColumn<bool>("loads");

    QImage mono = patternImage(37, 21).convertToFormat(QImage::Format_Mono);
    QImage indexed = patternImage(257, 153).convertToFormat(QImage::Format_Indexed8);
    QImage odd = patternImage(3, 5); // rows padded to four bytes

    QTest::newRow("24-bit") << patternImage(257, 153) << 0 << true;
    QTest::newRow("24-bit, rows padded") << odd << 0 << true;
    QTest::newRow("256 colours") << indexed << 0 << true;
    QTest::newRow("two colours") << mono << 0 << true;
    QTest::newRow("24-bit, last byte missing") << patternImage(257, 153) << 1 << false;
    QTest::newRow("padded, last row missing") << odd << 12 << false;
    QTest::newRow("256 colours, half missing") << indexed << 257 * 76 << false;
    QTest::newRow("two colours, last byte missing") << mono << 1 << false;
}

// The bitmap reader fills the rows of a file cut short with nothing; such a picture shows a
// circuit with parts missing and is refused like a missing one. A whole file of any depth loads
// pixel for pixel.
void TestExerciseWindows::bitmapKinds()
{
    QFETCH(QImage, image);
    QFETCH(int, cutBytes);
    QFETCH(bool, loads);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "BMP"));
    bytes.chop(cutBytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sc11.bmp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const std::optional<QImage> picture = loadCircuitPicture(path);
    QCOMPARE(picture.has_value(), loads);
    if (loads) {
        QCOMPARE(picture->convertToFormat(QImage::Format_RGB32),
                 image.convertToFormat(QImage::Format_RGB32));
    }
}

void TestExerciseWindows::closeWithoutGrade_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<QString>("answers");

    QTest::newRow("easy, nothing answered") << Level::Easy << "";
    QTest::newRow("easy, some answered") << Level::Easy << "10";
    QTest::newRow("easy, all answered, no check") << Level::Easy << "1110";
    QTest::newRow("medium, all answered, no check") << Level::Medium << "01010101";
    QTest::newRow("hard, all but one answered") << Level::Hard << QString(15, QLatin1Char('0'));
    QTest::newRow("hard, all answered, no check") << Level::Hard << QString(16, QLatin1Char('0'));
}

void TestExerciseWindows::closeWithoutGrade()
{
    QFETCH(Level, level);
    QFETCH(QString, answers);

    ExerciseRun run;
    QVERIFY(run.writePicture(level, 5));
    TMainForm* form = run.signIn();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->move(130, 90);
    QVERIFY(startExercise(run.context.MainForm, level, QStringLiteral("05")));
    QWidget* focusBefore = form->focusWidget();
    QVERIFY(focusBefore);
    const QPoint placeBefore = form->pos();

    QPointer<ExerciseWindow> window = run.factory.newest(level);
    QVERIFY(window);
    answerAll(window, answers);
    QVERIFY(window->close());
    flushDeletes();

    QVERIFY(!window);
    QVERIFY(form->isVisible());
    QCOMPARE(form->pos(), placeBefore);
    QCOMPARE(form->focusWidget(), focusBefore);
    QVERIFY(form->findChild<QRadioButton*>(QLatin1String(levelRadioName(level)))->isChecked());
    QCOMPARE(form->findChild<SpinEdit*>(QStringLiteral("SpinEdit1"))->text(), QStringLiteral("05"));
    QVERIFY(form->findChild<QPushButton*>(QStringLiteral("Button1"))->isEnabled());
    QCOMPARE(run.exerciseLines(),
             (QStringList{levelLine(level), QStringLiteral("Вариант: 5"), kNotDone, kSeparator}));
    QCOMPARE(run.boxes.shown.size(), 0);
}

void TestExerciseWindows::secondExerciseStartsFresh()
{
    ExerciseRun run;
    QVERIFY(run.writePicture(Level::Easy, 1));
    TMainForm* form = run.signIn();
    QVERIFY(form);

    QVERIFY(startExercise(run.context.MainForm, Level::Easy, QStringLiteral("1")));
    QPointer<ExerciseWindow> first = run.factory.newest(Level::Easy);
    QVERIFY(first);
    answerAll(first, QStringLiteral("1110"));
    QTest::mouseClick(child<QPushButton>(first, QStringLiteral("BitBtn1")), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(first, QStringLiteral("BitBtn2")), Qt::LeftButton);
    flushDeletes();
    QVERIFY(!first);

    QVERIFY(startExercise(run.context.MainForm, Level::Easy, QStringLiteral("1")));
    QPointer<ExerciseWindow> second = run.factory.newest(Level::Easy);
    QVERIFY(second);
    for (int cell = 0; cell < 4; ++cell) {
        QCOMPARE(cellLabel(second, Level::Easy, cell)->text(), QStringLiteral("-"));
        QVERIFY(!isRed(cellLabel(second, Level::Easy, cell)));
        QVERIFY(answerButton(second, cell, QLatin1Char('1'))->isEnabled());
        QVERIFY(answerButton(second, cell, QLatin1Char('0'))->isEnabled());
    }
    QVERIFY(!child<QPushButton>(second, QStringLiteral("BitBtn1"))->isEnabled());
    QVERIFY(!child<QPushButton>(second, QStringLiteral("BitBtn2"))->isEnabled());

    // The first exercise was graded; this one is abandoned and counts as not done on its own.
    QVERIFY(second->close());
    flushDeletes();
    QVERIFY(!second);
    QCOMPARE(
        run.exerciseLines(),
        (QStringList{QStringLiteral("Уровень: Легкий"), QStringLiteral("Вариант: 1"),
                     QStringLiteral("Оценка: 5"), kSeparator, QStringLiteral("Уровень: Легкий"),
                     QStringLiteral("Вариант: 1"), kNotDone, kSeparator}));
}

void TestExerciseWindows::burstOfClicksOpensOneWindow_data()
{
    QTest::addColumn<int>("clicks");
    QTest::newRow("double click") << 2;
    QTest::newRow("thirty clicks") << 30;
}

// Clicks that the window system queued before the first one opened the exercise reach the button
// after its window was hidden.
void TestExerciseWindows::burstOfClicksOpensOneWindow()
{
    QFETCH(int, clicks);

    ExerciseRun run;
    run.writePicture(Level::Hard, 2);
    TMainForm* form = run.signIn();
    QVERIFY(form);
    QTest::mouseClick(form->findChild<QRadioButton*>(QStringLiteral("RadioButton3")),
                      Qt::LeftButton);
    form->findChild<SpinEdit*>(QStringLiteral("SpinEdit1"))->setText(QStringLiteral("2"));
    auto* start = form->findChild<QPushButton*>(QStringLiteral("Button1"));
    const QPoint at = start->rect().center();
    for (int i = 0; i < clicks; ++i) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QCoreApplication::postEvent(
                start,
                new QMouseEvent(type, at, start->mapToGlobal(at), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
        }
    }
    QCoreApplication::processEvents();

    int windows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows += widget->objectName() == QStringLiteral("Form4") && widget->isVisible();
    QCOMPARE(windows, 1);
    QCOMPARE(run.exerciseLines(),
             (QStringList{QStringLiteral("Уровень: Сложный"), QStringLiteral("Вариант: 2")}));

    // Once that window is closed, "Начать" opens the next one.
    QVERIFY(run.factory.newest(Level::Hard)->close());
    flushDeletes();
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(run.factory.newest(Level::Hard) && run.factory.newest(Level::Hard)->isVisible());
}

void TestExerciseWindows::keyPressesTheFocusedStart_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Enter") << Qt::Key_Return;
    QTest::newRow("Enter of the keypad") << Qt::Key_Enter;
    QTest::newRow("Space") << Qt::Key_Space;
}

// "Начать" reached with Tab is pressed from the keyboard, as on the trainer's home platform.
void TestExerciseWindows::keyPressesTheFocusedStart()
{
    QFETCH(Qt::Key, key);

    ExerciseRun run;
    run.writePicture(Level::Medium, 1);
    TMainForm* form = run.signIn();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTest::mouseClick(form->findChild<QRadioButton*>(QStringLiteral("RadioButton2")),
                      Qt::LeftButton);
    auto* start = form->findChild<QPushButton*>(QStringLiteral("Button1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // to the variant box
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // to "Начать"
    QCOMPARE(QApplication::focusWidget(), start);

    QTest::keyClick(start, key);
    ExerciseWindow* window = run.factory.newest(Level::Medium);
    QVERIFY(window && window->isVisible());
    QVERIFY(!form->isVisible());
    QCOMPARE(run.exerciseLines(),
             (QStringList{QStringLiteral("Уровень: Средний"), QStringLiteral("Вариант: 1")}));
}

void TestExerciseWindows::geometry_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect"); // width -1: as wide as the label's text

    auto add = [](Level level, const QString& name, const QRect& rect) {
        const char* window = level == Level::Easy     ? "TForm3"
                             : level == Level::Medium ? "TForm1"
                                                      : "TForm4";
        QTest::addRow("%s %s", window, qPrintable(name)) << level << name << rect;
    };
    // Answer buttons of one column: "1" left, "0" right, one row every 16 pixels.
    auto addButtons = [&](Level level, int firstNumber, int rows, int oneLeft, int zeroLeft,
                          int top) {
        for (int r = 0; r < rows; ++r) {
            add(level, QStringLiteral("SpeedButton%1").arg(firstNumber + 2 * r),
                QRect(oneLeft, top + 16 * r, 23, 17));
            add(level, QStringLiteral("SpeedButton%1").arg(firstNumber + 2 * r + 1),
                QRect(zeroLeft, top + 16 * r, 23, 17));
        }
    };
    // Labels of one box, inside it at left 8 and top 16 r.
    auto addLabels = [&](Level level, QList<int> numbers) {
        for (int r = 0; r < numbers.size(); ++r)
            add(level, QStringLiteral("Label%1").arg(numbers[r]), QRect(8, 16 * (r + 1), -1, 13));
    };

    add(Level::Easy, QStringLiteral("Form3"), QRect(0, 0, 271, 311));
    add(Level::Easy, QStringLiteral("Image1"), QRect(8, 8, 257, 153));
    add(Level::Easy, QStringLiteral("GroupBox1"), QRect(64, 168, 33, 89));
    add(Level::Easy, QStringLiteral("GroupBox2"), QRect(88, 168, 25, 89));
    add(Level::Easy, QStringLiteral("GroupBox3"), QRect(176, 168, 25, 89));
    addButtons(Level::Easy, 1, 4, 120, 144, 184);
    addLabels(Level::Easy, {1, 3, 5, 7});
    addLabels(Level::Easy, {2, 4, 6, 8});
    addLabels(Level::Easy, {9, 10, 11, 12});
    add(Level::Easy, QStringLiteral("BitBtn1"), QRect(36, 270, 97, 25));
    add(Level::Easy, QStringLiteral("BitBtn2"), QRect(140, 270, 97, 25));

    add(Level::Medium, QStringLiteral("Form1"), QRect(0, 0, 273, 372));
    add(Level::Medium, QStringLiteral("Image1"), QRect(8, 8, 257, 153));
    add(Level::Medium, QStringLiteral("GroupBox1"), QRect(56, 168, 33, 153));
    add(Level::Medium, QStringLiteral("GroupBox2"), QRect(80, 168, 33, 153));
    add(Level::Medium, QStringLiteral("GroupBox3"), QRect(104, 168, 25, 153));
    add(Level::Medium, QStringLiteral("GroupBox4"), QRect(192, 168, 25, 153));
    addButtons(Level::Medium, 3, 7, 136, 160, 200);
    add(Level::Medium, QStringLiteral("SpeedButton1"), QRect(136, 184, 25, 17));
    add(Level::Medium, QStringLiteral("SpeedButton2"), QRect(160, 184, 23, 17));
    addLabels(Level::Medium, {1, 4, 7, 10, 13, 16, 19, 22});
    addLabels(Level::Medium, {2, 5, 8, 11, 14, 17, 20, 23});
    addLabels(Level::Medium, {3, 6, 9, 12, 15, 18, 21, 24});
    addLabels(Level::Medium, {25, 26, 27, 28, 29, 30, 31, 32});
    add(Level::Medium, QStringLiteral("BitBtn1"), QRect(36, 336, 97, 25));
    add(Level::Medium, QStringLiteral("BitBtn2"), QRect(140, 336, 97, 25));

    add(Level::Hard, QStringLiteral("Form4"), QRect(0, 0, 273, 372));
    add(Level::Hard, QStringLiteral("Image1"), QRect(8, 8, 257, 153));
    add(Level::Hard, QStringLiteral("GroupBox1"), QRect(8, 176, 33, 153));
    add(Level::Hard, QStringLiteral("GroupBox2"), QRect(32, 176, 33, 153));
    add(Level::Hard, QStringLiteral("GroupBox3"), QRect(56, 176, 25, 153));
    add(Level::Hard, QStringLiteral("GroupBox4"), QRect(144, 176, 25, 153));
    add(Level::Hard, QStringLiteral("GroupBox5"), QRect(240, 176, 25, 153));
    addButtons(Level::Hard, 1, 8, 88, 112, 192);
    addButtons(Level::Hard, 17, 8, 184, 208, 192);
    addLabels(Level::Hard, {1, 4, 7, 10, 13, 16, 19, 22});
    addLabels(Level::Hard, {2, 5, 8, 11, 14, 17, 20, 23});
    addLabels(Level::Hard, {3, 6, 9, 12, 15, 18, 21, 24});
    addLabels(Level::Hard, {25, 26, 27, 28, 29, 30, 31, 32});
    addLabels(Level::Hard, {33, 34, 35, 36, 37, 38, 39, 40});
    add(Level::Hard, QStringLiteral("BitBtn1"), QRect(37, 336, 97, 25));
    add(Level::Hard, QStringLiteral("BitBtn2"), QRect(141, 336, 97, 25));
}

void TestExerciseWindows::geometry()
{
    QFETCH(Level, level);
    QFETCH(QString, name);
    QFETCH(QRect, rect);

    ExerciseRun run;
    QVERIFY(run.writePicture(level, 2));
    QVERIFY(run.signIn());
    QVERIFY(startExercise(run.context.MainForm, level, QStringLiteral("2")));
    ExerciseWindow* window = run.factory.newest(level);
    QVERIFY(window);

    if (window->objectName() == name) {
        QCOMPARE(window->size(), rect.size());
        QCOMPARE(window->minimumSize(), window->maximumSize());
        return;
    }
    QWidget* control = child<QWidget>(window, name);
    QVERIFY(control);
    QCOMPARE(control->pos(), rect.topLeft());
    QCOMPARE(control->height(), rect.height());
    if (rect.width() >= 0) {
        QCOMPARE(control->width(), rect.width());
    } else {
        // A label takes the width of its text; cutting its digit would hide the answer.
        auto* label = qobject_cast<QLabel*>(control);
        QVERIFY(label);
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
        QVERIFY(label->width() > 0);
    }
}

void TestExerciseWindows::controlsAtCreation_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<QString>("inputs"); // box titles, then the digits of every row
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("TForm3") << Level::Easy << "XYV" << QStringList{"00", "01", "10", "11"};
    QTest::newRow("TForm1") << Level::Medium << "XYZV"
                            << QStringList{"000", "001", "010", "011", "100", "101", "110", "111"};
    QTest::newRow("TForm4") << Level::Hard << "XYZVK"
                            << QStringList{"000", "001", "010", "011", "100", "101", "110", "111"};
}

void TestExerciseWindows::controlsAtCreation()
{
    QFETCH(Level, level);
    QFETCH(QString, inputs);
    QFETCH(QStringList, rows);

    ExerciseRun run;
    QVERIFY(run.writePicture(level, 1));
    QVERIFY(run.signIn());
    QVERIFY(startExercise(run.context.MainForm, level, QStringLiteral("1")));
    ExerciseWindow* window = run.factory.newest(level);
    QVERIFY(window);

    for (int box = 0; box < inputs.size(); ++box) {
        auto* group = child<QGroupBox>(window, QStringLiteral("GroupBox%1").arg(box + 1));
        QVERIFY(group);
        QCOMPARE(group->title(), QString(inputs.at(box)));
        QCOMPARE(group->focusPolicy(), Qt::NoFocus);
    }
    const int inputCountHere = inputCount(level);
    for (int r = 0; r < rows.size(); ++r) {
        for (int i = 0; i < inputCountHere; ++i) {
            const QString name = QStringLiteral("Label%1").arg(r * inputCountHere + i + 1);
            auto* label = child<QLabel>(window, name);
            QVERIFY(label);
            QCOMPARE(label->text(), QString(rows[r].at(i)));
            QCOMPARE(label->parentWidget()->objectName(), QStringLiteral("GroupBox%1").arg(i + 1));
        }
    }
    for (int cell = 0; cell < cellCount(level); ++cell) {
        QLabel* label = cellLabel(window, level, cell);
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("-"));
        QVERIFY(!isRed(label));
        const QString box =
            QStringLiteral("GroupBox%1").arg(inputCountHere + 1 + cell / rows.size());
        QCOMPARE(label->parentWidget()->objectName(), box);

        QToolButton* one = answerButton(window, cell, QLatin1Char('1'));
        QToolButton* zero = answerButton(window, cell, QLatin1Char('0'));
        QVERIFY(one && zero);
        QCOMPARE(one->text(), QStringLiteral("1"));
        QCOMPARE(zero->text(), QStringLiteral("0"));
        QVERIFY(one->x() < zero->x());
        for (QToolButton* button : {one, zero}) {
            QVERIFY(button->isEnabled());
            QVERIFY(button->autoRaise());
            // Tab reaches it, a click does not move the focus.
            QCOMPARE(button->focusPolicy(), Qt::TabFocus);
            QVERIFY(button->shortcut().isEmpty());
        }
    }

    auto* check = child<QPushButton>(window, QStringLiteral("BitBtn1"));
    auto* finish = child<QPushButton>(window, QStringLiteral("BitBtn2"));
    QCOMPARE(check->text(), QStringLiteral("&Проверка"));
    QCOMPARE(finish->text(), QStringLiteral("&Завершить"));
    QVERIFY(!check->icon().isNull());
    QVERIFY(finish->icon().isNull());
    QVERIFY(check->isDefault() && finish->isDefault());
    QVERIFY(!check->isEnabled() && !finish->isEnabled());
    QCOMPARE(check->nextInFocusChain(), finish);
    const QPoint offCentre =
        window->frameGeometry().center() - window->screen()->availableGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 1, "the window is placed in the screen's centre");
    QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
}

void TestExerciseWindows::pictureDrawnUnscaled_data()
{
    QTest::addColumn<QSize>("size");

    QTest::newRow("300 x 200, cut at the edges") << QSize(300, 200);
    QTest::newRow("100 x 50, in the corner") << QSize(100, 50);
    QTest::newRow("exactly the area") << QSize(257, 153);
}

void TestExerciseWindows::pictureDrawnUnscaled()
{
    QFETCH(QSize, size);

    ExerciseRun run;
    QVERIFY(run.writePicture(Level::Hard, 8, patternImage(size.width(), size.height())));
    QVERIFY(run.signIn());
    QVERIFY(startExercise(run.context.MainForm, Level::Hard, QStringLiteral("8")));
    ExerciseWindow* window = run.factory.newest(Level::Hard);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Уровень: сложный, вариант 8"));
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // One pixel of margin around the area shows that nothing is drawn beyond it.
    const QImage shot = window->grab(QRect(7, 7, 259, 155)).toImage();
    QCOMPARE(shot.size(), QSize(259, 155));
    const QRgb background = window->palette().color(QPalette::Window).rgb();
    int mismatches = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const int px = x - 1;
            const int py = y - 1;
            const bool inArea = px >= 0 && py >= 0 && px < 257 && py < 153;
            const bool inPicture = inArea && px < size.width() && py < size.height();
            const QRgb expected = inPicture ? patternAt(px, py) : background;
            if ((shot.pixel(x, y) & 0xffffff) != (expected & 0xffffff) && mismatches++ < 5)
                qWarning("pixel %d,%d of the area differs", px, py);
        }
    }
    QCOMPARE(mismatches, 0);
}

void TestExerciseWindows::enterAndAccelerators_data()
{
    QTest::addColumn<bool>("byAccelerator");

    QTest::newRow("Enter") << false;
    QTest::newRow("Alt + letter") << true;
}

void TestExerciseWindows::enterAndAccelerators()
{
    QFETCH(bool, byAccelerator);
    const auto checkKey = byAccelerator ? Qt::Key(QChar(u'П').unicode()) : Qt::Key_Return;
    const auto finishKey = byAccelerator ? Qt::Key(QChar(u'З').unicode()) : Qt::Key_Return;
    const Qt::KeyboardModifiers modifiers = byAccelerator ? Qt::AltModifier : Qt::NoModifier;

    ExerciseRun run;
    QVERIFY(run.writePicture(Level::Easy, 1));
    TMainForm* form = run.signIn();
    QVERIFY(form);
    QVERIFY(startExercise(run.context.MainForm, Level::Easy, QStringLiteral("1")));
    QPointer<ExerciseWindow> window = run.factory.newest(Level::Easy);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Keys go where a keyboard sends them: to the focused control, or to the window.
    auto press = [&](Qt::Key key) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
        const QString text =
            key == Qt::Key_Return ? QStringLiteral("\r") : QString(QChar(key)).toLower();
        QTest::sendKeyEvent(QTest::Click, target, key, text, modifiers);
    };

    // Neither button can be pressed while the sheet is open. An accelerator presses its button
    // a moment later, as a click would be seen.
    answerAll(window, QStringLiteral("111"));
    press(checkKey);
    press(finishKey);
    QTest::qWait(250);
    QCOMPARE(run.boxes.shown.size(), 0);
    QVERIFY(window && window->isVisible());

    answerAll(window, QStringLiteral("   0"));
    if (byAccelerator) {
        press(finishKey); // still disabled until the check
        QTest::qWait(250);
        QVERIFY(window && window->isVisible());
    }
    press(checkKey);
    QTRY_COMPARE(run.boxes.shown.size(), 1);
    QCOMPARE(run.boxes.shown[0].text, QStringLiteral("Оценка - 5"));

    press(finishKey);
    QTRY_VERIFY(!window);
    QVERIFY(form->isVisible());
    QCOMPARE(run.boxes.shown.size(), 1);
    QCOMPARE(run.exerciseLines().mid(2), (QStringList{QStringLiteral("Оценка: 5"), kSeparator}));
}

// The lines a failed close could not write are kept, so the window closes all the same and
// they reach the journal once, before the next line: a window kept open would journal the
// exercise a second time at the next close.
void TestExerciseWindows::journalFailureAtCloseKeepsTheLinesAndCloses()
{
    ExerciseRun run;
    QVERIFY(run.writePicture(Level::Medium, 6));
    TMainForm* form = run.signIn();
    QVERIFY(form);
    QVERIFY(startExercise(run.context.MainForm, Level::Medium, QStringLiteral("6")));
    QPointer<ExerciseWindow> window = run.factory.newest(Level::Medium);
    QVERIFY(window);
    answerAll(window, QStringLiteral("0101"));

    // A folder in the journal's place makes every write fail.
    const QByteArray journalBefore = run.install.journalBytes();
    QVERIFY(QFile::remove(run.install.journalPath()));
    QVERIFY(QDir().mkdir(run.install.journalPath()));

    bool formBackDuringBox = false;
    run.boxes.onShow = [&](const ShownBox&) { formBackDuringBox = form->isVisible(); };
    QVERIFY(window->close());
    flushDeletes();
    QVERIFY(!window);
    QVERIFY(formBackDuringBox);
    QCOMPARE(run.boxes.shown.size(), 1);
    QCOMPARE(run.boxes.shown[0].caption, kApplicationTitle);
    QCOMPARE(run.boxes.shown[0].icon, BoxIcon::Error);
    QVERIFY2(run.boxes.shown[0].text.contains(u"Строк, ждущих записи: 2."_qs),
             qPrintable(run.boxes.shown[0].text));

    QVERIFY(QDir().rmdir(run.install.journalPath()));
    {
        QFile file(run.install.journalPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(journalBefore);
    }
    QVERIFY(startExercise(form, Level::Medium, QStringLiteral("6")));
    QCOMPARE(run.exerciseLines(),
             (QStringList{QStringLiteral("Уровень: Средний"), QStringLiteral("Вариант: 6"),
                          kNotDone, kSeparator, QStringLiteral("Уровень: Средний"),
                          QStringLiteral("Вариант: 6")}));
}

void TestExerciseWindows::keyboardOnlyExercise_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<int>("grade");

    QTest::newRow("easy") << Level::Easy << 1 << "1110" << 5;
    QTest::newRow("medium") << Level::Medium << 1 << "00000000" << 3;
    QTest::newRow("hard") << Level::Hard << 2 << QString(16, QLatin1Char('1')) << 3;
}

// Without a mouse: the focus starts on the first cell's "1"; Space answers "1", Tab then Space
// answers "0", and the focus goes on to the next cell; after the last one to "&Проверка", then to
// "&Завершить", whose Space closes the window.
void TestExerciseWindows::keyboardOnlyExercise()
{
    QFETCH(Level, level);
    QFETCH(int, variant);
    QFETCH(QString, answers);
    QFETCH(int, grade);

    ExerciseRun run;
    QVERIFY(run.writePicture(level, variant));
    TMainForm* form = run.signIn();
    QVERIFY(form);
    QVERIFY(startExercise(run.context.MainForm, level, QString::number(variant)));
    QPointer<ExerciseWindow> window = run.factory.newest(level);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));

    for (int cell = 0; cell < answers.size(); ++cell) {
        QCOMPARE(QApplication::focusWidget(), answerButton(window, cell, QLatin1Char('1')));
        if (answers.at(cell) == QLatin1Char('0')) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), answerButton(window, cell, QLatin1Char('0')));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(cellLabel(window, level, cell)->text(), QString(answers.at(cell)));
    }
    auto* check = child<QPushButton>(window, QStringLiteral("BitBtn1"));
    auto* finish = child<QPushButton>(window, QStringLiteral("BitBtn2"));
    QCOMPARE(QApplication::focusWidget(), check);
    QTest::keyClick(check, Qt::Key_Space);
    QCOMPARE(run.boxes.shown.size(), 1);
    QCOMPARE(run.boxes.shown[0].text, QStringLiteral("Оценка - %1").arg(grade));
    QCOMPARE(QApplication::focusWidget(), finish);
    QTest::keyClick(finish, Qt::Key_Space);
    flushDeletes();
    QVERIFY(!window);
    QVERIFY(form->isVisible());
    QCOMPARE(run.exerciseLines().mid(2),
             (QStringList{QStringLiteral("Оценка: %1").arg(grade), kSeparator}));
}

void TestExerciseWindows::accessibleNames()
{
    ExerciseRun run;
    QVERIFY(run.writePicture(Level::Hard, 2));
    QVERIFY(run.signIn());
    QVERIFY(startExercise(run.context.MainForm, Level::Hard, QStringLiteral("2")));
    ExerciseWindow* window = run.factory.newest(Level::Hard);
    QVERIFY(window);

    // Every button says what it answers, and no two say the same.
    QSet<QString> buttonNames;
    for (int number = 1; number <= 32; ++number) {
        const QString name = child<QToolButton>(window, QStringLiteral("SpeedButton%1").arg(number))
                                 ->accessibleName();
        QVERIFY2(!name.isEmpty(), qPrintable(QString::number(number)));
        buttonNames.insert(name);
    }
    QCOMPARE(buttonNames.size(), 32);
    QVERIFY(answerButton(window, 9, QLatin1Char('0'))->accessibleName().contains(u"K"));
    QVERIFY(answerButton(window, 9, QLatin1Char('0'))->accessibleName().contains(u"Z = 1"));

    QLabel* k2 = cellLabel(window, Level::Hard, 9); // K, row 001: wrong when answered 1
    QLabel* k1 = cellLabel(window, Level::Hard, 8); // K, row 000: right when answered 1
    const QString openName = k2->accessibleName();
    QVERIFY(openName.contains(u"K"));
    QVERIFY(openName.contains(u"X = 0, Y = 0, Z = 1"));
    QVERIFY(!openName.contains(u"неверно"));

    answerAll(window, QString(16, QLatin1Char('1')));
    QVERIFY(k2->accessibleName() != openName);
    QVERIFY(k2->accessibleName().contains(u": 1"));
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("BitBtn1")), Qt::LeftButton);
    QVERIFY(k2->accessibleName().contains(u"неверно"));
    QVERIFY(!k1->accessibleName().contains(u"неверно"));

    // What a screen reader is told comes through the accessibility interface too.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(k2);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), k2->accessibleName());
}

void TestExerciseWindows::pictureIsTold_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("description");

    QTest::newRow("easy 2") << Level::Easy << 2 << "V равно НЕ (X ИЛИ Y)";
    QTest::newRow("medium 5") << Level::Medium << 5 << "V равно НЕ (X ИЛИ Y ИЛИ Z)";
    QTest::newRow("hard 1, K made from V")
        << Level::Hard << 1 << "V равно X И (X ИСКЛЮЧАЮЩЕЕ ИЛИ Y); K равно НЕ (V ИЛИ Z)";
    QTest::newRow("hard 7, V made from K")
        << Level::Hard << 7 << "K равно НЕ (Y ИЛИ Z); V равно (X ИЛИ НЕ Y) И K";
}

// A screen reader finds the picture by its name and reads the circuit from its description,
// both outputs on Hard.
void TestExerciseWindows::pictureIsTold()
{
    QFETCH(Level, level);
    QFETCH(int, variant);
    QFETCH(QString, description);

    ExerciseRun run;
    QVERIFY(run.writePicture(level, variant));
    QVERIFY(run.signIn());
    QVERIFY(startExercise(run.context.MainForm, level, QString::number(variant)));
    ExerciseWindow* window = run.factory.newest(level);
    QVERIFY(window);
    QWidget* picture = child<QWidget>(window, QStringLiteral("Image1"));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(picture);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Схема"));
    QCOMPARE(face->text(QAccessible::Description), description);

    // Shift+Tab from the first cell gives the picture the focus, where a screen reader reads it.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(QApplication::focusWidget(), answerButton(window, 0, QLatin1Char('1')));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), picture);
    QVERIFY(face->state().focused);
}

// Another process that keeps the journal's lock (a stuck trainer, a pupil's own program) slows
// none of a lesson's steps by more than a moment, and every line still reaches the journal.
void TestExerciseWindows::lessonWithTheLockHeldElsewhere()
{
    if (!LockHolder::available())
        QSKIP("the journal has no writers' lock on this system");
    const TimedLesson free = timedLesson(false);
    QVERIFY(free.ok);
    const TimedLesson held = timedLesson(true);
    QVERIFY(held.ok);
    QCOMPARE(held.messages, free.messages);
    QCOMPARE(held.messages.size(), 8);

    const auto withinHalfASecond = [](const char* step, qint64 heldMs, qint64 freeMs) {
        const QByteArray what = QByteArray(step) + ": " + QByteArray::number(heldMs) +
                                " ms with the lock held elsewhere, " + QByteArray::number(freeMs) +
                                " ms without";
        return std::make_pair(heldMs - freeMs < 500, what);
    };
    for (const auto& [ok, what] : {withinHalfASecond("sign-in", held.signInMs, free.signInMs),
                                   withinHalfASecond("\"Начать\"", held.startMs, free.startMs),
                                   withinHalfASecond("check", held.checkMs, free.checkMs)})
        QVERIFY2(ok, what.constData());
}

QTEST_MAIN(TestExerciseWindows)
#include "tst_exercisewindows.moc"
