#include "app/SpinEdit.h"
#include "support/signin.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

Q_DECLARE_METATYPE(Qt::Key)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)
Q_DECLARE_METATYPE(std::optional<Level>)
Q_DECLARE_METATYPE(std::optional<qint32>)

namespace {

QStringList exerciseLines(const TrainerRun& run)
{
    return run.install.journalMessages().mid(4); // after the run's header
}

// The exercises that "Начать" starts, each as a plain window.
class StartedExercises final : public ExerciseWindows
{
public:
    QWidget* create(Level level, int variant) override
    {
        started.append({level, variant});
        m_windows.push_back(std::make_unique<QWidget>());
        return m_windows.back().get();
    }

    QList<std::pair<Level, int>> started;

private:
    std::vector<std::unique_ptr<QWidget>> m_windows;
};

} // namespace

class TestMainForm final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstShowing();
    void commandLineChoice_data();
    void commandLineChoice();
    void typedVariantIsJournalled_data();
    void typedVariantIsJournalled();
    void typingFilter_data();
    void typingFilter();
    void arrowSteps_data();
    void arrowSteps();
    void onlyArrowsStep_data();
    void onlyArrowsStep();
    void contextMenuHasNoStepping();
    void leavingBringsIntoRangeOnly_data();
    void leavingBringsIntoRangeOnly();
    void notLeftWhileTheFocusStaysInTheWindow();
    void pasteFromTheContextMenuKeepsTheRule();
    void levelLineComesBeforeVariantLine_data();
    void levelLineComesBeforeVariantLine();
    void levelsBecomeTabStopsOnceSelected();
    void aboutBoxOnDoubleClickOnly();
    void journalFailureAtLevelLineSkipsVariantLine();
    void closingEndsTheRun();
    void focusFrameLeavesWithTheFocus();
    void layout_data();
    void layout();

private:
    void typeVariant(const QString& text);
    QMenu* openContextMenu();
    void start(const char* radioName = "RadioButton2");

    std::unique_ptr<TrainerRun> m_run;
    std::unique_ptr<StartedExercises> m_started;
    TMainForm* m_form = nullptr;
    SpinEdit* m_spin = nullptr;
};

void TestMainForm::init()
{
    m_run = std::make_unique<TrainerRun>();
    m_started = std::make_unique<StartedExercises>();
    m_form = m_run->signIn();
    QVERIFY(m_form);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    m_spin = m_form->findChild<SpinEdit*>(u"SpinEdit1"_qs);
    QVERIFY(m_spin);
}

void TestMainForm::cleanup()
{
    m_run.reset();
    m_started.reset();
    m_form = nullptr;
    m_spin = nullptr;
}

void TestMainForm::typeVariant(const QString& text)
{
    m_spin->setFocus();
    m_spin->selectAll();
    QTest::keyClick(m_spin, Qt::Key_Backspace);
    QTest::keyClicks(m_spin, text);
}

// Right-clicks the box, as a trainee would; returns the menu that opened.
QMenu* TestMainForm::openContextMenu()
{
    m_spin->setFocus();
    auto* edit = m_spin->findChild<QLineEdit*>();
    const QPoint at = edit->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu && !QTest::qWaitForWindowExposed(menu))
        return nullptr;
    return menu;
}

void TestMainForm::start(const char* radioName)
{
    auto* radio = m_form->findChild<QRadioButton*>(QLatin1String(radioName));
    QTest::mouseClick(radio, Qt::LeftButton);
    QTest::mouseClick(m_form->findChild<QPushButton*>(u"Button1"_qs), Qt::LeftButton);
}

void TestMainForm::firstShowing()
{
    auto* button = m_form->findChild<QPushButton*>(u"Button1"_qs);
    QVERIFY(!button->isEnabled());
    for (const char* name : {"RadioButton1", "RadioButton2", "RadioButton3"})
        QVERIFY(!m_form->findChild<QRadioButton*>(QLatin1String(name))->isChecked());
    QCOMPARE(m_spin->text(), u"1"_qs);
    QCOMPARE(QApplication::focusWidget(), m_spin);
    QCOMPARE(m_spin->findChild<QLineEdit*>()->selectedText(), u"1"_qs);

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(exerciseLines(*m_run), QStringList());
}

void TestMainForm::commandLineChoice_data()
{
    QTest::addColumn<std::optional<Level>>("level");
    QTest::addColumn<std::optional<qint32>>("variant");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("shown");

    QTest::newRow("level and variant")
        << std::optional(Level::Hard) << std::optional(3) << u"RadioButton3"_qs << u"3"_qs;
    QTest::newRow("level only") << std::optional(Level::Easy) << std::optional<qint32>()
                                << u"RadioButton1"_qs << u"1"_qs;
    QTest::newRow("variant only") << std::optional<Level>() << std::optional(8) << QString()
                                  << u"8"_qs;
    QTest::newRow("neither") << std::optional<Level>() << std::optional<qint32>() << QString()
                             << u"1"_qs;
}

// The window shows what the command line chose as if the pupil had chosen it, and "Начать" opens
// that exercise; everything else is as on a start without a command line.
void TestMainForm::commandLineChoice()
{
    QFETCH(std::optional<Level>, level);
    QFETCH(std::optional<qint32>, variant);
    QFETCH(QString, radio);
    QFETCH(QString, shown);

    TrainerRun run;
    run.context.start = {level, variant};
    TMainForm* form = run.signIn();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
    auto* spin = form->findChild<SpinEdit*>(u"SpinEdit1"_qs);
    auto* button = form->findChild<QPushButton*>(u"Button1"_qs);
    for (auto* each : form->findChildren<QRadioButton*>()) {
        QCOMPARE(each->isChecked(), each->objectName() == radio);
        // The chosen level is the group's Tab stop, the first one while none is chosen.
        QCOMPARE(bool(each->focusPolicy() & Qt::TabFocus),
                 each->objectName() == (radio.isEmpty() ? u"RadioButton1"_qs : radio));
    }
    QCOMPARE(button->isEnabled(), level.has_value());
    QCOMPARE(spin->text(), shown);
    QCOMPARE(QApplication::focusWidget(), spin);
    QCOMPARE(spin->findChild<QLineEdit*>()->selectedText(), shown);
    QCOMPARE(exerciseLines(run), QStringList());

    QTest::mouseClick(button, Qt::LeftButton);
    if (!level) {
        QCOMPARE(exerciseLines(run), QStringList());
        return;
    }
    const QStringList words{u"Легкий"_qs, u"Средний"_qs, u"Сложный"_qs};
    QCOMPARE(exerciseLines(run), (QStringList{u"Уровень: "_qs + words.at(levelIndex(*level)),
                                              u"Вариант: "_qs + shown}));
}

void TestMainForm::typedVariantIsJournalled_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("variant");

    QTest::newRow("1") << u"1"_qs << u"1"_qs << 1;
    QTest::newRow("9 brought down") << u"9"_qs << u"8"_qs << 8;
    QTest::newRow("250 brought down") << u"250"_qs << u"8"_qs << 8;
    QTest::newRow("0 brought up") << u"0"_qs << u"1"_qs << 1;
    QTest::newRow("-3 brought up") << u"-3"_qs << u"1"_qs << 1;
    QTest::newRow("+5 kept") << u"+5"_qs << u"+5"_qs << 5;
    QTest::newRow("05 kept") << u"05"_qs << u"05"_qs << 5;
    QTest::newRow("empty") << QString() << QString() << 1;
    QTest::newRow("lone minus") << u"-"_qs << u"-"_qs << 1;
    QTest::newRow("decimal fraction") << u"2.5"_qs << u"2.5"_qs << 1;
    QTest::newRow("eleven digits") << u"12345678901"_qs << u"12345678901"_qs << 1;
}

void TestMainForm::typedVariantIsJournalled()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, variant);

    m_run->context.exercises = m_started.get();
    typeVariant(typed);
    start();
    QCOMPARE(m_spin->text(), shown);
    QCOMPARE(m_started->started, (QList<std::pair<Level, int>>{{Level::Medium, variant}}));
    QCOMPARE(exerciseLines(*m_run),
             QStringList({u"Уровень: Средний"_qs, u"Вариант: "_qs + QString::number(variant)}));
}

void TestMainForm::typingFilter_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<bool>("refused");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("digit") << Qt::Key_7 << none << u"7"_qs << false;
    QTest::newRow("plus") << Qt::Key_Plus << none << u"+"_qs << false;
    QTest::newRow("minus") << Qt::Key_Minus << none << u"-"_qs << false;
    QTest::newRow("decimal separator") << Qt::Key_Period << none << u"."_qs << false;
    QTest::newRow("letter") << Qt::Key_A << none << u"a"_qs << true;
    QTest::newRow("blank") << Qt::Key_Space << none << u" "_qs << true;
    QTest::newRow("comma is not this locale's separator")
        << Qt::Key_Comma << none << u","_qs << true;
    QTest::newRow("Enter") << Qt::Key_Return << none << u"\r"_qs << true;
    // Modifiers do not let a character past the rule, and Alt types nothing at all.
    QTest::newRow("Alt+A") << Qt::Key_A << Qt::KeyboardModifiers(Qt::AltModifier) << u"a"_qs
                           << true;
    QTest::newRow("Alt+5") << Qt::Key_5 << Qt::KeyboardModifiers(Qt::AltModifier) << u"5"_qs
                           << true;
    QTest::newRow("Alt+Shift+plus")
        << Qt::Key_Plus << (Qt::AltModifier | Qt::ShiftModifier) << u"+"_qs << true;
    QTest::newRow("Shift+plus") << Qt::Key_Plus << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                << u"+"_qs << false;
    // AltGr arrives as Ctrl+Alt on Windows.
    QTest::newRow("AltGr at sign")
        << Qt::Key_At << (Qt::ControlModifier | Qt::AltModifier) << u"@"_qs << true;
    QTest::newRow("AltGr euro") << Qt::Key_E << (Qt::ControlModifier | Qt::AltModifier) << u"€"_qs
                                << true;
}

void TestMainForm::typingFilter()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, keyText);
    QFETCH(bool, refused);

    m_spin->setFocus();
    m_spin->findChild<QLineEdit*>()->end(false);
    QSignalSpy refusals(m_spin, &SpinEdit::keyRefused);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, keyText);
    QApplication::sendEvent(m_spin, &press);
    QCOMPARE(refusals.size(), refused ? 1 : 0);
    QCOMPARE(m_spin->text(), refused ? u"1"_qs : u"1"_qs + keyText);
}

void TestMainForm::arrowSteps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("after");

    QTest::newRow("up") << u"5"_qs << Qt::Key_Up << u"6"_qs;
    QTest::newRow("down") << u"5"_qs << Qt::Key_Down << u"4"_qs;
    QTest::newRow("up at 8 stays") << u"8"_qs << Qt::Key_Up << u"8"_qs;
    QTest::newRow("down at 1 stays") << u"1"_qs << Qt::Key_Down << u"1"_qs;
    QTest::newRow("up on unreadable text") << u"2,5"_qs << Qt::Key_Up << u"2"_qs;
    QTest::newRow("up on +5 writes plain decimal") << u"+5"_qs << Qt::Key_Up << u"6"_qs;
    QTest::newRow("down from far above") << u"250"_qs << Qt::Key_Down << u"8"_qs;
    QTest::newRow("up from below") << u"-3"_qs << Qt::Key_Up << u"1"_qs;
}

void TestMainForm::arrowSteps()
{
    QFETCH(QString, text);
    QFETCH(Qt::Key, key);
    QFETCH(QString, after);

    m_spin->setText(text); // as pasted: no filter
    m_spin->setFocus();
    QTest::keyClick(m_spin, key);
    QCOMPARE(m_spin->text(), after);
}

void TestMainForm::leavingBringsIntoRangeOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");

    QTest::newRow("above") << u"9"_qs << u"8"_qs;
    QTest::newRow("below") << u"0"_qs << u"1"_qs;
    QTest::newRow("in range with sign") << u"+5"_qs << u"+5"_qs;
    QTest::newRow("unreadable") << u"$FF"_qs << u"$FF"_qs;
    QTest::newRow("hundred digits")
        << QString(100, QLatin1Char('7')) << QString(100, QLatin1Char('7'));
    QTest::newRow("lowest 32-bit") << u"-2147483648"_qs << u"1"_qs;
}

void TestMainForm::leavingBringsIntoRangeOnly()
{
    QFETCH(QString, text);
    QFETCH(QString, after);

    m_spin->setText(text);
    m_spin->setFocus();
    // Any other control taking the focus counts as leaving the box.
    QTest::mouseClick(m_form->findChild<QRadioButton*>(u"RadioButton1"_qs), Qt::LeftButton);
    QVERIFY(!m_spin->hasFocus());
    QCOMPARE(m_spin->text(), after);
}

// With "250" in the box, the focus going anywhere but another control of this window must not
// apply the leaving rule.
void TestMainForm::notLeftWhileTheFocusStaysInTheWindow()
{
    typeVariant(u"250"_qs);

    // Another window becomes active: a message box, another program.
    QWidget other;
    other.setWindowTitle(u"other"_qs);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!m_spin->hasFocus());
    QCOMPARE(m_spin->text(), u"250"_qs);
    other.hide();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QCOMPARE(m_spin->text(), u"250"_qs);

    // A popup opens over the box.
    QMenu popup;
    popup.addAction(u"x"_qs);
    popup.popup(m_form->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QCOMPARE(m_spin->text(), u"250"_qs);
    popup.close();
    QCOMPARE(m_spin->text(), u"250"_qs);

    // Tab to the next control does leave it; with a level selected, "Начать" takes the focus.
    m_form->findChild<QRadioButton*>(u"RadioButton2"_qs)->setChecked(true);
    m_spin->setFocus();
    QTest::keyClick(m_spin, Qt::Key_Tab);
    QVERIFY(!m_spin->hasFocus());
    QCOMPARE(m_spin->text(), u"8"_qs);
}

// The menu's Paste replaces the selection, with no leaving rule in between ("12" would become
// "8" when the menu opens, and the paste then gave "83").
void TestMainForm::pasteFromTheContextMenuKeepsTheRule()
{
    typeVariant(u"12"_qs);
    m_spin->selectAll();
    QApplication::clipboard()->setText(u"3"_qs);
    QMenu* menu = openContextMenu();
    QVERIFY(menu);
    QCOMPARE(m_spin->text(), u"12"_qs);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text().contains(QKeySequence(QKeySequence::Paste).toString()))
            paste = action;
    }
    QVERIFY(paste);
    paste->trigger();
    menu->close();
    QCOMPARE(m_spin->text(), u"3"_qs);
}

void TestMainForm::onlyArrowsStep_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("PageUp") << u"PageUp"_qs;
    QTest::newRow("PageDown") << u"PageDown"_qs;
    QTest::newRow("wheel up") << u"wheel up"_qs;
    QTest::newRow("wheel down") << u"wheel down"_qs;
    QTest::newRow("Ctrl+wheel") << u"Ctrl+wheel"_qs;
}

void TestMainForm::onlyArrowsStep()
{
    QFETCH(QString, how);

    m_spin->setText(u"5"_qs);
    m_spin->setFocus();
    if (how == u"PageUp")
        QTest::keyClick(m_spin, Qt::Key_PageUp);
    else if (how == u"PageDown")
        QTest::keyClick(m_spin, Qt::Key_PageDown);
    else {
        const int delta = how == u"wheel down" ? -120 : 120;
        const Qt::KeyboardModifiers modifiers =
            how == u"Ctrl+wheel" ? Qt::ControlModifier : Qt::NoModifier;
        const QPoint at = m_spin->rect().center();
        QWheelEvent wheel(at, m_spin->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_spin, &wheel);
    }
    QCOMPARE(m_spin->text(), u"5"_qs);
}

void TestMainForm::contextMenuHasNoStepping()
{
    m_spin->setText(u"5"_qs);
    QMenu* menu = openContextMenu();
    QVERIFY(menu);
    const auto texts = [](const QMenu* of) {
        QStringList list;
        for (const QAction* action : of->actions())
            list.append(action->text());
        return list;
    };
    const QStringList shown = texts(menu);
    menu->close();
    // The entries of a plain edit box's menu, and nothing that steps.
    QLineEdit plain;
    const std::unique_ptr<QMenu> plainMenu(plain.createStandardContextMenu());
    QCOMPARE(shown, texts(plainMenu.get()));
    QCOMPARE(m_spin->text(), u"5"_qs);
}

void TestMainForm::levelLineComesBeforeVariantLine_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<int>("levelIndex");
    QTest::addColumn<QString>("line");

    QTest::newRow("easy") << u"RadioButton1"_qs << 0 << u"Уровень: Легкий"_qs;
    QTest::newRow("medium") << u"RadioButton2"_qs << 1 << u"Уровень: Средний"_qs;
    QTest::newRow("hard") << u"RadioButton3"_qs << 2 << u"Уровень: Сложный"_qs;
}

void TestMainForm::levelLineComesBeforeVariantLine()
{
    QFETCH(QString, radio);
    QFETCH(int, levelIndex);
    QFETCH(QString, line);

    m_run->context.exercises = m_started.get();
    typeVariant(u"3"_qs);
    start(qPrintable(radio));
    QCOMPARE(exerciseLines(*m_run), QStringList({line, u"Вариант: 3"_qs}));
    // One exercise, of the chosen level only.
    QCOMPARE(m_started->started, (QList<std::pair<Level, int>>{{kLevels[size_t(levelIndex)], 3}}));
    QVERIFY(m_form->findChild<QPushButton*>(u"Button1"_qs)->isEnabled());
}

void TestMainForm::levelsBecomeTabStopsOnceSelected()
{
    auto* easy = m_form->findChild<QRadioButton*>(u"RadioButton1"_qs);
    auto* medium = m_form->findChild<QRadioButton*>(u"RadioButton2"_qs);
    // While no level is selected the first is the group's Tab stop, and reaching it selects
    // nothing: Space does.
    for (auto* radio : m_form->findChildren<QRadioButton*>())
        QCOMPARE(bool(radio->focusPolicy() & Qt::TabFocus), radio == easy);
    QTest::keyClick(m_spin, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), easy);
    QVERIFY(!easy->isChecked());
    QVERIFY(!m_form->findChild<QPushButton*>(u"Button1"_qs)->isEnabled());
    QTest::keyClick(easy, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), medium);
    QVERIFY(!medium->isChecked());
    QTest::keyClick(medium, Qt::Key_Space);
    QVERIFY(medium->isChecked());
    QVERIFY(m_form->findChild<QPushButton*>(u"Button1"_qs)->isEnabled());
    for (auto* radio : m_form->findChildren<QRadioButton*>())
        QCOMPARE(bool(radio->focusPolicy() & Qt::TabFocus), radio == medium);

    auto* hard = m_form->findChild<QRadioButton*>(u"RadioButton3"_qs);
    QTest::mouseClick(hard, Qt::LeftButton);
    for (auto* radio : m_form->findChildren<QRadioButton*>())
        QCOMPARE(bool(radio->focusPolicy() & Qt::TabFocus), radio == hard);
}

void TestMainForm::aboutBoxOnDoubleClickOnly()
{
    QWidget* image = m_form->findChild<QWidget*>(u"Image1"_qs);
    QTest::mouseClick(image, Qt::LeftButton);
    QVERIFY(m_run->boxes.shown.isEmpty());

    QTest::mouseDClick(image, Qt::LeftButton);
    QCOMPARE(m_run->boxes.shown.size(), 1);
    QCOMPARE(m_run->boxes.shown[0].caption, u"About..."_qs);
    QCOMPARE(m_run->boxes.shown[0].icon, BoxIcon::None);
    QVERIFY(!m_run->boxes.shown[0].text.isEmpty());
    QVERIFY(!m_run->boxes.shown[0].text.contains(QLatin1Char('\n')));
}

void TestMainForm::journalFailureAtLevelLineSkipsVariantLine()
{
    QVERIFY(QFile::remove(m_run->install.journalPath()));
    QVERIFY(QDir(m_run->install.dir()).mkdir(u"brelion.log"_qs));
    start();
    QCOMPARE(m_run->boxes.shown.size(), 1);
    QCOMPARE(m_run->boxes.shown[0].caption, u"Brelion 2.0"_qs);
    // The box names the journal and the system's words for the cause.
    const QString text = m_run->boxes.shown[0].text;
    QVERIFY2(text.contains(m_run->install.journalPath()), qPrintable(text));
    QVERIFY2(text.contains(systemWords(EISDIR, kWindowsAccessDenied)), qPrintable(text));
    QCOMPARE(m_run->exitStatus, -1);
}

void TestMainForm::closingEndsTheRun()
{
    const QByteArray before = m_run->install.journalBytes();
    QVERIFY(m_form->close());
    QCOMPARE(m_run->exitStatus, 0);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_run->install.journalBytes(), before);
}

// The variant box shows its focus only while it has it: once Tab has moved on to "Начать" it
// looks as a box that never had the focus.
void TestMainForm::focusFrameLeavesWithTheFocus()
{
    const QImage focused = m_spin->grab().toImage();
    m_form->findChild<QRadioButton*>(u"RadioButton2"_qs)->setChecked(true);
    QTest::keyClick(m_spin, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_form->findChild<QPushButton*>(u"Button1"_qs));
    const QImage left = m_spin->grab().toImage();

    TrainerRun other;
    TMainForm neverFocused(other.context);
    const QImage before = neverFocused.findChild<SpinEdit*>(u"SpinEdit1"_qs)->grab().toImage();
    QVERIFY(focused != before); // else the grabs could not tell focus at all
    QCOMPARE(left, before);
}

void TestMainForm::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    QTest::newRow("Image1") << u"Image1"_qs << u"MainForm"_qs << QRect(168, 0, 17, 9) << QString();
    QTest::newRow("GroupBox1") << u"GroupBox1"_qs << u"MainForm"_qs << QRect(8, 16, 169, 105)
                               << u"Уровень:"_qs;
    QTest::newRow("RadioButton1") << u"RadioButton1"_qs << u"GroupBox1"_qs << QRect(16, 24, 113, 17)
                                  << u"Легкий"_qs;
    QTest::newRow("RadioButton2") << u"RadioButton2"_qs << u"GroupBox1"_qs << QRect(16, 48, 113, 17)
                                  << u"Средний"_qs;
    QTest::newRow("RadioButton3") << u"RadioButton3"_qs << u"GroupBox1"_qs << QRect(16, 72, 113, 17)
                                  << u"Сложный"_qs;
    QTest::newRow("GroupBox2") << u"GroupBox2"_qs << u"MainForm"_qs << QRect(8, 128, 169, 65)
                               << u"Вариант:"_qs;
    QTest::newRow("SpinEdit1") << u"SpinEdit1"_qs << u"GroupBox2"_qs << QRect(40, 24, 89, 22)
                               << u"1"_qs;
    QTest::newRow("Button1") << u"Button1"_qs << u"MainForm"_qs << QRect(56, 208, 81, 25)
                             << u"Начать"_qs;
}

void TestMainForm::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    QCOMPARE(m_form->windowTitle(), u"Brelion v2.0"_qs);
    QCOMPARE(m_form->size(), QSize(186, 245));
    QWidget* control = m_form->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    if (auto* box = qobject_cast<QGroupBox*>(control))
        QCOMPARE(box->title(), text);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        QCOMPARE(button->text(), text);
    if (auto* spin = qobject_cast<SpinEdit*>(control))
        QCOMPARE(spin->text(), text);
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
