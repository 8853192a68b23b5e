#include "support/signin.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <cerrno>

Q_DECLARE_METATYPE(InstallKeyValue::State)
Q_DECLARE_METATYPE(BoxIcon)
Q_DECLARE_METATYPE(Qt::Key)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class TestSignIn final : public QObject
{
    Q_OBJECT

private slots:
    void installationLookup_data();
    void installationLookup();
    void blankSurnameWarns_data();
    void blankSurnameWarns();
    void headerIsJournalledByteForByte();
    void enterInTheEditBoxSignsIn();
    void journalFailureStopsTheHeaderOnly();
    void closingBeforeSignInEndsTheRun();
    void surnameTakesOnlyWindows1251();
    void unassignedByteNeverReachesTheJournal();
    void altTypesNothing_data();
    void altTypesNothing();
    void editBoxIsNamedByItsLabel();
    void pastedLineBreakStaysOneJournalLine();
    void layout_data();
    void layout();
    void focusGoesToTheEditBox();
};

void TestSignIn::installationLookup_data()
{
    QTest::addColumn<InstallKeyValue::State>("state");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QString>("installDir");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("boxCaption");

    using S = InstallKeyValue::State;
    QTest::newRow("key cannot be opened")
        << S::NotOpenable << QString() << false << QString()
        << u"Программа установлена некорректно."_qs << u"Ошибка"_qs;
    QTest::newRow("text") << S::Text << u"/srv/b"_qs << true << u"/srv/b"_qs << QString()
                          << QString();
    QTest::newRow("text kept untrimmed")
        << S::Text << u" /srv/b/ "_qs << true << u" /srv/b/ "_qs << QString() << QString();
    QTest::newRow("missing or empty value")
        << S::Text << QString() << true << QString() << QString() << QString();
    QTest::newRow("value of the wrong kind")
        << S::WrongKind << QString() << true << QString()
        << u"Invalid or incomplete multibyte or wide character"_qs << u"Brelion 2.0"_qs;
}

void TestSignIn::installationLookup()
{
    QFETCH(InstallKeyValue::State, state);
    QFETCH(QString, value);
    QFETCH(bool, goesOn);
    QFETCH(QString, installDir);
    QFETCH(QString, boxText);
    QFETCH(QString, boxCaption);

    TrainerRun run;
    run.key.value = {state, value,
                     state == InstallKeyValue::State::WrongKind
                         ? u"Invalid or incomplete multibyte or wide character"_qs
                         : QString()};
    QCOMPARE(run.create(), goesOn);
    QCOMPARE(run.login->InstallDir(), installDir);
    QVERIFY(!run.login->isVisible());
    if (boxText.isEmpty()) {
        QVERIFY(run.boxes.shown.isEmpty());
    } else {
        QCOMPARE(run.boxes.shown.size(), 1);
        QCOMPARE(run.boxes.shown[0].text, boxText);
        QCOMPARE(run.boxes.shown[0].caption, boxCaption);
        QCOMPARE(run.boxes.shown[0].icon, BoxIcon::Error);
    }
    QVERIFY(!QFile::exists(run.install.journalPath()));
}

void TestSignIn::blankSurnameWarns_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks and tabs") << u"  \t "_qs;
    QTest::newRow("control characters") << u"\x01\x02\x1f"_qs;
}

void TestSignIn::blankSurnameWarns()
{
    QFETCH(QString, typed);
    TrainerRun run;
    QVERIFY(!run.signIn(typed));

    QCOMPARE(run.boxes.shown.size(), 1);
    QCOMPARE(run.boxes.shown[0].text, u"Введите фамилию!"_qs);
    QCOMPARE(run.boxes.shown[0].caption, QString());
    QCOMPARE(run.boxes.shown[0].icon, BoxIcon::Warning);
    QVERIFY(run.login->isVisible());
    QCOMPARE(run.login->findChild<QLineEdit*>(u"Edit1"_qs)->text(), typed);
    QVERIFY(run.login->Surname().isEmpty());
    QVERIFY(!QFile::exists(run.install.journalPath()));
}

void TestSignIn::headerIsJournalledByteForByte()
{
    TrainerRun run;
    TMainForm* mainForm = run.signIn(u" \tПримеров Пётр\t "_qs);
    QVERIFY(mainForm);
    QVERIFY(mainForm->isVisible());
    QVERIFY(!run.login->isVisible());
    QCOMPARE(run.login->Surname(), u"Примеров Пётр"_qs);
    QVERIFY(run.boxes.shown.isEmpty());

    const QByteArray expected = QByteArray(39, '*') + " //9:05:07\r\n" +
                                "\xcf\xf0\xee\xe3\xf0\xe0\xec\xec\xe0 \xe7\xe0\xef\xf3\xf9\xe5"
                                "\xed\xe0. //9:05:07\r\n" +
                                "\xd4\xe0\xec\xe8\xeb\xe8\xff: \xcf\xf0\xe8\xec\xe5\xf0\xee\xe2 "
                                "\xcf\xb8\xf2\xf0 //9:05:07\r\n" +
                                "-=-=-=-=-=-=-=-=-=-=-=-=-=- //9:05:07\r\n";
    QCOMPARE(run.install.journalBytes(), expected);
}

void TestSignIn::enterInTheEditBoxSignsIn()
{
    TrainerRun run;
    QVERIFY(run.create());
    run.login->show();
    auto* edit = run.login->findChild<QLineEdit*>(u"Edit1"_qs);
    typeText(edit, u"Иванов"_qs);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(run.context.MainForm);
    QCOMPARE(run.install.journalMessages().value(2), u"Фамилия: Иванов"_qs);
}

void TestSignIn::journalFailureStopsTheHeaderOnly()
{
    TrainerRun run;
    run.key.value.text = run.install.dir() + u"/absent"_qs;
    TMainForm* mainForm = run.signIn();
    QVERIFY(mainForm);

    // One default error box for the first line; the lines after it are not attempted.
    QCOMPARE(run.boxes.shown.size(), 1);
    const QString text = run.boxes.shown[0].text;
    QVERIFY2(text.contains(Journal::pathFor(run.key.value.text)), qPrintable(text));
    QVERIFY2(text.contains(systemWords(ENOENT, kWindowsPathNotFound)), qPrintable(text));
    QCOMPARE(run.boxes.shown[0].caption, u"Brelion 2.0"_qs);
    QCOMPARE(run.boxes.shown[0].icon, BoxIcon::Error);
    QVERIFY(mainForm->isVisible());
    QVERIFY(!run.login->isVisible());
    QCOMPARE(run.login->Surname(), u"Примеров"_qs);
    QCOMPARE(run.exitStatus, -1);
}

void TestSignIn::closingBeforeSignInEndsTheRun()
{
    TrainerRun run;
    QVERIFY(run.create());
    run.login->show();
    QVERIFY(run.login->close());
    QCOMPARE(run.exitStatus, 0);
    QVERIFY(!QFile::exists(run.install.journalPath()));
}

void TestSignIn::surnameTakesOnlyWindows1251()
{
    TrainerRun run;
    QVERIFY(run.create());
    run.login->show();
    auto* edit = run.login->findChild<QLineEdit*>(u"Edit1"_qs);
    typeText(edit, u"Ив"_qs);
    typeText(edit, u"中"_qs);
    QCOMPARE(edit->text(), u"Ив"_qs);

    QGuiApplication::clipboard()->setText(u"анов😀"_qs);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), u"Ив"_qs);
    // U+0098 stands for the byte Windows-1251 leaves unassigned, which stops `iconv -f cp1251`.
    QGuiApplication::clipboard()->setText(u"ан\u0098ов"_qs);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), u"Ив"_qs);
    QGuiApplication::clipboard()->setText(u"анов"_qs);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), u"Иванов"_qs);
}

// Whatever reaches the surname box by other ways, the journal never holds the unassigned byte.
void TestSignIn::unassignedByteNeverReachesTheJournal()
{
    TrainerRun run;
    QVERIFY(run.signIn(u"Ив\u0098анов"_qs));
    const QByteArray bytes = run.install.journalBytes();
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!bytes.contains('\x98'));
    QVERIFY(bytes.contains("\xc8\xe2\x1a\xe0\xed\xee\xe2"));
}

void TestSignIn::altTypesNothing_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<bool>("typed");

    using M = Qt::KeyboardModifiers;
    QTest::newRow("letter") << Qt::Key_A << M(Qt::NoModifier) << u"ф"_qs << true;
    QTest::newRow("Shift+letter") << Qt::Key_A << M(Qt::ShiftModifier) << u"Ф"_qs << true;
    QTest::newRow("Alt+letter") << Qt::Key_A << M(Qt::AltModifier) << u"ф"_qs << false;
    QTest::newRow("Alt+Shift+letter")
        << Qt::Key_A << (Qt::AltModifier | Qt::ShiftModifier) << u"Ф"_qs << false;
    QTest::newRow("Alt+digit") << Qt::Key_5 << M(Qt::AltModifier) << u"5"_qs << false;
    QTest::newRow("Alt+blank") << Qt::Key_Space << M(Qt::AltModifier) << u" "_qs << false;
    // AltGr arrives as Ctrl+Alt on Windows and types its character.
    QTest::newRow("AltGr euro") << Qt::Key_E << (Qt::ControlModifier | Qt::AltModifier) << u"€"_qs
                                << true;
}

void TestSignIn::altTypesNothing()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, keyText);
    QFETCH(bool, typed);

    TrainerRun run;
    QVERIFY(run.create());
    run.login->show();
    auto* edit = run.login->findChild<QLineEdit*>(u"Edit1"_qs);
    edit->setText(u"Ив"_qs);
    edit->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, keyText);
    QApplication::sendEvent(edit, &press);
    QCOMPARE(edit->text(), typed ? u"Ив"_qs + keyText : u"Ив"_qs);
}

// What a screen reader says when the focus enters the box.
void TestSignIn::editBoxIsNamedByItsLabel()
{
    TrainerRun run;
    QVERIFY(run.create());
    QAccessibleInterface* face =
        QAccessible::queryAccessibleInterface(run.login->findChild<QLineEdit*>(u"Edit1"_qs));
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), u"Введите свою фамилию:"_qs);
}

void TestSignIn::pastedLineBreakStaysOneJournalLine()
{
    TrainerRun run;
    QVERIFY(run.signIn(u"Ив\r\nанов\n//"_qs));
    const QStringList lines = run.install.journalLines();
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[2], u"Фамилия: Ив  анов // //9:05:07"_qs);
}

void TestSignIn::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // The label is as large as its text in the font in use (see the test of texts that fit).
    QTest::newRow("Label1") << u"Label1"_qs << QRect(QPoint(16, 8), QSize())
                            << u"Введите свою фамилию:"_qs;
    QTest::newRow("Edit1") << u"Edit1"_qs << QRect(16, 24, 185, 21) << QString();
    QTest::newRow("Button1") << u"Button1"_qs << QRect(216, 24, 75, 25) << u"OK"_qs;
}

void TestSignIn::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    TrainerRun run;
    QVERIFY(run.create());
    QCOMPARE(run.login->windowTitle(), u"Brelion 2.0"_qs);
    QCOMPARE(run.login->size(), QSize(306, 65));
    QCOMPARE(run.login->minimumSize(), run.login->maximumSize());
    QVERIFY(!(run.login->windowFlags() & Qt::WindowMinMaxButtonsHint));
    QWidget* control = run.login->findChild<QWidget*>(name);
    QVERIFY(control);
    if (geometry.isEmpty())
        QCOMPARE(control->pos(), geometry.topLeft());
    else
        QCOMPARE(control->geometry(), geometry);
    if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), text);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
        QVERIFY(button->isDefault());
    }
}

void TestSignIn::focusGoesToTheEditBox()
{
    TrainerRun run;
    QVERIFY(run.create());
    run.login->show();
    QVERIFY(QTest::qWaitForWindowActive(run.login.get()));
    QCOMPARE(QApplication::focusWidget(), run.login->findChild<QLineEdit*>(u"Edit1"_qs));
    // Tab order: the edit box, then the button.
    QCOMPARE(run.login->findChild<QLineEdit*>(u"Edit1"_qs)->nextInFocusChain(),
             run.login->findChild<QPushButton*>(u"Button1"_qs));
}

QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
