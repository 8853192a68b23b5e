// What a pupil with a shell can append to the class files, where no privileged writer guards
// them, and what the teacher's reader makes of it: a doubt mark, or the journal's real grade.
#include "journal/answerkeys.h"
#include "journal/journal.h"
#include "journal/runlog.h"
#include "support/earnedanswers.h"
#include "teacher/classsummary.h"
#include "teacher/journalreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kTime = QStringLiteral(" //9:41:02");

QByteArray journalBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += encodeJournalText(line) + "\r\n";
    return bytes;
}

// One pupil's run as the trainer writes it: the journal's lines and the record's events.
struct Run
{
    QString id;
    QString surname;
    QStringList lines;
    QList<RunEvent> events;

    Run(QString runId, QString name) : id(std::move(runId)), surname(std::move(name))
    {
        lines = journalHeaderLines(surname);
        for (QString& line : lines)
            line += kTime;
        add(RunEventKind::SignIn, Level::Easy, 0, 0, lines);
    }

    RunEvent& add(RunEventKind kind, Level level, int variant, int grade,
                  const QStringList& journal)
    {
        RunEvent event;
        event.runId = id;
        event.sequence = events.size() + 1;
        event.at = QDateTime(QDate(2026, 12, 22), QTime(9, 41, 2), Qt::OffsetFromUTC, 3 * 3600);
        event.surname = surname;
        event.kind = kind;
        event.level = level;
        event.variant = variant;
        event.grade = grade;
        if (kind == RunEventKind::Check)
            event.answers = earnedAnswers(level, variant, grade);
        if (kind == RunEventKind::NotDone)
            event.answers = QString(cellCount(level), QLatin1Char('-'));
        event.journal = journal;
        events.append(event);
        return events.last();
    }

    // An exercise checked with the grade, or closed as not done for grade 0.
    void exercise(Level level, int variant, int grade)
    {
        const QStringList start{journalLevelLine(level) + kTime,
                                journalVariantLine(variant) + kTime};
        lines += start;
        add(RunEventKind::Start, level, variant, 0, start);
        const QStringList end{(grade ? journalGradeLine(grade) : kJournalNotDone) + kTime,
                              kJournalSeparator + kTime};
        lines += end;
        add(grade ? RunEventKind::Check : RunEventKind::NotDone, level, variant, grade, end);
    }

    QByteArray record() const
    {
        QByteArray bytes;
        for (const RunEvent& event : events)
            bytes += runEventLine(event);
        return bytes;
    }
};

// "Surname: M3=4 H8=x [reasons]" per run, joined by " | ".
QString describe(const JournalReport& report)
{
    QStringList runs;
    for (const RunRecord& run : report.runs) {
        QString text = run.surname + QLatin1Char(':');
        for (const ExerciseRecord& e : run.exercises) {
            text += QStringLiteral(" ") + QLatin1Char("EMH"[levelIndex(e.level)]) +
                    QString::number(e.variant) + QLatin1Char('=') +
                    (e.outcome == Outcome::Graded    ? QString::number(e.grade)
                     : e.outcome == Outcome::NotDone ? QStringLiteral("x")
                                                     : QStringLiteral("-"));
        }
        if (const quint32 doubts = run.allDoubts())
            text += QStringLiteral(" [") + doubtText(doubts) + QLatin1Char(']');
        runs << text;
    }
    return runs.join(QStringLiteral(" | "));
}

QByteArray forged(const QByteArray& json)
{
    return json + '\n';
}

} // namespace

class TestForgedRecord final : public QObject
{
    Q_OBJECT

private slots:
    void eachAttackIsDoubtedOrUndone_data();
    void eachAttackIsDoubtedOrUndone();
    void junkBeforeTheJournalIsSkipped();
    void sealShowsWhereTheChainBreaks();
    void summarySaysWhatIsDoubted();
};

void TestForgedRecord::eachAttackIsDoubtedOrUndone_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("runs");

    Run pupil(QStringLiteral("a1"), QStringLiteral("Петров"));
    pupil.exercise(Level::Medium, 3, 2);
    Run classmate(QStringLiteral("b2"), QStringLiteral("Сидорова"));
    classmate.exercise(Level::Easy, 1, 4);
    classmate.exercise(Level::Hard, 8, 0);
    const QByteArray journal = journalBytes(pupil.lines + classmate.lines);
    const QByteArray record = pupil.record() + classmate.record();

    QTest::newRow("as written") << journal << record
                                << QStringLiteral("Петров: M3=2 | Сидорова: E1=4 H8=x");
    // The issue's first line: a check of his own exercise with a 5. The first check stands.
    const QString five = earnedAnswers(Level::Medium, 3, 5);
    QTest::newRow("a second check with a 5")
        << journal
        << record + forged(R"({"schema":1,"run":"a1","seq":4,"event":"check","level":"medium",)"
                           R"("variant":3,"grade":5,"answers":")" +
                           five.toLatin1() + R"(","wrong":[],"journal":[]})")
        << QStringLiteral("Петров: M3=2 [вторая проверка одного задания] | Сидорова: E1=4 H8=x");
    // Three lines invent a pupil with a 5 whose answers are all wrong.
    const QByteArray wrong = QByteArray(cellCount(Level::Easy), '-');
    QTest::newRow("an invented pupil")
        << journal
        << record +
               forged(R"({"schema":1,"run":"zz","seq":1,"event":"signin","surname":"Выдумкин",)"
                      R"("journal":[]})") +
               forged(R"({"schema":1,"run":"zz","seq":2,"event":"start","level":"easy",)"
                      R"("variant":1,"journal":[]})") +
               forged(R"({"schema":1,"run":"zz","seq":3,"event":"check","level":"easy",)"
                      R"("variant":1,"grade":5,"answers":")" +
                      wrong + R"(","wrong":[],"journal":[]})")
        << QStringLiteral("Выдумкин: E1=5 [оценка не следует из ответов; в журнале нет ни одной "
                          "строки запуска] | Петров: M3=2 | Сидорова: E1=4 H8=x");
    // Lines the journal lacks, named for a classmate's run, do not make it disappear.
    QByteArray missing;
    for (int i = 0; i < 40; ++i)
        missing += "\"Уровень: Легкий //10:" + QByteArray::number(10 + i) + ":00\",";
    missing.chop(1);
    QTest::newRow("lines the journal lacks")
        << journal
        << record + forged(R"({"schema":1,"run":"b2","seq":6,"event":"start","level":"easy",)"
                           R"("variant":2,"journal":[)" +
                           missing + "]}")
        << QStringLiteral("Петров: M3=2 | Сидорова: E1=4 H8=x E2=- [в журнале нет части строк "
                          "запуска]");
    // A number far ahead in a classmate's running run leaves his later events credited.
    QByteArray ahead = pupil.record() + runEventLine(classmate.events[0]) +
                       forged(R"({"schema":1,"run":"b2","seq":999,"event":"signin",)"
                              R"("surname":"Сидорова","journal":[]})");
    for (qsizetype i = 1; i < classmate.events.size(); ++i)
        ahead += runEventLine(classmate.events[i]);
    QTest::newRow("a number far ahead")
        << journal << ahead
        << QStringLiteral("Петров: M3=2 | Сидорова: E1=4 H8=x [нарушен порядок записей запуска; "
                          "повторный вход в одном запуске]");
    // The record's grade is not the journal's, which its own line names.
    Run altered = pupil;
    altered.events[2].grade = 5;
    altered.events[2].answers = five;
    QTest::newRow("a grade the journal does not hold")
        << journal << altered.record() + classmate.record()
        << QStringLiteral("Петров: M3=5 [оценка в журнале другая] | Сидорова: E1=4 H8=x");
    // A line of nested brackets far longer than any record line is skipped, unread.
    QTest::newRow("a line of nested brackets")
        << journal << pupil.record() + QByteArray(3 << 20, '[') + '\n' + classmate.record()
        << QStringLiteral("Петров: M3=2 | Сидорова: E1=4 H8=x");
    // Not an attack: the classmate's trainer was stopped between its two writes, so the record
    // lost the last exercise's outcome; the journal's line still counts.
    Run stopped = classmate;
    stopped.events.removeLast();
    QTest::newRow("an outcome the record lost")
        << journal << pupil.record() + stopped.record()
        << QStringLiteral("Петров: M3=2 | Сидорова: E1=4 H8=x");
    // The disk was full for one line: a check lost in the middle of a run still counts, and the
    // gap in the numbers says that a line is missing.
    Run fullDisk = classmate;
    fullDisk.events.removeAt(2);
    QTest::newRow("a check lost mid-run")
        << journal << pupil.record() + fullDisk.record()
        << QStringLiteral("Петров: M3=2 | Сидорова: E1=4 H8=x [нарушен порядок записей запуска]");
    Run stoppedAtCheck = pupil;
    stoppedAtCheck.events.removeLast();
    QTest::newRow("a grade the record lost")
        << journal << stoppedAtCheck.record() + classmate.record()
        << QStringLiteral("Петров: M3=2 | Сидорова: E1=4 H8=x");
}

void TestForgedRecord::eachAttackIsDoubtedOrUndone()
{
    QFETCH(QByteArray, journal);
    QFETCH(QByteArray, record);
    QFETCH(QString, runs);
    const JournalReport report = readJournal(journal, record);
    QCOMPARE(describe(report), runs);
    QCOMPARE(report.rebuiltRuns(), 0);
}

void TestForgedRecord::junkBeforeTheJournalIsSkipped()
{
    // Appended to a fresh journal before any trainer's line, where only root can take it away.
    Run pupil(QStringLiteral("a1"), QStringLiteral("Петров"));
    pupil.exercise(Level::Easy, 2, 5);
    const QByteArray junk = QByteArray(1100 * 1024, 'x') + "\n" + QByteArray(300 * 1024, 'y');
    const JournalReport report =
        readJournal(junk + "\r\n" + journalBytes(pupil.lines), pupil.record());
    QVERIFY(!report.notJournal);
    QCOMPARE(describe(report), QStringLiteral("Петров: E2=5"));
    QCOMPARE(report.noteCount, 2);
    QCOMPARE(report.notes[0].kind, JournalNote::Kind::TooLong);
    QCOMPARE(report.notes[1].kind, JournalNote::Kind::Unknown);
}

void TestForgedRecord::sealShowsWhereTheChainBreaks()
{
    const QByteArray key(32, '\x5a');
    Run pupil(QStringLiteral("a1"), QStringLiteral("Петров"));
    pupil.exercise(Level::Easy, 2, 5);
    pupil.exercise(Level::Medium, 4, 3);
    // Sealed by the privileged writer's own signing, one chain for the run.
    QList<QByteArray> lines;
    QByteArray chain;
    for (const RunEvent& event : pupil.events)
        lines << signedRunEventLine(event, key, chain);
    const QByteArray journal = journalBytes(pupil.lines);
    const auto read = [&journal](const QList<QByteArray>& record, std::optional<QByteArray> with) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("brelion.log"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(journal);
        file.close();
        QFile runs(runRecordPathFor(path));
        runs.open(QIODevice::WriteOnly);
        for (const QByteArray& line : record)
            runs.write(line);
        runs.close();
        JournalReader reader(path);
        reader.setRecordKey(std::move(with));
        QString error;
        reader.update(error);
        const JournalReport report = reader.report();
        return report.runs.value(0);
    };
    const RunRecord whole = read(lines, key);
    QCOMPARE(whole.seal, RunRecord::Seal::Verified);
    QCOMPARE(whole.allDoubts(), 0u);
    QCOMPARE(read(lines, std::nullopt).seal, RunRecord::Seal::NotChecked);
    QCOMPARE(read(lines, QByteArray(32, 'k')).seal, RunRecord::Seal::Broken);

    QList<QByteArray> removed = lines;
    removed.removeAt(2); // the first check
    const RunRecord cut = read(removed, key);
    QCOMPARE(cut.seal, RunRecord::Seal::Broken);
    QCOMPARE(cut.brokenAt, 3);
    QVERIFY(cut.doubts & DoubtChainBroken);

    QList<QByteArray> altered = lines;
    altered[4].replace("\"grade\":3", "\"grade\":5");
    QCOMPARE(read(altered, key).brokenAt, 5);

    QList<QByteArray> appended = lines;
    appended << runEventLine(pupil.events[2]);
    QCOMPARE(read(appended, key).brokenAt, 6);

    // Two breaks: the first one counts, though a line without a seal is seen at once and a
    // wrong seal only once its check is made.
    QList<QByteArray> twice = lines;
    twice[2].replace("\"grade\":5", "\"grade\":4");
    twice[4] = runEventLine(pupil.events[4]);
    QCOMPARE(read(twice, key).brokenAt, 3);

    // Lines without a seal are shown as unverified, and never hidden.
    QList<QByteArray> plain;
    for (const RunEvent& event : pupil.events)
        plain << runEventLine(event);
    const RunRecord unsealed = read(plain, key);
    QCOMPARE(unsealed.seal, RunRecord::Seal::Unverified);
    QCOMPARE(unsealed.exercises.size(), 2);
}

void TestForgedRecord::summarySaysWhatIsDoubted()
{
    Run pupil(QStringLiteral("a1"), QStringLiteral("Петров"));
    pupil.exercise(Level::Medium, 3, 2);
    const QByteArray record =
        pupil.record() +
        forged(R"({"schema":1,"run":"a1","seq":4,"event":"check","level":"medium","variant":3,)"
               R"("grade":5,"answers":")" +
               earnedAnswers(Level::Medium, 3, 5).toLatin1() + R"(","wrong":[],"journal":[]})");
    const JournalReport report = readJournal(journalBytes(pupil.lines), record);
    const ClassSummary summary = summarize(report);
    const QString text = summaryText(QStringLiteral("brelion.log"), report, summary);
    QVERIFY2(text.contains(QStringLiteral("Запуски под сомнением (!): 1\n  строка 1, 9:41:02: "
                                          "Петров: вторая проверка одного задания\n")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Петров: запусков 1, начато 1, с оценкой 1, не выполнено "
                                          "0, без итога 0; Средний: 2 (средний балл 2,00); под "
                                          "сомнением (!): запусков 1")),
             qPrintable(text));
    const QByteArray csv = classCsv(summary);
    QVERIFY2(csv.contains(QStringLiteral("\"1 (вторая проверка одного задания)\"\r\n").toUtf8()),
             csv.constData());
}

QTEST_GUILESS_MAIN(TestForgedRecord)
#include "tst_forgedrecord.moc"
