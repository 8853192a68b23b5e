/*
 * Checks the reading of the trainer's command line at two levels. The first two tests hand
 * argument lists straight to parseStartCommandLine and compare the level, the variant, the help
 * flag and the exact error text. The last one starts the built program as a separate process and
 * checks its exit status and what it prints on each output stream. Both options are optional, and
 * an absent one must stay an empty std::optional instead of turning into a default.
 */
#include "app/startoptions.h"

#include <QProcess>
#include <QTest>

// These types serve as column types of the test tables; QFETCH must name exactly the type its
// column was added with.
Q_DECLARE_METATYPE(std::optional<Level>)
Q_DECLARE_METATYPE(std::optional<qint32>)

// The command line a classroom tool gives the trainer.
class TestStartOptions final : public QObject
{
    Q_OBJECT

private slots:
    void goodCommandLines_data();
    void goodCommandLines();
    void wrongCommandLines_data();
    void wrongCommandLines();
    void wrongCommandLineEndsBeforeAnyWindow_data();
    void wrongCommandLineEndsBeforeAnyWindow();
};

// Values may follow an option as the next word or after an equals sign, and the options may come
// in either order.
void TestStartOptions::goodCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<std::optional<Level>>("level");
    QTest::addColumn<std::optional<qint32>>("variant");

    using L = std::optional<Level>;
    using V = std::optional<qint32>;
    QTest::newRow("none") << QStringList() << L() << V();
    QTest::newRow("level and variant")
        << QStringList{"--level", "hard", "--variant", "3"} << L(Level::Hard) << V(3);
    QTest::newRow("with equals signs")
        << QStringList{"--level=medium", "--variant=8"} << L(Level::Medium) << V(8);
    QTest::newRow("variant first")
        << QStringList{"--variant", "1", "--level", "easy"} << L(Level::Easy) << V(1);
    QTest::newRow("level only") << QStringList{"--level", "easy"} << L(Level::Easy) << V();
    QTest::newRow("variant only") << QStringList{"--variant", "5"} << L() << V(5);
    // Options for Qt reach the parser together with the trainer's own. It has to skip them with
    // their values: "offscreen" must not be reported as a stray word.
    QTest::newRow("Qt's own options pass")
        << QStringList{"-platform", "offscreen", "--level", "hard", "-reverse", "-style=fusion"}
        << L(Level::Hard) << V();
}

void TestStartOptions::goodCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(std::optional<Level>, level);
    QFETCH(std::optional<qint32>, variant);

    // The first element is the program's name, as in argv, and the parser does not treat it as an
    // argument.
    const StartCommandLine read = parseStartCommandLine(QStringList{"brelion"} + arguments);
    QCOMPARE(read.error, QString());
    QVERIFY(!read.help);
    QCOMPARE(read.options.level, level);
    QCOMPARE(read.options.variant, variant);
}

void TestStartOptions::wrongCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown level") << QStringList{"--level", "expert"}
                                   << "неизвестный уровень «expert»: нужен easy, medium или hard";
    QTest::newRow("level in the window's words")
        << QStringList{"--level", "Сложный"}
        << "неизвестный уровень «Сложный»: нужен easy, medium или hard";
    // Level names are matched with regard to case.
    QTest::newRow("level in capitals")
        << QStringList{"--level=HARD"} << "неизвестный уровень «HARD»: нужен easy, medium или hard";
    // Nothing follows the last option, so this is a missing value and not an unknown level.
    QTest::newRow("level without a value")
        << QStringList{"--variant", "2", "--level"} << "у параметра «--level» нет значения";
    // The word after --level is its value whatever it looks like. The leftover "3" is also wrong,
    // but only the first error is reported.
    QTest::newRow("next option taken for the level")
        << QStringList{"--level", "--variant", "3"}
        << "неизвестный уровень «--variant»: нужен easy, medium или hard";
    // 0 and 9 lie just outside the range 1 to 8. Forms such as "+3" and "03" would pass an
    // ordinary number conversion as 3, yet they are refused: only a single plain digit counts. The
    // empty word is a value too, and is quoted as «».
    for (const char* variant : {"0", "9", "10", "+3", "03", "-1", "3.0", "", "три"}) {
        QTest::addRow("variant \"%s\"", variant)
            << QStringList{"--level", "hard", "--variant", QString::fromUtf8(variant)}
            << QStringLiteral("вариант должен быть числом от 1 до 8, а не «%1»")
                   .arg(QString::fromUtf8(variant));
    }
    QTest::newRow("variant without a value")
        << QStringList{"--variant"} << "у параметра «--variant» нет значения";
    // The message names the option without its dashes, and the value after it brings no second
    // complaint.
    QTest::newRow("unknown option")
        << QStringList{"--lesson", "3"} << "неизвестный параметр «lesson»";
    QTest::newRow("a word of its own") << QStringList{"hard"} << "лишний аргумент «hard»";
    QTest::newRow("level twice") << QStringList{"--level", "easy", "--level", "hard"}
                                 << "параметр --level указан дважды";
    // Giving an option twice is an error even when both values agree.
    QTest::newRow("variant twice")
        << QStringList{"--variant=2", "--variant=2"} << "параметр --variant указан дважды";
}

void TestStartOptions::wrongCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    const StartCommandLine read = parseStartCommandLine(QStringList{"brelion"} + arguments);
    QCOMPARE(read.error, error);
    QVERIFY(!read.help);
}

// The status tells the caller how it went: 2 for a command line that cannot be used, 0 for help
// that was asked for.
void TestStartOptions::wrongCommandLineEndsBeforeAnyWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("firstLine");

    QTest::newRow("wrong variant") << QStringList{"--level", "hard", "--variant", "9"} << 2
                                   << "brelion: вариант должен быть числом от 1 до 8, а не «9»";
    QTest::newRow("unknown level") << QStringList{"--level=expert"} << 2
                                   << "brelion: неизвестный уровень «expert»: нужен easy, medium "
                                      "или hard";
    QTest::newRow("help") << QStringList{"--help"} << 0
                          << "Использование: brelion [--level easy|medium|hard] [--variant 1..8]";
}

// The program itself, without a display: a wrong command line is told and ends with status 2
// before Qt looks for one; --help prints the usage and ends with 0.
void TestStartOptions::wrongCommandLineEndsBeforeAnyWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, firstLine);

#ifndef BRELION_PROGRAM
    QSKIP("the trainer is not built for this machine");
#else
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these variables gone the child cannot find a display through them, so a program that
    // created its windows first would fail differently from what is expected here.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(BRELION_PROGRAM), arguments);
    // False after 30 seconds, or if the program could not be started, so a hanging program fails
    // the test instead of blocking it.
    QVERIFY(program.waitForFinished(30000));
    // Checked before the code, because an exit code means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    // Requested help goes to standard output, complaints to standard error.
    const QByteArray out =
        status == 0 ? program.readAllStandardOutput() : program.readAllStandardError();
    QCOMPARE(QString::fromUtf8(out).section(QLatin1Char('\n'), 0, 0), firstLine);
    // The description of the options is printed in both cases, after an error as well as for
    // --help.
    QVERIFY(QString::fromUtf8(out).contains(QStringLiteral("--variant N")));
    // The other stream must stay empty, so a script reading one of them never finds part of the
    // message in the other.
    QCOMPARE(status == 0 ? program.readAllStandardError() : program.readAllStandardOutput(),
             QByteArray());
#endif
}

// The tests need only a core application, so they too run on a machine without a display.
QTEST_GUILESS_MAIN(TestStartOptions)
#include "tst_startoptions.moc"
