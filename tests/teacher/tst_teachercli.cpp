// brelion-teacher --csv / --summary as scripts call it: on a machine without a display.
#include "journal/journal.h"
#include "journal/runlog.h"
#include "support/fakes.h"
#include "support/recordedrun.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray outBytes;
};

Result runTeacher(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A program that opened a window here would abort: there is no X server to connect to.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(BRELION_TEACHER_EXE), arguments);
    if (!process.waitForFinished(30000))
        return {};
    Result result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.outBytes = process.readAllStandardOutput();
    result.out = QString::fromUtf8(result.outBytes);
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

class TestTeacherCli final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void prints_data();
    void prints();
    void csvIsTheSpreadsheetFile();
    void printsNoControlCharacter();
    void choosesLessonsAcrossJournals_data();
    void choosesLessonsAcrossJournals();
    void idOfOtherContentInAnotherJournalIsDoubted_data();
    void idOfOtherContentInAnotherJournalIsDoubted();

private:
    QTemporaryDir m_dir;
    QString m_journal;
};

void TestTeacherCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The teacher's own settings (the bell schedule) from a folder of the test, not the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    m_journal = m_dir.filePath(QStringLiteral("brelion.log"));
    QFile file(m_journal);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QStringList lines{QString(39, QLatin1Char('*')) + " //9:41:02",
                            "Программа запущена. //9:41:02",
                            "Фамилия: Примеров //9:41:02",
                            kJournalSeparator + " //9:41:02",
                            "Уровень: Средний //9:41:15",
                            "Вариант: 3 //9:41:15",
                            "Оценка: 4 //9:44:50",
                            kJournalSeparator + " //9:44:50",
                            "Что-то чужое"};
    for (const QString& line : lines)
        file.write(encodeJournalText(line) + "\r\n");

    QFile binary(m_dir.filePath(QStringLiteral("picture.log")));
    QVERIFY(binary.open(QIODevice::WriteOnly));
    for (int i = 0; i < 100000; ++i)
        binary.putChar(char((i * 7919) % 251));
}

void TestTeacherCli::prints_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString journal = m_dir.filePath(QStringLiteral("brelion.log"));
    QTest::newRow("summary")
        << QStringList{"--summary", journal} << 0
        << "Примеров: запусков 1, начато 1, с оценкой 1, не выполнено 0, без итога 0; Средний: 4 "
           "(средний балл 4,00)"
        << "";
    QTest::newRow("summary names unknown lines")
        << QStringList{"--summary", journal} << 0 << "строка 9: неизвестная строка: Что-то чужое"
        << "";
    QTest::newRow("csv puts unknown lines on the error stream")
        << QStringList{"--csv", journal} << 0 << "\"Примеров\";\"1\";\"1\";\"1\""
        << "строка 9: неизвестная строка: Что-то чужое";
    QTest::newRow("file missing") << QStringList{"--csv", m_dir.filePath("none.log")} << 1 << ""
                                  << m_dir.filePath("none.log");
    QTest::newRow("unknown option") << QStringList{"--xml", journal} << 2 << ""
                                    << "неизвестный параметр --xml";
    QTest::newRow("lesson without its number")
        << QStringList{"--summary", "--lesson", "22.12.2026", journal} << 2 << ""
        << "урок указывается как ДД.ММ.ГГГГ:N";
    QTest::newRow("not a date") << QStringList{"--csv", "--from", "22/12/2026", journal} << 2 << ""
                                << "дата указывается как ДД.ММ.ГГГГ: 22/12/2026";
    QTest::newRow("no value") << QStringList{"--csv", journal, "--to"} << 2 << ""
                              << "после --to нужно значение";
    QTest::newRow("a filter for the window")
        << QStringList{"--from", "01.12.2026", journal} << 2 << ""
        << "действует с --csv";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--lesson ДД.ММ.ГГГГ:N"
                          << "";
    QTest::newRow("summary says the runs were rebuilt")
        << QStringList{"--summary", journal} << 0
        << "Записи о запусках нет: все запуски восстановлены по журналу."
        << "";
    QTest::newRow("not a journal")
        << QStringList{"--summary", m_dir.filePath("picture.log")} << 1 << ""
        << "это не журнал тренажёра";
    // Qt would abort on the missing display with its own English words and status 134.
    QTest::newRow("window without a display") << QStringList{journal} << 1 << ""
                                              << "нет дисплея, окно открыть нельзя";
}

void TestTeacherCli::prints()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // Windows has no display to be missing; under Wine without one the window cannot be made.
    if (onWindows() && QByteArrayView(QTest::currentDataTag()) == "window without a display")
        QSKIP("a Windows program always has its window system");

    const Result result = runTeacher(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.out.contains(out), qPrintable(result.out));
    QVERIFY2(result.err.contains(err), qPrintable(result.err));
    if (exitCode != 0)
        QVERIFY(result.out.isEmpty());
}

void TestTeacherCli::csvIsTheSpreadsheetFile()
{
    const Result result = runTeacher({QStringLiteral("--csv"), m_journal});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.outBytes.startsWith("\xEF\xBB\xBF\"Фамилия\";"));
    QCOMPARE(result.outBytes.count("\r\n"), 2);
    QVERIFY(result.outBytes.endsWith("\"\r\n"));
}

void TestTeacherCli::printsNoControlCharacter()
{
    // A surname pasted with an escape sequence that would recolour or retitle the terminal.
    const QString path = m_dir.filePath(QStringLiteral("escape.log"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (const QString& line : {QString(39, QLatin1Char('*')) + " //9:41:02",
                                QStringLiteral("Программа запущена. //9:41:02"),
                                QStringLiteral("Фамилия: Ив\x1B]0;pwned\x07анов\x1B[2J //9:41:02"),
                                QStringLiteral("\x1B[31mчужая строка\x08\x08")})
        file.write(line.toUtf8() + "\r\n");
    file.close();
    for (const char* mode : {"--summary", "--csv"}) {
        const Result result = runTeacher({QLatin1String(mode), path});
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.out.contains(QStringLiteral("Ив\uFFFD]0;pwned\uFFFDанов\uFFFD[2J")));
        for (const QByteArray& bytes : {result.outBytes, result.err.toUtf8()}) {
            for (const char c : bytes) {
                const auto u = static_cast<unsigned char>(c);
                QVERIFY2(u >= 0x20 || c == '\n' || c == '\r', mode);
            }
        }
    }
}

void TestTeacherCli::choosesLessonsAcrossJournals_data()
{
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<QStringList>("pupils");

    QTest::newRow("everything") << QStringList{} << QStringList{"Андреев", "Борисова", "Власов"};
    // 8:35 and 9:05 are the first lesson; 9:30, after the 10-minute break, the second.
    QTest::newRow("first lesson") << QStringList{"--lesson", "21.12.2026:1"}
                                  << QStringList{"Андреев", "Борисова"};
    QTest::newRow("second lesson")
        << QStringList{"--lesson", "21.12.2026:2"} << QStringList{"Власов"};
    QTest::newRow("a lesson nobody had")
        << QStringList{"--lesson", "2026-12-22:5"} << QStringList{};
    QTest::newRow("from the 22nd") << QStringList{"--from", "22.12.2026"} << QStringList{"Андреев"};
    QTest::newRow("up to the 21st")
        << QStringList{"--to", "21.12.2026"} << QStringList{"Андреев", "Борисова", "Власов"};
}

void TestTeacherCli::choosesLessonsAcrossJournals()
{
    QFETCH(QStringList, filter);
    QFETCH(QStringList, pupils);
    // Two computers with a journal each, and a copy of the first (with its record) taken along.
    QTemporaryDir dir;
    const QString pc1 = dir.filePath(QStringLiteral("pc1.log"));
    const QString pc2 = dir.filePath(QStringLiteral("pc2.log"));
    const QString copy = dir.filePath(QStringLiteral("copy.log"));
    const QDate day(2026, 12, 21);
    writeRecordedRun(pc1, QStringLiteral("Андреев"), {"E1=5"}, QDateTime(day, QTime(8, 35)));
    writeRecordedRun(pc2, QStringLiteral("Борисова"), {"E2=4"}, QDateTime(day, QTime(9, 5)));
    writeRecordedRun(pc2, QStringLiteral("Власов"), {"M3=3"}, QDateTime(day, QTime(9, 30)));
    writeRecordedRun(pc1, QStringLiteral("Андреев"), {"H1=2"},
                     QDateTime(day.addDays(1), QTime(10, 40)));
    QVERIFY(QFile::copy(pc1, copy));
    QVERIFY(QFile::copy(runRecordPathFor(pc1), runRecordPathFor(copy)));

    const Result csv = runTeacher(QStringList{"--csv"} + filter + QStringList{pc1, pc2, copy});
    QCOMPARE(csv.exitCode, 0);
    QStringList rows = csv.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1);
    QStringList shown;
    for (const QString& row : rows)
        shown << row.section(QLatin1Char(';'), 0, 0).remove(QLatin1Char('"'));
    QCOMPARE(shown, pupils);
    // The copy adds nothing: Andreev's runs count once.
    if (pupils.contains(QStringLiteral("Андреев")) && filter.isEmpty())
        QVERIFY2(rows.first().startsWith(QStringLiteral("\"Андреев\";\"2\";")),
                 qPrintable(rows.first()));

    const Result summary =
        runTeacher(QStringList{"--summary"} + filter + QStringList{pc1, pc2, copy});
    QCOMPARE(summary.exitCode, 0);
    QVERIFY2(summary.out.contains(QStringLiteral("Учеников: %1.").arg(pupils.size())),
             qPrintable(summary.out));
    if (filter.value(0) == QStringLiteral("--lesson"))
        QVERIFY(summary.out.startsWith(QStringLiteral("Урок: ")));
}

void TestTeacherCli::idOfOtherContentInAnotherJournalIsDoubted_data()
{
    QTest::addColumn<QString>("id"); // both rooms' runs under it; empty: the first room's own
    QTest::newRow("the trainer's id") << QString();
    QTest::newRow("an id written by hand") << QStringLiteral("урок-3 \"пк7\"");
    QTest::newRow("hex digits in capitals") << QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
}

// A run id that a record line written by hand into another room's record reuses for other
// content: that run is counted, not taken for a copy of the first and dropped, and it is doubted.
void TestTeacherCli::idOfOtherContentInAnotherJournalIsDoubted()
{
    QFETCH(QString, id);
    QTemporaryDir dir;
    const QString room1 = dir.filePath(QStringLiteral("room1.log"));
    const QString room2 = dir.filePath(QStringLiteral("room2.log"));
    const QDateTime at(QDate(2026, 12, 21), QTime(8, 35));
    writeRecordedRun(room1, QStringLiteral("Андреев"), {"E1=2"}, at);
    writeRecordedRun(room2, QStringLiteral("Андреев"), {"E1=5"}, at.addSecs(60));
    const auto readLines = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    };
    const std::optional<RunEvent> first =
        parseRunEvent(readLines(runRecordPathFor(room1)).value(0));
    QVERIFY(first);
    if (id.isEmpty())
        id = first->runId;
    for (const QString& room : {room1, room2}) {
        QByteArray reused;
        for (const QByteArray& line : readLines(runRecordPathFor(room))) {
            std::optional<RunEvent> event = parseRunEvent(line);
            if (!event)
                continue;
            event->runId = id;
            reused += runEventLine(*event);
        }
        QFile record(runRecordPathFor(room));
        QVERIFY(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(record.write(reused) == reused.size());
    }

    const Result csv = runTeacher({QStringLiteral("--csv"), room1, room2});
    QCOMPARE(csv.exitCode, 0);
    const QStringList rows = csv.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 2);
    QVERIFY2(rows[1].startsWith(QStringLiteral("\"Андреев\";\"2\";")), qPrintable(rows[1]));
    const QString doubtful = rows[1].section(QLatin1Char(';'), -1).remove(QLatin1Char('"'));
    QVERIFY2(doubtful.startsWith(QStringLiteral("1 (")), qPrintable(rows[1]));
}

QTEST_GUILESS_MAIN(TestTeacherCli)
#include "tst_teachercli.moc"
