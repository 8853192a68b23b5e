// The run record's lines as the trainer writes them and the teacher's program reads them, and
// what the teacher sees from dated runs: lessons, filters, a pupil's history, the rows missed.
#include "journal/journaltext.h"
#include "journal/runlog.h"
#include "teacher/journalreader.h"
#include "teacher/lessons.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

RunEvent checkEvent()
{
    RunEvent event;
    event.runId = QStringLiteral("0123456789abcdef0123456789abcdef");
    event.sequence = 3;
    event.at = QDateTime(QDate(2026, 12, 22), QTime(9, 44, 50, 123), Qt::OffsetFromUTC, 3 * 3600);
    event.computer = QStringLiteral("каб-12-пк07");
    event.account = QStringLiteral("pupil7");
    event.surname = QStringLiteral("Примеров \"Ю\"");
    event.kind = RunEventKind::Check;
    event.level = Level::Hard;
    event.variant = 8;
    event.grade = 4;
    event.answers = QStringLiteral("0110100101101001");
    event.wrong = {2, 9};
    event.journal = {QStringLiteral("Оценка: 4 //9:44:50"),
                     QStringLiteral("-=-=-=-=-=-=-=-=-=-=-=-=-=- //9:44:50")};
    return event;
}

// The check event's line with one field set to another JSON value.
QByteArray withField(const QString& key, const QJsonValue& value)
{
    QJsonObject object = QJsonDocument::fromJson(runEventLine(checkEvent())).object();
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

RunRecord datedRun(const QString& surname, const QDateTime& at, int minutes,
                   QList<std::pair<int, QList<int>>> graded = {})
{
    RunRecord run;
    run.rebuilt = false;
    run.surname = surname;
    run.hasSurname = true;
    run.startedAt = at;
    for (const auto& [grade, wrong] : graded) {
        ExerciseRecord e;
        e.level = Level::Medium;
        e.variant = 3;
        e.outcome = Outcome::Graded;
        e.grade = grade;
        e.answers = QString(cellCount(Level::Medium), QLatin1Char('1'));
        e.wrongCells = wrong;
        e.startedAt = at;
        e.endedAt = at.addSecs(qint64(minutes) * 60);
        run.exercises.append(e);
    }
    if (run.exercises.isEmpty()) {
        ExerciseRecord e;
        e.startedAt = at.addSecs(qint64(minutes) * 60);
        run.exercises.append(e);
    }
    return run;
}

QDateTime at(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::OffsetFromUTC, 3 * 3600);
}

} // namespace

class TestRunRecord final : public QObject
{
    Q_OBJECT

private slots:
    void linesReadBackAsWritten();
    void timesInUtc_data();
    void timesInUtc();
    void refusesLinesThatDoNotHoldTogether_data();
    void refusesLinesThatDoNotHoldTogether();
    void textsReadAsWritten_data();
    void textsReadAsWritten();
    void sequenceNumbers_data();
    void sequenceNumbers();
    void recordBesideItsJournal_data();
    void recordBesideItsJournal();
    void theWriterNeverStops();
    void lessonsFollowTheBells();
    void bellScheduleFile_data();
    void bellScheduleFile();
    void filtersByDateAndLesson();
    void historyAcrossLessons();
    void rowsMissedPerVariant();
    void mergesJournals();
};

void TestRunRecord::linesReadBackAsWritten()
{
    const RunEvent written = checkEvent();
    const QByteArray line = runEventLine(written);
    QVERIFY(line.endsWith('\n'));
    QCOMPARE(line.count('\n'), 1);
    // The date and time carry the computer's offset from UTC.
    QVERIFY(line.contains("\"at\":\"2026-12-22T09:44:50.123+03:00\""));
    QVERIFY(line.contains("\"schema\":1"));

    const std::optional<RunEvent> read = parseRunEvent(line);
    QVERIFY(read);
    QCOMPARE(read->runId, written.runId);
    QCOMPARE(read->sequence, written.sequence);
    QCOMPARE(read->at, written.at);
    QCOMPARE(read->at.offsetFromUtc(), 3 * 3600);
    QCOMPARE(read->computer, written.computer);
    QCOMPARE(read->account, written.account);
    QCOMPARE(read->surname, written.surname);
    QCOMPARE(read->kind, RunEventKind::Check);
    QCOMPARE(read->level, Level::Hard);
    QCOMPARE(read->variant, 8);
    QCOMPARE(read->grade, 4);
    QCOMPARE(read->answers, written.answers);
    QCOMPARE(read->wrong, written.wrong);
    QCOMPARE(read->journal, written.journal);
}

void TestRunRecord::timesInUtc_data()
{
    // An exercise keeps its times in UTC, made without the offset's own QDateTime: it must be the
    // instant the written time and offset give.
    QTest::addColumn<QByteArray>("at");
    QTest::addColumn<QString>("utc"); // empty: not a time
    QTest::newRow("Moscow") << QByteArray("2026-12-22T09:44:50.123+03:00")
                            << "2026-12-22T06:44:50.123Z";
    QTest::newRow("UTC") << QByteArray("2026-12-22T09:44:50Z") << "2026-12-22T09:44:50.000Z";
    QTest::newRow("west, half hours")
        << QByteArray("2026-12-22T21:10:05.5-09:30") << "2026-12-23T06:40:05.500Z";
    QTest::newRow("into the year before")
        << QByteArray("2027-01-01T01:00:00.000+03:00") << "2026-12-31T22:00:00.000Z";
    QTest::newRow("leap day") << QByteArray("2028-02-29T23:59:59.999-00:01")
                              << "2028-03-01T00:00:59.999Z";
    QTest::newRow("without seconds")
        << QByteArray("2026-12-22T09:41+05:00") << "2026-12-22T04:41:00.000Z";
    QTest::newRow("before 1970") << QByteArray("1969-12-31T23:00:00+01:00")
                                 << "1969-12-31T22:00:00.000Z";
    QTest::newRow("no such day") << QByteArray("2026-02-29T09:41:00+03:00") << QString();
    QTest::newRow("no offset") << QByteArray("2026-12-22T09:41:00") << QString();
}

void TestRunRecord::timesInUtc()
{
    QFETCH(QByteArray, at);
    QFETCH(QString, utc);
    const RecordTime parts = readRecordTimeParts(at);
    QCOMPARE(parts.isValid(), !utc.isEmpty());
    QCOMPARE(parts.utc().toString(Qt::ISODateWithMs), utc);
    QCOMPARE(parts.utc(), readRecordTime(at).toUTC());
    QCOMPARE(parts.withOffset(), readRecordTime(at));
    if (!utc.isEmpty())
        QCOMPARE(parts.utc().timeSpec(), Qt::UTC);
}

void TestRunRecord::refusesLinesThatDoNotHoldTogether_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("not JSON") << QByteArray("Оценка: 5 //9:44:50");
    QTest::newRow("cut short") << runEventLine(checkEvent()).left(60);
    QTest::newRow("newer schema") << withField("schema", 2);
    QTest::newRow("no run id") << withField("run", QJsonValue::Undefined);
    QTest::newRow("sequence 0") << withField("seq", 0);
    QTest::newRow("unknown event") << withField("event", "restart");
    QTest::newRow("unknown level") << withField("level", "expert");
    QTest::newRow("variant 9") << withField("variant", 9);
    QTest::newRow("grade 6") << withField("grade", 6);
    QTest::newRow("grade 1") << withField("grade", 1);
    QTest::newRow("answers of another level") << withField("answers", "0110");
    QTest::newRow("answer that is no digit") << withField("answers", "011010010110100x");
    QTest::newRow("wrong cell outside the sheet") << withField("wrong", QJsonArray{16});
    QByteArray tab = runEventLine(checkEvent());
    tab.replace(QByteArray("Примеров"), QByteArray("При\tмеров"));
    QTest::newRow("a control character unescaped") << tab;
    QTest::newRow("an array not closed") << withField("wrong", QJsonArray{2, 9}).replace("9]", "9");
}

void TestRunRecord::refusesLinesThatDoNotHoldTogether()
{
    QFETCH(QByteArray, line);
    QVERIFY(!parseRunEvent(line));
}

void TestRunRecord::textsReadAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("Variant: 3 //9:44:50");
    QTest::newRow("Cyrillic") << QStringLiteral("Оценка: 5 //9:44:50");
    // The string's end, a quote, a backslash and a delete at every place of the words the
    // bytes are read in, eight and sixteen at a time, and past them.
    for (int at = 0; at < 20; ++at) {
        const QString before(at, QLatin1Char('a'));
        QTest::addRow("quote after %d letters", at) << before + QStringLiteral("\"ж\"");
        QTest::addRow("backslash after %d Cyrillic letters", at)
            << QString(at, QChar(u'ж')) + QStringLiteral("\\n");
        QTest::addRow("%d letters", at) << before;
        QTest::addRow("delete after %d letters", at)
            << before + QChar(0x7F) + QStringLiteral("abcdefghijklmnop");
    }
    QTest::newRow("three-byte characters") << QStringLiteral("Уровень — «Сложный» €");
    QTest::newRow("a four-byte character") << QStringLiteral("Фамилия: 😀 //9:44:50");
    // Written as they are, apart from the first, which the line escapes.
    QTest::newRow("an escaped control") << QStringLiteral("Фамилия: А") + QChar(0x07);
    QTest::newRow("a C1 control") << QStringLiteral("Фамилия: А") + QChar(0x85) + QChar(u'Б');
    QTest::newRow("the last C1 control") << QStringLiteral("Фамилия: ") + QChar(0x9F);
    QTest::newRow("delete") << QStringLiteral("Фамилия: А") + QChar(0x7F) + QChar(u'Б');
    QTest::newRow("no-break space") << QStringLiteral("Фамилия: А") + QChar(0xA0) + QChar(u'Б');
    QTest::newRow("hiding characters")
        << QStringLiteral("Фамилия: А") + QChar(0x200B) + QStringLiteral("Б") + QChar(0x202E);
    QTest::newRow("a long line") << QString(300, QChar(u'щ'));
}

// The reader of a long record takes each journal line's text by hand, on the bytes: what it sees
// is what the whole event reads.
void TestRunRecord::textsReadAsWritten()
{
    QFETCH(QString, text);
    RunEvent written = checkEvent();
    written.surname = text;
    written.journal = {text, QStringLiteral("Оценка: 4 ") + text};
    const QByteArray line = runEventLine(written);
    const std::optional<RunEvent> read = parseRunEvent(line);
    QVERIFY(read);
    QCOMPARE(read->surname, withoutControls(text));
    QCOMPARE(read->journal, (QStringList{withoutControls(text),
                                         withoutControls(QStringLiteral("Оценка: 4 ") + text)}));
    QStringList seen;
    QVERIFY(readRunEventFacts(line, [&seen](QStringView journal) { seen << journal.toString(); }));
    QCOMPARE(seen, read->journal);

    // Bytes that are no UTF-8 read the same both ways.
    QByteArray broken = line;
    broken.replace(QByteArray("Оценка: 4 "), QByteArray("\xd0\xff\xc3: 4 "));
    const std::optional<RunEvent> readBroken = parseRunEvent(broken);
    QVERIFY(readBroken);
    seen.clear();
    QVERIFY(
        readRunEventFacts(broken, [&seen](QStringView journal) { seen << journal.toString(); }));
    QCOMPARE(seen, readBroken->journal);
    QVERIFY(seen.value(1).contains(QChar(QChar::ReplacementCharacter)));
}

void TestRunRecord::sequenceNumbers_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<qint64>("sequence"); // 0: the line is refused
    QTest::newRow("plain") << QByteArray("3") << qint64(3);
    QTest::newRow("the largest") << QByteArray("9223372036854775807")
                                 << std::numeric_limits<qint64>::max();
    QTest::newRow("beyond 63 bits") << QByteArray("9223372036854775808") << qint64(0);
    QTest::newRow("far beyond") << QByteArray("92233720368547758070") << qint64(0);
    QTest::newRow("a fraction") << QByteArray("3.0") << qint64(0);
    QTest::newRow("an exponent") << QByteArray("3e0") << qint64(0);
    QTest::newRow("negative") << QByteArray("-3") << qint64(0);
    QTest::newRow("a sign alone") << QByteArray("-") << qint64(0);
}

void TestRunRecord::sequenceNumbers()
{
    QFETCH(QByteArray, written);
    QFETCH(qint64, sequence);
    QByteArray line = runEventLine(checkEvent());
    QVERIFY(line.contains("\"seq\":3,"));
    line.replace("\"seq\":3,", "\"seq\":" + written + ',');
    const std::optional<RunEvent> read = parseRunEvent(line);
    QCOMPARE(read.has_value(), sequence > 0);
    if (read)
        QCOMPARE(read->sequence, sequence);
}

void TestRunRecord::recordBesideItsJournal_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("record");
    QTest::newRow("installation") << "/var/lib/brelion2/brelion.log"
                                  << "/var/lib/brelion2/brelion-runs.jsonl";
    QTest::newRow("a copy per computer") << "/home/t/лаб/пк07.log"
                                         << "/home/t/лаб/пк07-runs.jsonl";
    QTest::newRow("no .log") << "journal.txt"
                             << "journal.txt-runs.jsonl";
    QTest::newRow("dots in the folder") << "/srv/b.2/brelion.log"
                                        << "/srv/b.2/brelion-runs.jsonl";
}

void TestRunRecord::recordBesideItsJournal()
{
    QFETCH(QString, journal);
    QFETCH(QString, record);
    QCOMPARE(runRecordPathFor(journal), record);
}

void TestRunRecord::theWriterNeverStops()
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("brelion-runs.jsonl"));
    int asked = 0;
    RunLog log([&path, &asked] {
        ++asked;
        return path;
    });
    log.noteJournalLine("\xD4\xE0\xEC\xE8\xEB\xE8\xFF: \xC8 //9:00:00\r\n"); // "Фамилия: И"
    RunEvent signIn;
    signIn.surname = QStringLiteral("И");
    log.write(signIn);
    path = dir.filePath(QStringLiteral("missing/brelion-runs.jsonl")); // cannot be written
    RunEvent start;
    start.kind = RunEventKind::Start;
    start.variant = 2;
    log.write(start); // nothing thrown, nothing shown
    path = dir.filePath(QStringLiteral("brelion-runs.jsonl"));
    RunEvent notDone;
    notDone.kind = RunEventKind::NotDone;
    notDone.variant = 2;
    notDone.answers = QStringLiteral("01--");
    log.write(notDone);
    QCOMPARE(asked, 3);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3); // two lines and the empty rest
    const std::optional<RunEvent> first = parseRunEvent(lines[0]);
    const std::optional<RunEvent> third = parseRunEvent(lines[1]);
    QVERIFY(first && third);
    QCOMPARE(first->journal, QStringList{QStringLiteral("Фамилия: И //9:00:00")});
    QCOMPARE(first->runId, third->runId);
    QCOMPARE(first->runId.size(), 32);
    QCOMPARE(first->sequence, 1);
    QCOMPARE(third->sequence, 3); // the lost event keeps its number
    QCOMPARE(third->surname, QStringLiteral("И"));
    QVERIFY(third->journal.isEmpty());
    QVERIFY(first->at.isValid());
    QVERIFY(first->at.timeSpec() == Qt::OffsetFromUTC || first->at.timeSpec() == Qt::UTC);
}

void TestRunRecord::lessonsFollowTheBells()
{
    // Two classes an hour apart with the 10-minute break between the first two lessons: 8А
    // works until 9:14, 8Б signs in from the break on. A late sign-in after the last bell, the
    // next day, a run without a date.
    QList<RunRecord> runs{datedRun("А", at(21, 8, 31), 43),
                          datedRun("Б", at(21, 8, 40), 30),
                          datedRun("В", at(21, 9, 16), 50),
                          datedRun("Г", at(22, 9, 0), 5),
                          RunRecord{},
                          datedRun("Д", at(21, 9, 31), 38),
                          datedRun("Е", at(21, 16, 30), 10),
                          datedRun("Ж", at(21, 8, 10), 20)};
    const QList<Lesson> lessons = lessonsOf(runs);
    QCOMPARE(lessons.size(), 4);
    QCOMPARE(lessons[0].date, QDate(2026, 12, 21));
    QCOMPARE(lessons[0].number, 1);
    QCOMPARE(lessons[0].runs, (QList<int>{7, 0, 1})); // 8:10 is before the first bell
    QCOMPARE(lessons[0].start, QTime(8, 10));
    QCOMPARE(lessons[0].end, QTime(9, 14));
    QCOMPARE(lessons[0].title(), QStringLiteral("21.12.2026, урок 1 (8:10–9:14)"));
    QCOMPARE(lessons[1].number, 2);
    QCOMPARE(lessons[1].runs, (QList<int>{2, 5}));
    QCOMPARE(lessons[2].number, 0);
    QCOMPARE(lessons[2].runs, QList<int>{6});
    QVERIFY(lessons[2].title().startsWith(QStringLiteral("21.12.2026, после уроков")));
    QCOMPARE(lessons[3].date, QDate(2026, 12, 22));
    QCOMPARE(lessons[3].number, 1);

    // A school with 40-minute lessons and a 5-minute break: 8:40 already belongs to the second
    // lesson, and everything from 9:25 on comes after the lessons.
    BellSchedule bells;
    QString error;
    QVERIFY(parseBellSchedule(QStringLiteral("8:00-8:40\n8:45-9:25 # короткая перемена\n"), bells,
                              error));
    const QList<Lesson> short2 = lessonsOf(runs, bells);
    QCOMPARE(short2.size(), 4);
    QCOMPARE(short2[0].runs, (QList<int>{7, 0}));
    QCOMPARE(short2[1].runs, (QList<int>{1, 2}));
    QCOMPARE(short2[2].runs, (QList<int>{5, 6}));
    QCOMPARE(short2[2].number, 0);
    QCOMPARE(short2[3].number, 2);
}

void TestRunRecord::bellScheduleFile_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error"); // empty: reads

    QTest::newRow("en dash, comment, empty lines")
        << QStringLiteral("# звонки\n\n8:30–9:15\n 9:25 - 10:10 \n") << QString();
    QTest::newRow("not a time") << QStringLiteral("8:30-9:15\n9:25-10:70\n")
                                << QStringLiteral("строка 2: ожидается урок");
    QTest::newRow("ends before it starts")
        << QStringLiteral("9:15-8:30") << QStringLiteral("строка 1: урок кончается не позже");
    QTest::newRow("overlaps the one before")
        << QStringLiteral("8:30-9:15\n9:10-9:55") << QStringLiteral("строка 2: урок начинается");
    QTest::newRow("no lesson") << QStringLiteral("# пусто\n") << QStringLiteral("ни одного урока");
}

void TestRunRecord::bellScheduleFile()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString teacher = dir.filePath(QStringLiteral("teacher/bells.txt"));
    const QString install = dir.filePath(QStringLiteral("bells.txt"));
    QString errorText;
    const BellSchedule short2{{{QTime(8, 0), QTime(8, 40)}, {QTime(8, 50), QTime(9, 30)}}};
    QVERIFY(saveBellSchedule(install, short2, errorText));

    // Without the teacher's own file the installation's is taken; it reads back as saved.
    QCOMPARE(loadBellSchedule({teacher, install}, errorText), short2);
    QVERIFY(errorText.isEmpty());

    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("teacher"))));
    QFile file(teacher);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    const BellSchedule loaded = loadBellSchedule({teacher, install}, errorText);
    if (error.isEmpty()) {
        QVERIFY2(errorText.isEmpty(), qPrintable(errorText));
        QCOMPARE(loaded.lessons.size(), 2);
        QCOMPARE(loaded.lessons[1], (BellLesson{QTime(9, 25), QTime(10, 10)}));
    } else {
        // A broken file of the teacher's is said, and the school day goes on by the default.
        QVERIFY2(errorText.contains(error), qPrintable(errorText));
        QVERIFY(errorText.startsWith(teacher));
        QCOMPARE(loaded, defaultBellSchedule());
    }
}

void TestRunRecord::filtersByDateAndLesson()
{
    const QList<RunRecord> runs{datedRun("А", at(20, 9, 0), 5), datedRun("Б", at(21, 9, 0), 5),
                                datedRun("В", at(22, 9, 0), 5), RunRecord{}};
    const auto names = [](const QList<RunRecord>& kept) {
        QStringList surnames;
        for (const RunRecord& run : kept)
            surnames << (run.hasSurname ? run.surname : QStringLiteral("-"));
        return surnames.join(QLatin1Char(' '));
    };
    QCOMPARE(names(filterRuns(runs, {})), QStringLiteral("А Б В -"));
    QCOMPARE(names(filterRuns(runs, {QDate(2026, 12, 21), {}, true, nullptr})),
             QStringLiteral("Б В"));
    QCOMPARE(names(filterRuns(runs, {{}, QDate(2026, 12, 21), true, nullptr})),
             QStringLiteral("А Б"));
    QCOMPARE(names(filterRuns(runs, {{}, {}, false, nullptr})), QStringLiteral("А Б В"));
    const QList<Lesson> lessons = lessonsOf(runs);
    QCOMPARE(lessons.size(), 3);
    QCOMPARE(names(filterRuns(runs, {{}, {}, true, &lessons[1]})), QStringLiteral("Б"));

    // A lesson known only by its day and number, as the command line gives it: the run of the
    // next lesson that day is not in it.
    Lesson second;
    second.date = QDate(2026, 12, 21);
    second.number = 2;
    const QList<RunRecord> day{datedRun("А", at(21, 9, 14), 5), datedRun("Б", at(21, 9, 15), 5),
                               datedRun("В", at(21, 10, 10), 5)};
    QCOMPARE(names(filterRuns(day, {{}, {}, true, &second})), QStringLiteral("Б"));
}

void TestRunRecord::historyAcrossLessons()
{
    RunRecord undated;
    undated.surname = QStringLiteral("А");
    undated.hasSurname = true;
    ExerciseRecord guessed;
    guessed.outcome = Outcome::Graded;
    guessed.grade = 3;
    guessed.ownerGuessed = true;
    undated.exercises = {guessed};
    const QList<RunRecord> runs{datedRun("А", at(21, 9, 0), 10, {{5, {}}, {4, {1}}}),
                                datedRun("Б", at(21, 9, 2), 10, {{2, {0, 1, 2}}}),
                                datedRun("А", at(21, 9, 12), 10, {{3, {}}}),
                                datedRun("А", at(22, 11, 0), 10, {{5, {}}}), undated};
    const QList<HistoryEntry> history = pupilHistory(runs, QStringLiteral("А"));
    QCOMPARE(history.size(), 3);
    QCOMPARE(history[0].date, QDate(2026, 12, 21));
    QCOMPARE(history[0].runs, 2); // both runs of that lesson
    QCOMPARE(history[0].grades[levelIndex(Level::Medium)], (QList<int>{5, 4, 3}));
    QCOMPARE(history[1].date, QDate(2026, 12, 22));
    QCOMPARE(history[1].graded, 1);
    QVERIFY(!history[2].date.isValid());
    QCOMPARE(history[2].guessed, 1);
    QCOMPARE(history[2].grades[levelIndex(Level::Easy)], QList<int>{3});
}

void TestRunRecord::rowsMissedPerVariant()
{
    // Medium has 8 rows and 8 cells; cells 1 and 2 are rows 1 and 2.
    RunRecord rebuilt;
    ExerciseRecord unknown; // graded, but the journal alone has no answers
    unknown.level = Level::Medium;
    unknown.variant = 3;
    unknown.outcome = Outcome::Graded;
    unknown.grade = 2;
    rebuilt.exercises = {unknown};
    // А checks the variant three times over two runs, wrong in row 1 twice and in row 4 once
    // later: one pupil, not three checks.
    const QList<RunRecord> runs{datedRun("А", at(21, 9, 0), 10, {{4, {1}}, {3, {1}}}),
                                datedRun("Б", at(21, 9, 0), 10, {{2, {0, 1, 2}}}), rebuilt,
                                datedRun("А", at(21, 9, 20), 10, {{4, {4}}})};
    const QList<VariantMisses> misses = variantMisses(runs);
    QCOMPARE(misses.size(), 1);
    QCOMPARE(misses[0].level, Level::Medium);
    QCOMPARE(misses[0].variant, 3);
    QCOMPARE(misses[0].graded, 2);
    QCOMPARE(misses[0].rowMisses, (QList<int>{1, 2, 1, 0, 1, 0, 0, 0}));
    // Their first attempts alone: А's later slip in row 4 does not count.
    const QList<VariantMisses> first = variantMisses(runs, true);
    QCOMPARE(first[0].graded, 2);
    QCOMPARE(first[0].rowMisses, (QList<int>{1, 2, 1, 0, 0, 0, 0, 0}));

    // Hard's K column adds the same rows again: a row with both cells wrong counts once.
    RunRecord hard = datedRun("В", at(21, 9, 0), 10);
    ExerciseRecord e;
    e.level = Level::Hard;
    e.variant = 1;
    e.outcome = Outcome::Graded;
    e.grade = 3;
    e.answers = QString(cellCount(Level::Hard), QLatin1Char('0'));
    e.wrongCells = {5, 13, 14};
    hard.exercises = {e};
    const QList<VariantMisses> hardMisses = variantMisses({hard});
    QCOMPARE(hardMisses.size(), 1);
    QCOMPARE(hardMisses[0].rowMisses, (QList<int>{0, 0, 0, 0, 0, 1, 1, 0}));
    QCOMPARE(hardMisses[0].cellMisses.size(), 16);
    QCOMPARE(hardMisses[0].cellMisses[13], 1);
}

void TestRunRecord::mergesJournals()
{
    JournalReport first;
    first.runs = {datedRun("А", at(21, 9, 0), 5)};
    first.runs[0].runId = QStringLiteral("a");
    first.notes = {{JournalNote::Kind::Unknown, 4, QStringLiteral("x"), 0}};
    first.noteCount = 1;
    first.hasRecord = true;
    JournalReport second;
    second.runs = {datedRun("Б", at(21, 9, 0), 5), first.runs[0], RunRecord{}};
    second.runs[0].runId = QStringLiteral("b");
    second.notes = {{JournalNote::Kind::Torn, 9, QStringLiteral("y"), 0}};
    second.noteCount = 1;
    const JournalReport merged = mergeReports({first, second});
    QCOMPARE(merged.runs.size(), 3); // the run both hold counts once
    QCOMPARE(merged.runs[0].journal, 0);
    QCOMPARE(merged.runs[1].journal, 1);
    QCOMPARE(merged.runs[2].journal, 1);
    QCOMPARE(merged.notes.size(), 2);
    QCOMPARE(merged.notes[1].journal, 1);
    QCOMPARE(merged.noteCount, 2);
    QVERIFY(!merged.hasRecord); // the second journal has none
}

QTEST_GUILESS_MAIN(TestRunRecord)
#include "tst_runrecord.moc"
