// Rebuilding runs from journals as real files hold them: damaged, mixed and re-saved ones.
#include "app/journal.h"
#include "teacher/journalreader.h"

#include <QTest>

namespace {

QByteArray journal(const QStringList& lines, const QByteArray& lineEnd = "\r\n",
                   bool endsWithLineEnd = true)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bytes += encodeJournalText(lines.at(i));
        if (i + 1 < lines.size() || endsWithLineEnd)
            bytes += lineEnd;
    }
    return bytes;
}

QStringList header(const QString& surname, const QString& time = QStringLiteral("9:41:02"))
{
    const QString t = QStringLiteral(" //") + time;
    return {QString(39, QLatin1Char('*')) + t, QStringLiteral("Программа запущена.") + t,
            QStringLiteral("Фамилия: ") + surname + t, kJournalSeparator + t};
}

const QString kSep = kJournalSeparator + QStringLiteral(" //9:44:50");

QChar levelLetter(Level level)
{
    return QLatin1Char(level == Level::Easy ? 'E' : level == Level::Medium ? 'M' : 'H');
}

// "Surname@line: E1=5 M3=x H8=-", runs joined by " | "; '*' after the line marks an
// interleaved run, '?' a missing variant, 'x' not done, '-' no outcome.
QString describeRuns(const JournalReport& report)
{
    QStringList runs;
    for (const RunRecord& run : report.runs) {
        QString text = (run.hasSurname ? run.surname : QStringLiteral("<none>")) +
                       QLatin1Char('@') + QString::number(run.line);
        if (run.interleaved)
            text += QLatin1Char('*');
        text += QLatin1Char(':');
        for (const ExerciseRecord& e : run.exercises) {
            text += QLatin1Char(' ') + levelLetter(e.level) +
                    (e.variant ? QString::number(e.variant) : QStringLiteral("?")) +
                    QLatin1Char('=');
            text += e.outcome == Outcome::Graded    ? QString::number(e.grade)
                    : e.outcome == Outcome::NotDone ? QStringLiteral("x")
                                                    : QStringLiteral("-");
        }
        runs << text;
    }
    return runs.join(QStringLiteral(" | "));
}

// "6:U 9:O": line number and U(nknown), O(ut of place), T(orn), J(oined).
QString describeNotes(const JournalReport& report)
{
    QStringList notes;
    for (const JournalNote& note : report.notes) {
        const char* kind = note.kind == JournalNote::Kind::Unknown      ? "U"
                           : note.kind == JournalNote::Kind::OutOfPlace ? "O"
                           : note.kind == JournalNote::Kind::Torn       ? "T"
                                                                        : "J";
        notes << QString::number(note.line) + QLatin1Char(':') + QLatin1String(kind);
    }
    return notes.join(QLatin1Char(' '));
}

QStringList exampleRun()
{
    return header(QStringLiteral("Примеров")) +
           QStringList{QStringLiteral("Уровень: Средний //9:41:15"),
                       QStringLiteral("Вариант: 3 //9:41:15"),
                       QStringLiteral("Оценка: 4 //9:44:50"),
                       kSep,
                       QStringLiteral("Уровень: Сложный //9:45:03"),
                       QStringLiteral("Вариант: 8 //9:45:03"),
                       QStringLiteral("Задание не выполнено. //9:46:31"),
                       kSep};
}

} // namespace

class TestJournalReader final : public QObject
{
    Q_OBJECT

private slots:
    void rebuildsRuns_data();
    void rebuildsRuns();
    void keepsTimesAndLineNumbers();
    void readsAJournalAnEditorSavedAsUtf8();
    void reportsAnUnreadableFile();
};

void TestJournalReader::rebuildsRuns_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("runs");
    QTest::addColumn<QString>("notes");

    const QString ivanova = QStringLiteral("Иванова");
    const QStringList second = header(ivanova, QStringLiteral("10:02:00")) +
                               QStringList{QStringLiteral("Уровень: Легкий //10:02:10"),
                                           QStringLiteral("Вариант: 1 //10:02:10")};
    const QString twoRuns = QStringLiteral("Примеров@1: M3=4 H8=x | Иванова@13: E1=-");

    QTest::newRow("runs one after another") << journal(exampleRun() + second) << twoRuns << "";
    QTest::newRow("LF line ends") << journal(exampleRun() + second, "\n") << twoRuns << "";
    QTest::newRow("no line end after the last line")
        << journal(exampleRun() + second, "\r\n", false) << twoRuns << "18:T";
    QTest::newRow("empty file") << QByteArray() << ""
                                << "";

    QStringList tornTime = exampleRun().mid(0, 6);
    tornTime << QStringLiteral("Оценка: 4 //9:4");
    QTest::newRow("last line torn in its time")
        << journal(tornTime, "\r\n", false) << "Примеров@1: M3=4"
        << "7:T";
    QStringList tornMessage = exampleRun().mid(0, 6);
    tornMessage << QStringLiteral("Оцен");
    QTest::newRow("last line torn in its message")
        << journal(tornMessage, "\r\n", false) << "Примеров@1: M3=-"
        << "7:T";

    QStringList noTime = exampleRun();
    noTime[6] = QStringLiteral("Оценка: 5");
    noTime[2] = QStringLiteral("Фамилия: Примеров");
    QTest::newRow("lines without their time text") << journal(noTime) << "Примеров@1: M3=5 H8=x"
                                                   << "";

    QTest::newRow("surname holding the time mark")
        << journal(header(QStringLiteral("Петров //7б")) +
                   QStringList{QStringLiteral("Фамилия: Сидоров //7б"), kJournalSeparator})
        << "Петров //7б@1: | Сидоров //7б@5:"
        << "";

    QStringList unknown = exampleRun();
    unknown.insert(5, QStringLiteral("Привет, Маша! //9:41:20"));
    unknown.insert(7, QStringLiteral("Оценка: 7 //9:44:50"));
    unknown.insert(8, QStringLiteral("Вариант: 9 //9:44:50"));
    QTest::newRow("unknown lines, numbered") << journal(unknown) << "Примеров@1: M3=4 H8=x"
                                             << "6:U 8:U 9:U";

    QStringList outOfPlace{QStringLiteral("Оценка: 4 //8:00:00"), kSep};
    outOfPlace += exampleRun();
    outOfPlace << kSep << QStringLiteral("Вариант: 2 //9:50:00");
    QTest::newRow("trainer lines where no run expects them")
        << journal(outOfPlace) << "Примеров@3: M3=4 H8=x"
        << "1:O 2:O 15:O 16:O";

    QStringList twelveHour = header(QStringLiteral("Смит"), QStringLiteral("9:05:07 PM"));
    twelveHour << QStringLiteral("Уровень: Легкий //ДП 9:05:30")
               << QStringLiteral("Вариант: 4 //ДП 9:05:30")
               << QStringLiteral("Оценка: 3 //9.06.01");
    QTest::newRow("other regional time formats") << journal(twelveHour) << "Смит@1: E4=3"
                                                 << "";

    // A write cut short (a full disk), then the next run's header appended right after it.
    QStringList joined = exampleRun().mid(0, 6);
    QStringList next = header(ivanova, QStringLiteral("10:00:00"));
    joined << QStringLiteral("Оценка: 4 //9:4") + next.takeFirst();
    joined += next;
    joined << QStringLiteral("Уровень: Сложный //10:01:00")
           << QStringLiteral("Вариант: 2 //10:01:00");
    QTest::newRow("torn line continued by the next run")
        << journal(joined) << "Примеров@1: M3=4 | Иванова@7: H2=-"
        << "7:J";

    QStringList tornSurname = header(QStringLiteral("Ив")).mid(0, 2);
    tornSurname << QStringLiteral("Фамилия: Ив") + QString(39, QLatin1Char('*')) +
                       QStringLiteral(" //10:00:00");
    tornSurname += header(ivanova).mid(1);
    QTest::newRow("torn surname continued by the next run")
        << journal(tornSurname) << "Ив@1: | Иванова@3:"
        << "3:J";

    QStringList lostLines = header(QStringLiteral("Ким")).mid(1, 2);
    lostLines << QStringLiteral("Уровень: Легкий //9:42:00")
              << QStringLiteral("Оценка: 3 //9:43:00") << kSep
              << QStringLiteral("Уровень: Средний //9:44:00")
              << QStringLiteral("Вариант: 6 //9:44:00")
              << QStringLiteral("Задание не выполнено. //9:45:00")
              << QStringLiteral("Задание не выполнено. //9:45:09") << kSep;
    QTest::newRow("lines lost to failed writes") << journal(lostLines) << "Ким@1: E?=3 M6=x"
                                                 << "";

    QStringList noSurname = header(QStringLiteral("Орлов"));
    noSurname << QStringLiteral("Уровень: Легкий //9:42:00")
              << QStringLiteral("Вариант: 1 //9:42:00");
    noSurname << header(QString()).at(0) << header(QString()).at(3)
              << QStringLiteral("Уровень: Сложный //9:51:00")
              << QStringLiteral("Вариант: 2 //9:51:00");
    QTest::newRow("a header whose surname line failed")
        << journal(noSurname) << "Орлов@1: E1=- | <none>@7: H2=-"
        << "";

    QStringList stale = header(QStringLiteral("Орлов"));
    stale << QStringLiteral("Уровень: Легкий //9:42:00") << QStringLiteral("Вариант: 1 //9:42:00");
    stale += header(ivanova, QStringLiteral("9:50:00"));
    stale << QStringLiteral("Уровень: Средний //9:51:00") << QStringLiteral("Вариант: 2 //9:51:00")
          << QStringLiteral("Оценка: 5 //9:55:00") << kSep;
    QTest::newRow("a run ended during an exercise, then the next run")
        << journal(stale) << "Орлов@1: E1=- | Иванова@7: M2=5"
        << "";

    // Two computers signing in and working at once: each action's lines stay together, and the
    // first line of an action goes to the newest run that expects it.
    QStringList mixed = header(QStringLiteral("Антонов"));
    mixed += header(QStringLiteral("Борисова"));
    mixed << QStringLiteral("Уровень: Легкий //9:42:00") << QStringLiteral("Вариант: 2 //9:42:00")
          << QStringLiteral("Уровень: Сложный //9:42:05") << QStringLiteral("Вариант: 7 //9:42:05")
          << QStringLiteral("Оценка: 5 //9:44:00") << kSep
          << QStringLiteral("Задание не выполнено. //9:45:00") << kSep;
    QTest::newRow("two computers at once")
        << journal(mixed) << "Антонов@1*: H7=x | Борисова@5*: E2=5"
        << "";
}

void TestJournalReader::rebuildsRuns()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, runs);
    QFETCH(QString, notes);

    const JournalReport report = readJournal(bytes);
    QCOMPARE(describeRuns(report), runs);
    QCOMPARE(describeNotes(report), notes);
}

void TestJournalReader::keepsTimesAndLineNumbers()
{
    QStringList lines = exampleRun();
    lines.insert(10, QStringLiteral("мусор"));
    const JournalReport report = readJournal(journal(lines));

    QCOMPARE(report.lineCount, 13);
    QCOMPARE(report.runs.size(), 1);
    const RunRecord& run = report.runs.first();
    QCOMPARE(run.time, QStringLiteral("9:41:02"));
    QCOMPARE(run.exercises.size(), 2);
    QCOMPARE(run.exercises[0].line, 5);
    QCOMPARE(run.exercises[0].startTime, QStringLiteral("9:41:15"));
    QCOMPARE(run.exercises[0].endTime, QStringLiteral("9:44:50"));
    QCOMPARE(run.exercises[1].line, 9);
    QCOMPARE(run.exercises[1].endTime, QStringLiteral("9:46:31"));

    QCOMPARE(report.notes.size(), 1);
    QCOMPARE(report.notes[0].line, 11);
    QCOMPARE(report.notes[0].text, QStringLiteral("мусор"));
}

void TestJournalReader::readsAJournalAnEditorSavedAsUtf8()
{
    const QByteArray utf8 = exampleRun().join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    const QString expected = describeRuns(readJournal(journal(exampleRun())));
    QCOMPARE(expected, QStringLiteral("Примеров@1: M3=4 H8=x"));
    QCOMPARE(describeRuns(readJournal(utf8)), expected);
    QCOMPARE(describeRuns(readJournal("\xEF\xBB\xBF" + utf8)), expected);
}

void TestJournalReader::reportsAnUnreadableFile()
{
    JournalReport report;
    QString error;
    QVERIFY(!readJournalFile(QStringLiteral("/nonexistent/brelion.log"), report, error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestJournalReader)
#include "tst_journalreader.moc"
