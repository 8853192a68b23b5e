#include "app/journal.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

class TestJournal final : public QObject
{
    Q_OBJECT

private slots:
    void lineBytes_data();
    void lineBytes();
    void timeFormatLeavesOutTheZone_data();
    void timeFormatLeavesOutTheZone();
    void createdOnFirstUseThenAppended();
    void newLineAfterACutLastLine();
    void pathIsAPlainJoin_data();
    void pathIsAPlainJoin();
    void installDirIsAskedAtEveryLine();
    void failureRaisesWithTheSystemsWords_data();
    void failureRaisesWithTheSystemsWords();
    void twoProcessesLoseNoLine();
};

void TestJournal::lineBytes_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("morning, no leading zero")
        << u"Программа запущена."_qs << u"H:mm:ss"_qs << QTime(9, 5, 7)
        << QByteArray("\xcf\xf0\xee\xe3\xf0\xe0\xec\xec\xe0 \xe7\xe0\xef\xf3\xf9\xe5\xed\xe0. "
                      "//9:05:07\r\n");
    QTest::newRow("afternoon") << u"Оценка: 4"_qs << u"H:mm:ss"_qs << QTime(14, 30, 0)
                               << QByteArray("\xce\xf6\xe5\xed\xea\xe0: 4 //14:30:00\r\n");
    QTest::newRow("12-hour clock with marker after")
        << u"x"_qs << u"h:mm:ss AP"_qs << QTime(14, 30, 0) << QByteArray("x //2:30:00 PM\r\n");
    QTest::newRow("12-hour clock with marker before")
        << u"x"_qs << u"AP h:mm:ss"_qs << QTime(9, 5, 7) << QByteArray("x //AM 9:05:07\r\n");
    QTest::newRow("slashes in the message are written unchanged")
        << u"Фамилия: a //b"_qs << u"H:mm:ss"_qs << QTime(9, 5, 7)
        << QByteArray("\xd4\xe0\xec\xe8\xeb\xe8\xff: a //b //9:05:07\r\n");
    QTest::newRow("line breaks and NUL become blanks")
        << u"a\r\nb\nc\rd\0e"_qs << u"H:mm:ss"_qs << QTime(9, 5, 7)
        << QByteArray("a  b c d e //9:05:07\r\n");
    QTest::newRow("non-breaking space is byte 160")
        << u"\u00a0"_qs << u"H:mm:ss"_qs << QTime(0, 0, 0) << QByteArray("\xa0 //0:00:00\r\n");
    QTest::newRow("the 39 asterisks") << QString(39, QLatin1Char('*')) << u"H:mm:ss"_qs
                                      << QTime(9, 41, 2) << QByteArray(39, '*') + " //9:41:02\r\n";
}

void TestJournal::lineBytes()
{
    QFETCH(QString, message);
    QFETCH(QString, format);
    QFETCH(QTime, time);
    QFETCH(QByteArray, bytes);

    FakeClock clock;
    const Journal journal([] { return QString(); }, clock, format);
    QCOMPARE(journal.lineBytes(message, time), bytes);
}

void TestJournal::timeFormatLeavesOutTheZone_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");

    // Qt's long formats carry a zone field ("t") that the journal leaves out.
    QTest::newRow("Russian") << u"ru_RU"_qs << u"HH:mm:ss"_qs;
    QTest::newRow("American") << u"en_US"_qs << u"h:mm:ss AP"_qs;
    QTest::newRow("German") << u"de_DE"_qs << u"HH:mm:ss"_qs;
}

void TestJournal::timeFormatLeavesOutTheZone()
{
    QFETCH(QString, locale);
    QFETCH(QString, format);
    QCOMPARE(journalTimeFormat(QLocale(locale)), format);
}

void TestJournal::createdOnFirstUseThenAppended()
{
    TempInstall install;
    FakeClock clock;
    Journal journal([&] { return install.dir(); }, clock, u"H:mm:ss"_qs);
    QVERIFY(!QFile::exists(install.journalPath()));

    journal.ToLog(QString(39, QLatin1Char('*')));
    clock.time = QTime(9, 5, 8);
    journal.ToLog(u"Программа запущена."_qs);

    QCOMPARE(install.journalLines(), QStringList({QString(39, QLatin1Char('*')) + u" //9:05:07"_qs,
                                                  u"Программа запущена. //9:05:08"_qs}));
}

void TestJournal::newLineAfterACutLastLine()
{
    TempInstall install;
    {
        QFile file(install.journalPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old text");
    }
    FakeClock clock;
    Journal journal([&] { return install.dir(); }, clock, u"H:mm:ss"_qs);
    journal.ToLog(u"new"_qs);
    // A last line cut short (a killed program, a full disk) is left as it is, and the new line
    // does not continue it.
    QCOMPARE(install.journalBytes(), QByteArray("old text\r\nnew //9:05:07\r\n"));
}

void TestJournal::pathIsAPlainJoin_data()
{
    QTest::addColumn<QString>("installDir");
    QTest::addColumn<QString>("path");

    const QString sep = nativeSeparator();
    QTest::newRow("folder") << u"/srv/brelion2"_qs << u"/srv/brelion2"_qs + sep + u"brelion.log"_qs;
    QTest::newRow("trailing separator doubles")
        << u"/srv/b/"_qs << u"/srv/b/"_qs + sep + u"brelion.log"_qs;
    QTest::newRow("empty folder means the root") << QString() << sep + u"brelion.log"_qs;
    QTest::newRow("relative stays relative") << u"lab"_qs << u"lab"_qs + sep + u"brelion.log"_qs;
}

void TestJournal::pathIsAPlainJoin()
{
    QFETCH(QString, installDir);
    QFETCH(QString, path);
    QCOMPARE(Journal::pathFor(installDir), path);
}

void TestJournal::installDirIsAskedAtEveryLine()
{
    TempInstall first;
    TempInstall second;
    QString current = first.dir();
    FakeClock clock;
    Journal journal([&] { return current; }, clock, u"H:mm:ss"_qs);
    journal.ToLog(u"one"_qs);
    current = second.dir();
    journal.ToLog(u"two"_qs);
    QCOMPARE(first.journalMessages(), QStringList{u"one"_qs});
    QCOMPARE(second.journalMessages(), QStringList{u"two"_qs});
}

void TestJournal::failureRaisesWithTheSystemsWords_data()
{
    QTest::addColumn<QString>("case_");
    QTest::newRow("folder named like the journal") << u"folder"_qs;
    QTest::newRow("missing installation folder") << u"missing"_qs;
    QTest::newRow("installation folder is a file") << u"file"_qs;
}

void TestJournal::failureRaisesWithTheSystemsWords()
{
    QFETCH(QString, case_);
    TempInstall install;
    QString installDir = install.dir();
    if (case_ == u"folder")
        QVERIFY(QDir(install.dir()).mkdir(u"brelion.log"_qs));
    if (case_ == u"missing")
        installDir = install.dir() + u"/absent"_qs;
    if (case_ == u"file") {
        installDir = install.dir() + u"/plain"_qs;
        QFile plain(installDir);
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }

    FakeClock clock;
    Journal journal([&] { return installDir; }, clock, u"H:mm:ss"_qs);
    try {
        journal.ToLog(u"line"_qs);
        QFAIL("the write should have failed");
    } catch (const IoError& error) {
        QVERIFY(!error.text().isEmpty());
    }
}

void TestJournal::twoProcessesLoseNoLine()
{
    TempInstall install;
    const int count = 2000;
    QProcess a;
    QProcess b;
    a.start(QStringLiteral(JOURNAL_WRITER), {install.dir(), u"first"_qs, QString::number(count)});
    b.start(QStringLiteral(JOURNAL_WRITER), {install.dir(), u"second"_qs, QString::number(count)});
    QVERIFY(a.waitForFinished(60000));
    QVERIFY(b.waitForFinished(60000));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);

    const QStringList lines = install.journalLines();
    QCOMPARE(lines.size(), 2 * count);
    const QRegularExpression shape(u"^(first|second) (\\d+) //\\d\\d:\\d\\d:\\d\\d$"_qs);
    QList<int> next{0, 0};
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = shape.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // Each writer's lines arrive whole and in its own order.
        int& expected = next[match.captured(1) == u"first" ? 0 : 1];
        QCOMPARE(match.captured(2).toInt(), expected);
        ++expected;
    }
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
