// What a pupil can type, paste or find on the disk, through the windows: each case with what
// the trainee sees and what the journal holds afterwards.
#include "bitmaps.h"
#include "exercise/exercisefactory.h"
#include "exercise/picturearea.h"
#include "platform/fileappend.h"
#include "platform/keyfile.h"
#include "support/signin.h"
#include "windowinput.h"

#include "app/SpinEdit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTest>

#include <cerrno>

namespace {

const QString kNoSurnameBox = QStringLiteral("Введите фамилию!");

QStringList headerFor(const QString& surname)
{
    return {QString(39, QLatin1Char('*')) + QStringLiteral(" //9:05:07"),
            QStringLiteral("Программа запущена. //9:05:07"),
            QStringLiteral("Фамилия: ") + surname + QStringLiteral(" //9:05:07"),
            QStringLiteral("-=-=-=-=-=-=-=-=-=-=-=-=-=- //9:05:07")};
}

// Every journal line is one physical line: as many CR LF as lines and no other CR or LF.
bool onePhysicalLineEach(const QByteArray& bytes, int lines)
{
    return bytes.count("\r\n") == lines && bytes.count('\r') == lines &&
           bytes.count('\n') == lines && (bytes.isEmpty() || bytes.endsWith("\r\n"));
}

QStringList boxTexts(const FakeMessageBoxes& boxes)
{
    QStringList texts;
    for (const ShownBox& box : boxes.shown)
        texts.append(box.text);
    return texts;
}

enum class Entry
{
    Type,
    Paste,
    TypeThenPaste
};

// The trainer with the real exercise windows and every Medium picture in place.
struct PictureRun : TrainerRun
{
    PictureRun()
    {
        context.exercises = &factory;
        for (int variant = 1; variant <= 8; ++variant)
            writeMedium(variant, bitmaps::file(40, 30, 24));
    }

    QString mediumPath(int variant) const
    {
        const QString sep = nativeSeparator();
        return install.dir() + sep + u"SC2"_qs + sep + QStringLiteral("sc2%1.bmp").arg(variant);
    }

    void writeMedium(int variant, const QByteArray& bytes) const
    {
        QDir().mkpath(install.dir() + QStringLiteral("/SC2"));
        QFile file(mediumPath(variant));
        QFile::remove(mediumPath(variant));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // Medium, the variant text pasted into the box, then "Начать".
    void startMedium(const QString& variantText)
    {
        TMainForm* form = context.MainForm;
        QTest::mouseClick(form->findChild<QRadioButton*>(QStringLiteral("RadioButton2")),
                          Qt::LeftButton);
        auto* spin = form->findChild<SpinEdit*>(QStringLiteral("SpinEdit1"));
        spin->setFocus();
        spin->selectAll();
        if (variantText.isEmpty())
            QTest::keyClick(spin, Qt::Key_Delete);
        else
            pasteInto(spin, variantText);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    }

    ExerciseWindowFactory factory{context};
};

} // namespace

class TestBadInput final : public QObject
{
    Q_OBJECT

private slots:
    void surname_data();
    void surname();
    void variantText_data();
    void variantText();
    void keyContent_data();
    void keyContent();
    void bitmap_data();
    void bitmap();
};

void TestBadInput::surname_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");      // Edit1 afterwards
    QTest::addColumn<QString>("box");        // the box after OK, if any
    QTest::addColumn<QString>("journalled"); // the Surname in the header; none without sign-in

    const QString million = QStringLiteral("Щ").repeated(1000000);
    QTest::newRow("one million characters")
        << Entry::Paste << million << million << QString() << million;
    QTest::newRow("control characters only")
        << Entry::Paste << QStringLiteral("\x01\x02\t\x1b\x1f")
        << QStringLiteral("\x01\x02\t\x1b\x1f") << kNoSurnameBox << QString();
    QTest::newRow("emoji pasted: refused whole")
        << Entry::Paste << QStringLiteral("Иванов😀") << QString() << kNoSurnameBox << QString();
    QTest::newRow("Greek pasted after typing: the typed text stays")
        << Entry::TypeThenPaste << QStringLiteral("Ωμέγα") << QStringLiteral("Петров") << QString()
        << QStringLiteral("Петров");
    QTest::newRow("Ё and № are in the code page")
        << Entry::Paste << QStringLiteral("Ёлкин №5") << QStringLiteral("Ёлкин №5") << QString()
        << QStringLiteral("Ёлкин №5");
    QTest::newRow("slashes kept as typed")
        << Entry::Type << QStringLiteral("Петров //12:00:00") << QStringLiteral("Петров //12:00:00")
        << QString() << QStringLiteral("Петров //12:00:00");
    QTest::newRow("line breaks pasted")
        << Entry::Paste << QStringLiteral("Петров\r\nИванов\n")
        << QStringLiteral("Петров\r\nИванов\n") << QString() << QStringLiteral("Петров  Иванов");
    // Shown with cat, the escape would clear the teacher's terminal; the journal has blanks.
    QTest::newRow("escape sequence and tab inside")
        << Entry::Paste << QStringLiteral("Пет\x1b[2J\x1b[1;1Hров\tИван\x7f")
        << QStringLiteral("Пет\x1b[2J\x1b[1;1Hров\tИван\x7f") << QString()
        << QStringLiteral("Пет [2J [1;1Hров Иван ");
}

void TestBadInput::surname()
{
    QFETCH(Entry, entry);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    QFETCH(QString, box);
    QFETCH(QString, journalled);

    TrainerRun run;
    QVERIFY(run.create());
    run.login->show();
    auto* edit = run.login->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    if (entry == Entry::Type) {
        typeText(edit, input);
    } else {
        if (entry == Entry::TypeThenPaste)
            typeText(edit, QStringLiteral("Петров"));
        pasteInto(edit, input);
    }
    QCOMPARE(edit->text(), shown);
    QTest::mouseClick(run.login->findChild<QPushButton*>(QStringLiteral("Button1")),
                      Qt::LeftButton);

    QCOMPARE(boxTexts(run.boxes), box.isEmpty() ? QStringList() : QStringList{box});
    const QStringList expected = journalled.isEmpty() ? QStringList() : headerFor(journalled);
    QCOMPARE(run.install.journalLines(), expected);
    QVERIFY(onePhysicalLineEach(run.install.journalBytes(), int(expected.size())));
    // Signed in or not, the trainee is in a window that takes input.
    QCOMPARE(run.login->isVisible(), journalled.isEmpty());
    QCOMPARE(run.context.MainForm != nullptr, !journalled.isEmpty());
}

void TestBadInput::variantText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // the box's text after "Начать"
    QTest::addColumn<int>("variant");

    const QString hundredDigits = QStringLiteral("1234567890").repeated(10);
    QTest::newRow("a hundred digits") << hundredDigits << hundredDigits << 1;
    QTest::newRow("$FF") << QStringLiteral("$FF") << QStringLiteral("$FF") << 1;
    QTest::newRow("0x8") << QStringLiteral("0x8") << QStringLiteral("0x8") << 1;
    QTest::newRow("2,5") << QStringLiteral("2,5") << QStringLiteral("2,5") << 1;
    QTest::newRow("+") << QStringLiteral("+") << QStringLiteral("+") << 1;
    QTest::newRow("-") << QStringLiteral("-") << QStringLiteral("-") << 1;
    QTest::newRow("empty") << QString() << QString() << 1;
    QTest::newRow("one past 32 bits")
        << QStringLiteral("2147483648") << QStringLiteral("2147483648") << 1;
    QTest::newRow("largest 32-bit number")
        << QStringLiteral("2147483647") << QStringLiteral("8") << 8;
    QTest::newRow("smallest 32-bit number")
        << QStringLiteral("-2147483648") << QStringLiteral("1") << 1;
    QTest::newRow("leading blanks") << QStringLiteral("   7") << QStringLiteral("   7") << 7;
    QTest::newRow("trailing blank") << QStringLiteral("7 ") << QStringLiteral("7 ") << 1;
    QTest::newRow("+05") << QStringLiteral("+05") << QStringLiteral("+05") << 5;
}

void TestBadInput::variantText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(int, variant);

    PictureRun run;
    QVERIFY(run.signIn());
    run.startMedium(text);

    auto* spin = run.context.MainForm->findChild<SpinEdit*>(QStringLiteral("SpinEdit1"));
    QCOMPARE(spin->text(), shown);
    QVERIFY(run.boxes.shown.isEmpty());
    ExerciseWindow* window = run.factory.newest(Level::Medium);
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Уровень: средний, вариант %1").arg(variant));
    QCOMPARE(window->variant(), variant);
    QCOMPARE(run.install.journalMessages().mid(4),
             QStringList(
                 {QStringLiteral("Уровень: Средний"), QStringLiteral("Вариант: %1").arg(variant)}));
}

void TestBadInput::keyContent_data()
{
    QTest::addColumn<QByteArray>("content"); // after the installation folder's path, if any
    QTest::addColumn<bool>("withFolder");    // the content follows the temporary folder's path
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("box");       // the box at start-up, if any
    QTest::addColumn<QString>("signInBox"); // the box after signing in, if any
    QTest::addColumn<bool>("posixLimits");  // the case is about POSIX limits of names and paths

    const QString tooLong = systemErrorText(ENAMETOOLONG);
    QTest::newRow("binary") << QByteArray("\xff\xfe\x00\x01\x80\x9c\r\n", 8) << false << true
                            << systemErrorText(EILSEQ) << QString() << false;
    QTest::newRow("NUL after the folder")
        << QByteArray("\0/elsewhere", 11) << true << true << QString() << QString() << false;
    QTest::newRow("ends in CR LF")
        << QByteArray("\r\n") << true << true << QString() << QString() << false;
    QTest::newRow("a name longer than a folder may have")
        << QByteArray("/") + QByteArray(300, 'a') << true << true << QString() << tooLong << true;
    QTest::newRow("a path longer than the system allows")
        << QByteArray("/dir").repeated(1100) << true << true << QString() << tooLong << true;
    QTest::newRow("empty file") << QByteArray() << false << true << QString() << QString() << false;
}

void TestBadInput::keyContent()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, withFolder);
    QFETCH(bool, started);
    QFETCH(QString, box);
    QFETCH(QString, signInBox);
    QFETCH(bool, posixLimits);
    if (posixLimits && onWindows())
        QSKIP("Windows limits the length of names and paths in its own way");

    TrainerRun run;
    const QString keyPath = run.install.dir() + QStringLiteral("/installdir");
    {
        QFile key(keyPath);
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write((withFolder ? QFile::encodeName(run.install.dir()) : QByteArray()) + content);
    }
    run.key.value = KeyFile(keyPath).read();
    QCOMPARE(run.create(), started);
    QCOMPARE(boxTexts(run.boxes), box.isEmpty() ? QStringList() : QStringList{box});
    if (!box.isEmpty()) {
        QCOMPARE(run.boxes.shown.at(0).caption, QStringLiteral("Brelion 2.0"));
        QCOMPARE(run.boxes.shown.at(0).icon, BoxIcon::Error);
    }
    if (!withFolder) {
        // No installation folder: signing in would write brelion.log at the root of the disk.
        QCOMPARE(run.login->InstallDir(), QString());
        return;
    }

    run.boxes.shown.clear();
    QVERIFY(run.signIn(QStringLiteral("Петров")));
    QVERIFY(run.context.MainForm->isVisible());
    QCOMPARE(run.boxes.shown.size(), signInBox.isEmpty() ? 0 : 1);
    if (!signInBox.isEmpty())
        QVERIFY2(run.boxes.shown.at(0).text.contains(signInBox),
                 qPrintable(run.boxes.shown.at(0).text));
    const QStringList expected =
        signInBox.isEmpty() ? headerFor(QStringLiteral("Петров")) : QStringList();
    QCOMPARE(run.install.journalLines(), expected);
}

void TestBadInput::bitmap_data()
{
    using bitmaps::Coding;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("special"); // "folder", "loop" or nothing
    QTest::addColumn<int>("bits");        // of a bitmap that must load; 0 for one refused

    const QByteArray whole = bitmaps::file(40, 30, 24);
    QByteArray huge = bitmaps::file(4, 4, 24);
    bitmaps::put32(huge, 18, 100000);
    bitmaps::put32(huge, 22, 100000);
    QByteArray hugeRle = bitmaps::file(4, 4, 8, Coding::Rle8);
    bitmaps::put32(hugeRle, 18, 30000);
    bitmaps::put32(hugeRle, 22, 30000);

    QTest::newRow("cut short") << whole.left(whole.size() / 2) << QString() << 0;
    QTest::newRow("header only") << whole.left(54) << QString() << 0;
    QTest::newRow("empty") << QByteArray() << QString() << 0;
    QTest::newRow("claims 100000 x 100000") << huge << QString() << 0;
    QTest::newRow("run-length coded, claims 30000 x 30000") << hugeRle << QString() << 0;
    QTest::newRow("not a bitmap") << QByteArray("GIF89a\x01\x00\x01\x00", 10) << QString() << 0;
    QTest::newRow("a folder") << QByteArray() << QStringLiteral("folder") << 0;
    QTest::newRow("a link loop") << QByteArray() << QStringLiteral("loop") << 0;
    QTest::newRow("1 bit") << bitmaps::file(41, 30, 1) << QString() << 1;
    QTest::newRow("4 bits") << bitmaps::file(41, 30, 4) << QString() << 4;
    QTest::newRow("8 bits") << bitmaps::file(41, 30, 8) << QString() << 8;
    QTest::newRow("24 bits") << bitmaps::file(41, 30, 24) << QString() << 24;
    QTest::newRow("8 bits run-length coded")
        << bitmaps::file(41, 30, 8, Coding::Rle8) << QString() << 8;
    QTest::newRow("4 bits run-length coded")
        << bitmaps::file(41, 30, 4, Coding::Rle4) << QString() << 4;
    QTest::newRow("32 bits, alpha mask, every alpha byte 0")
        << bitmaps::file(41, 30, 32) << QString() << 32;
}

void TestBadInput::bitmap()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, special);
    QFETCH(int, bits);

    PictureRun run;
    const QString path = run.mediumPath(3);
    QFile::remove(path);
    if (special == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (special == QLatin1String("loop"))
        QVERIFY(QFile::link(path, path));
    else
        run.writeMedium(3, bytes);
    QVERIFY(run.signIn());
    run.startMedium(QStringLiteral("3"));

    const QStringList header = run.install.journalMessages().mid(0, 4);
    if (bits == 0) {
        // Refused: the box names the file, the program ends, no exercise is journalled.
        QCOMPARE(boxTexts(run.boxes), QStringList{QStringLiteral("Файл не найден ") + path});
        QCOMPARE(run.boxes.shown.at(0).caption, QStringLiteral("Ошибка"));
        QCOMPARE(run.boxes.shown.at(0).icon, BoxIcon::Error);
        QCOMPARE(run.exitStatus, 1);
        QVERIFY(run.context.MainForm->isVisible());
        QVERIFY(!run.factory.newest(Level::Medium));
        QCOMPARE(run.install.journalMessages().size(), 4);
        return;
    }

    QVERIFY2(run.boxes.shown.isEmpty(), qPrintable(boxTexts(run.boxes).join(u'|')));
    ExerciseWindow* window = run.factory.newest(Level::Medium);
    QVERIFY(window && window->isVisible());
    auto* area = window->findChild<PictureArea*>(QStringLiteral("Image1"));
    const QImage picture = area->picture();
    QCOMPARE(picture.size(), QSize(41, 30));
    // What the window draws, too: every picture opaque, whatever alpha its file holds.
    const QImage drawn = area->grab().toImage();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb expected = bitmaps::expectedPixel(x, y, bits);
            if (picture.pixel(x, y) != expected || drawn.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2 is wrong").arg(x).arg(y)));
        }
    }
    QCOMPARE(run.install.journalMessages().mid(4),
             QStringList({QStringLiteral("Уровень: Средний"), QStringLiteral("Вариант: 3")}));
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
