#include "journal/journal.h"
#include "support/fakes.h"
#include "teacher/journalreader.h"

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
    void timeText_data();
    void timeText();
    void everyLocaleWritesATimeTheTeacherReads();
    void createdOnFirstUseThenAppended();
    void newLineAfterACutLastLine();
    void pathIsAPlainJoin_data();
    void pathIsAPlainJoin();
    void installDirIsAskedAtEveryLine();
    void failureRaisesWithTheSystemsWords_data();
    void failureRaisesWithTheSystemsWords();
    void keptLinesComeFirstOnceTheFileOpens_data();
    void keptLinesComeFirstOnceTheFileOpens();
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
    // A surname with an escape sequence would clear the teacher's terminal, or retitle it, when
    // the journal is shown with cat; every control character reaches the file as a blank.
    QTest::newRow("escape sequences and other control characters become blanks")
        << u"Фамилия: \x1b[2J\x1b]0;x\x07\tA\vB\fC\x7f\x01\x1f"_qs << u"H:mm:ss"_qs
        << QTime(9, 5, 7)
        << QByteArray("\xd4\xe0\xec\xe8\xeb\xe8\xff:  [2J ]0;x  A B C    //9:05:07\r\n");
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

void TestJournal::timeText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");

    // Qt's long formats, reduced to the hour, minute and second with the separators between them.
    QTest::newRow("Russian") << u"ru_RU"_qs << QTime(9, 5, 7) << u"09:05:07"_qs;
    QTest::newRow("American afternoon") << u"en_US"_qs << QTime(21, 5, 7) << u"9:05:07 PM"_qs;
    QTest::newRow("American midnight") << u"en_US"_qs << QTime(0, 30, 59) << u"12:30:59 AM"_qs;
    QTest::newRow("American noon") << u"en_US"_qs << QTime(12, 0, 0) << u"12:00:00 PM"_qs;
    QTest::newRow("Canadian English marker with dots")
        << u"en_CA"_qs << QTime(9, 5, 7) << u"9:05:07 A.M."_qs;
    // "HH:mm:ss, t": the comma after the zone's place goes with the zone.
    QTest::newRow("Belarusian") << u"be_BY"_qs << QTime(7, 8, 45) << u"07:08:45"_qs;
    // "'Klock' H.mm:ss (t)": the words and brackets around the time go.
    QTest::newRow("Low German") << u"nds_DE"_qs << QTime(9, 5, 7) << u"9.05:07"_qs;
    // "HH 'h' mm 'min' ss 's' t": words between the fields become colons.
    QTest::newRow("French (Canada)") << u"fr_CA"_qs << QTime(7, 7, 46) << u"07:07:46"_qs;
    // The locale's digits and markers that Windows-1251 lacks: the digits 0 to 9, AM and PM.
    QTest::newRow("Arabic") << u"ar_EG"_qs << QTime(21, 5, 7) << u"9:05:07 PM"_qs;
    QTest::newRow("Persian") << u"fa_IR"_qs << QTime(21, 5, 7) << u"21:05:07"_qs;
    QTest::newRow("Bengali") << u"bn_BD"_qs << QTime(9, 5, 7) << u"9:05:07 AM"_qs;
    // "AP h시 m분 s초 t": the marker before, one-digit fields written with two.
    QTest::newRow("Korean") << u"ko_KR"_qs << QTime(14, 3, 4) << u"PM 2:03:04"_qs;
}

void TestJournal::timeText()
{
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QFETCH(QString, text);
    QCOMPARE(journalTimeFormat(QLocale(locale)).text(time), text);
}

// Every regional setting Qt knows writes a header that the teacher's program reads back as one
// run of the right surname, at a time whose numbers and marker give back the time written.
void TestJournal::everyLocaleWritesATimeTheTeacherReads()
{
    static const QRegularExpression timeShape(
        uR"(^(?:(\S+) )?(\d{1,2})\D(\d{2})\D(\d{2})(?: (\S+))?$)"_qs);
    const QList<QTime> times{QTime(9, 5, 7), QTime(21, 5, 7), QTime(0, 30, 59), QTime(12, 0, 0)};
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    QVERIFY(locales.size() > 500);

    FakeClock clock;
    QStringList failures;
    for (const QLocale& locale : locales) {
        const Journal journal([] { return QString(); }, clock, QString(), locale);
        QByteArray bytes;
        for (const QTime& time : times) {
            for (const QString& message : {QString(39, QLatin1Char('*')), u"Программа запущена."_qs,
                                           u"Фамилия: Примеров"_qs, kJournalSeparator})
                bytes += journal.lineBytes(message, time);
        }
        const JournalReport report = readJournal(bytes);
        const auto fail = [&](const QString& why) {
            failures.append(locale.name() + u" ("_qs + locale.timeFormat(QLocale::LongFormat) +
                            u"): "_qs + why);
        };
        if (!report.notes.isEmpty() || report.runs.size() != times.size()) {
            fail(u"%1 runs, %2 lines not read"_qs.arg(report.runs.size()).arg(report.notes.size()));
            continue;
        }
        QStringList markers;
        for (qsizetype i = 0; i < times.size(); ++i) {
            const RunRecord& run = report.runs.at(i);
            const QRegularExpressionMatch match = timeShape.match(run.time);
            if (run.surname != u"Примеров"_qs || !match.hasMatch()) {
                fail(u"surname \"%1\", time \"%2\""_qs.arg(run.surname, run.time));
                break;
            }
            const QString marker = match.captured(1) + match.captured(5);
            const int hour = match.captured(2).toInt();
            const QTime& time = times.at(i);
            const bool sameHour =
                marker.isEmpty() ? hour == time.hour() : hour % 12 == time.hour() % 12 && hour > 0;
            if (!sameHour || match.captured(3).toInt() != time.minute() ||
                match.captured(4).toInt() != time.second()) {
                fail(u"%1 written as \"%2\""_qs.arg(time.toString(), run.time));
                break;
            }
            markers.append(marker);
        }
        // A 12-hour clock: one marker for the morning, another for the afternoon.
        if (markers.size() == times.size() && !markers.at(0).isEmpty() &&
            (markers.at(0) != markers.at(2) || markers.at(1) != markers.at(3) ||
             markers.at(0) == markers.at(1)))
            fail(u"markers "_qs + markers.join(u", "_qs));
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 10).join(u"\n"_qs)));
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

void TestJournal::keptLinesComeFirstOnceTheFileOpens_data()
{
    QTest::addColumn<int>("failures");
    QTest::newRow("one line kept") << 1;
    QTest::newRow("three lines kept") << 3;
}

// Lines that could not be written are kept with the time they were meant for and reach the file,
// in order and before the next line, once it can be written; the box says how many wait.
void TestJournal::keptLinesComeFirstOnceTheFileOpens()
{
    QFETCH(int, failures);
    TempInstall install;
    FakeClock clock;
    Journal journal([&] { return install.dir(); }, clock, u"H:mm:ss"_qs);
    journal.ToLog(u"before"_qs);

    // A folder in the journal's place: no write can open the file.
    QVERIFY(QFile::remove(install.journalPath()));
    QVERIFY(QDir().mkdir(install.journalPath()));
    QStringList expected;
    for (int i = 0; i < failures; ++i) {
        clock.time = QTime(9, 10, i);
        const QString message = u"kept %1"_qs.arg(i);
        expected << message + u" //9:10:0%1"_qs.arg(i);
        try {
            journal.ToLog(message);
            QFAIL("the write should have failed");
        } catch (const IoError& error) {
            QVERIFY2(error.text().contains(install.journalPath()), qPrintable(error.text()));
            QVERIFY2(error.text().contains(u"Строк, ждущих записи: %1."_qs.arg(i + 1)),
                     qPrintable(error.text()));
        }
        QCOMPARE(journal.heldLines().size(), i + 1);
    }

    QVERIFY(QDir().rmdir(install.journalPath()));
    clock.time = QTime(9, 11, 0);
    journal.ToLog(u"after"_qs);
    expected << u"after //9:11:00"_qs;
    QCOMPARE(install.journalLines(), expected);
    QVERIFY(journal.heldLines().isEmpty());
    QCOMPARE(journal.lastWritten().size(), failures + 1);
    QCOMPARE(journal.lastLine(), encodeJournalText(u"after //9:11:00"_qs) + "\r\n");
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
