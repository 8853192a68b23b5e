// The teacher's class list: importing a spreadsheet's table, finding a journal's surname in it,
// who a lesson had, and one surname at work on two computers at once.
#include "journal/windows1251.h"
#include "teacher/classlist.h"
#include "teacher/classroll.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Makes a run with a single exercise, begun the given number of minutes after the start. That
// exercise is what gives the run its length: 9:26 with 40 minutes reaches 10:06. The fixed offset
// of three hours keeps the times the same whatever time zone the test runs in.
RunRecord run(const QString& surname, QTime at, int minutes, const QString& computer)
{
    RunRecord run;
    run.rebuilt = false;
    run.surname = surname;
    run.hasSurname = true;
    run.computer = computer;
    run.startedAt = QDateTime(QDate(2026, 12, 21), at, Qt::OffsetFromUTC, 3 * 3600);
    ExerciseRecord e;
    e.startedAt = run.startedAt.addSecs(qint64(minutes) * 60);
    run.exercises.append(e);
    return run;
}

// The order matters: tests pick Макаров as pupils[1] and Семёнов as pupils[2], and the expected
// names come back in list order. There is an Иванов in each class, with Денис of 8Б ahead of Глеб
// of 8А, and Орлова stands one letter away from a surname that is not listed.
ClassList eighthGrade()
{
    ClassList list;
    // clang-format off
    list.pupils = {{"8А", "Алексеева", "Анна"}, {"8А", "Макаров", "Иван"},
                   {"8А", "Семёнов", "Пётр"},   {"8А", "Орлова", "Вера"},
                   {"8Б", "Кузнецов", "Олег"},  {"8Б", "Иванов", "Денис"},
                   {"8А", "Иванов", "Глеб"},    {"8Б", "Лебедева", "Яна"},
                   {"8А", "Фролов", "Илья"},    {"8А", "Зайцева", "Ульяна"}};
    // clang-format on
    return list;
}

} // namespace

class TestClassList final : public QObject
{
    Q_OBJECT

private slots:
    void importsSpreadsheetTables_data();
    void importsSpreadsheetTables();
    void findsSurnamesAsPupilsTypeThem_data();
    void findsSurnamesAsPupilsTypeThem();
    void keepsListAndMerges();
    void rollOfALesson();
    void namesakesOnTwoComputers_data();
    void namesakesOnTwoComputers();
};

// An empty list of pupils in a row means that the import has to fail, not that it succeeds with
// nobody in it.
void TestClassList::importsSpreadsheetTables_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("pupils"); // "class|surname|first name"

    const QStringList two{"8А|Алексеева|Анна", "8А|Семёнов|Пётр"};
    QTest::newRow("LibreOffice, UTF-8 with its mark, header")
        << QByteArray("\xEF\xBB\xBF") + QStringLiteral("Класс;Фамилия;Имя\r\n8А;Алексеева;Анна\r\n"
                                                       "8А;Семёнов;Пётр\r\n")
                                            .toUtf8()
        << two;
    // The second pupil's class cell is empty and takes 8А from the row above. The last row,
    // separators only, must not become a pupil.
    QTest::newRow("Excel, Windows-1251, no header, class only on the first row")
        << encodeWindows1251(QStringLiteral("8А;Алексеева;Анна\r\n;Семёнов;Пётр\r\n;;\r\n")) << two;
    // The header decides which column is which, so the first name may come first. Spaces are
    // trimmed both inside quotes (" Анна") and outside them (" 8А").
    QTest::newRow("columns in another order, quoted, spaces")
        << QStringLiteral("\"Имя\";\"Фамилия\";\"Класс\"\n\" Анна\";Алексеева ; 8А\n"
                          "Пётр;\"Семёнов\";\"8А\"\n")
               .toUtf8()
        << two;
    // A doubled quote inside a quoted field stands for one quote, and a semicolon there does not
    // end the field: "Ни;на" stays one first name.
    QTest::newRow("quotes and separators inside fields")
        << QStringLiteral("Класс;Фамилия;Имя\n\"8 \"\"А\"\"\";\"Римский-Корсаков\";\"Ни;на\"\n")
               .toUtf8()
        << QStringList{"8 \"А\"|Римский-Корсаков|Ни;на"};
    // The encoder writes no byte order mark by default, so the row puts FF FE in front by hand.
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    QTest::newRow("Unicode text with tabs")
        << QByteArray("\xFF\xFE") +
               QByteArray(utf16(QStringLiteral("Класс\tФамилия\tИмя\r\n8А\tАлексеева\tАнна\r\n"
                                               "8А\tСемёнов\tПётр\r\n")))
        << two;
    // There is no line break after Пётр: the last row has to count without one.
    QTest::newRow("commas") << QStringLiteral("8А,Алексеева,Анна\n8А,Семёнов,Пётр").toUtf8() << two;
    QTest::newRow("nothing in it") << QByteArray("Класс;Фамилия;Имя\r\n") << QStringList{};
}

void TestClassList::importsSpreadsheetTables()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, pupils);
    // The list starts with one pupil in it. A successful import must replace him, since the
    // comparison below would show him as an extra row, and a failed one must leave him.
    QList<ClassPupil> read{{"старый", "список", ""}};
    QString error;
    const bool ok = importClassCsv(bytes, read, error);
    QCOMPARE(ok, !pupils.isEmpty());
    if (!ok) {
        QVERIFY(error.contains(QStringLiteral("нет ни одного ученика")));
        QCOMPARE(read.size(), 1); // the list is left as it was
        return;
    }
    QStringList shown;
    for (const ClassPupil& p : read)
        shown << p.className + u'|' + p.surname + u'|' + p.firstName;
    QCOMPARE(shown, pupils);
}

// Pupils are filled when the surname is on the list, nearest only when it is not. A near miss
// stays Unknown and is merely suggested.
void TestClassList::findsSurnamesAsPupilsTypeThem_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("pupils");
    QTest::addColumn<QStringList>("nearest");

    const int listed = int(SurnameMatch::Kind::Listed);
    const int unknown = int(SurnameMatch::Kind::Unknown);
    // Three differences at once: spaces around the name, capitals, and е where the list has ё.
    // None of them may turn a listed pupil into an unknown one.
    QTest::newRow("case, е for ё, spaces")
        << QStringLiteral(" СЕМЕНОВ ") << listed << QStringList{"Семёнов Пётр"} << QStringList{};
    QTest::newRow("two of one surname")
        << QStringLiteral("иванов") << listed << QStringList{"Иванов Денис", "Иванов Глеб"}
        << QStringList{};
    QTest::newRow("a letter left out")
        << QStringLiteral("Макарв") << unknown << QStringList{} << QStringList{"Макаров Иван"};
    // The typed name has its в doubled, so it is one letter longer than Алексеева.
    QTest::newRow("two letters swapped") << QStringLiteral("Алексеевва") << unknown << QStringList{}
                                         << QStringList{"Алексеева Анна"};
    // Орлов is one letter short of Орлова and could well be another pupil, so he is not counted as
    // her; she is only offered as the nearest name.
    QTest::newRow("a short name is not someone else's")
        << QStringLiteral("Орлов") << unknown << QStringList{} << QStringList{"Орлова Вера"};
    QTest::newRow("nobody near") << QStringLiteral("Ким") << unknown << QStringList{}
                                 << QStringList{};
    QTest::newRow("a nickname") << QStringLiteral("Вася") << unknown << QStringList{}
                                << QStringList{};
}

void TestClassList::findsSurnamesAsPupilsTypeThem()
{
    QFETCH(QString, typed);
    QFETCH(int, kind);
    QFETCH(QStringList, pupils);
    QFETCH(QStringList, nearest);
    const ClassList list = eighthGrade();
    const SurnameMatch match = matchSurname(list, typed);
    QCOMPARE(int(match.kind), kind);
    QCOMPARE(list.fullNames(match.pupils), pupils);
    QCOMPARE(list.fullNames(match.nearest), nearest);
}

void TestClassList::keepsListAndMerges()
{
    QTemporaryDir dir;
    // The teacher folder does not exist yet. The first load therefore has to pass over this path,
    // and the later save has to create the folder.
    const QString teacher = dir.filePath(QStringLiteral("teacher/classes.csv"));
    const QString install = dir.filePath(QStringLiteral("classes.csv"));
    ClassList list = eighthGrade();
    // A merge ties a surname as typed to a pupil of the list. The second one has quotes in it, to
    // show that they survive writing and reading.
    list.merges = {{QStringLiteral("Макарв"), list.pupils[1]},
                   {QStringLiteral("Сёма \"С\""), list.pupils[2]}};
    QString error;
    QVERIFY2(saveClassList(install, list, error), qPrintable(error));

    // Read back, from the installation while the teacher has none: the merge is kept.
    ClassList read;
    QVERIFY2(loadClassList({teacher, install}, read, error), qPrintable(error));
    QCOMPARE(read.pupils, list.pupils);
    QCOMPARE(read.merges, list.merges);
    // The merged name is looked up without regard to case, and the kind tells it from a surname
    // that is itself on the list.
    const SurnameMatch merged = matchSurname(read, QStringLiteral("МАКАРВ"));
    QCOMPARE(merged.kind, SurnameMatch::Kind::Merged);
    QCOMPARE(read.fullNames(merged.pupils), QStringList{"Макаров Иван"});

    // The teacher's own list wins; one that does not read is said, never taken for empty.
    QVERIFY(saveClassList(teacher, ClassList{{{"9В", "Юдин", ""}}, {}}, error));
    // The installation's file still holds ten pupils. A size of 1 shows that the first readable
    // path wins, that the lists are not joined, and that what read held before is replaced.
    QVERIFY(loadClassList({teacher, install}, read, error));
    QCOMPARE(read.pupils.size(), 1);
    // The merges lie in a file of their own beside the class list. Opening it for writing empties
    // it, and the one line put there names a class but no pupil. The load must then fail and name
    // that line, even though the list itself and the installation's copy can be read.
    QFile broken(mergesPathFor(teacher));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("Макарв;8А\r\n");
    broken.close();
    QVERIFY(!loadClassList({teacher, install}, read, error));
    QVERIFY2(error.contains(QStringLiteral("строка 1")), qPrintable(error));
}

void TestClassList::rollOfALesson()
{
    ClassList list = eighthGrade();
    // Without this merge Макарв would be on nobody's list, and Макаров would be missing from those
    // present.
    list.merges = {{QStringLiteral("Макарв"), list.pupils[1]}};
    // 8А's lesson: Alekseeva, Makarov under his slip, Ivanov (8А has Gleb), a guest of 8Б who
    // made up a lesson, a name on nobody's list. Semyonov and Orlova did not come.
    const QList<RunRecord> runs{
        run("Алексеева", QTime(9, 26), 40, "pc1"), run("Макарв", QTime(9, 27), 40, "pc2"),
        run("Иванов", QTime(9, 27), 40, "pc3"),    run("Кузнецов", QTime(9, 30), 30, "pc4"),
        run("Фролов", QTime(9, 28), 30, "pc8"),    run("Зайцева", QTime(9, 28), 30, "pc9"),
        run("Вася", QTime(9, 31), 10, "pc5")};
    // All seven runs start between 9:26 and 9:31, so they make one lesson. The list is not const
    // because nameLessonClasses writes the classes into it further down.
    QList<Lesson> lessons = lessonsOf(runs);
    QCOMPARE(lessons.size(), 1);
    const LessonRoll roll = lessonRoll(list, runs, lessons[0]);
    // Four pupils are surely of 8А and only Кузнецов is surely of 8Б, so one guest does not bring
    // in his class. That settles Иванов as Глеб, the one in 8А, and keeps Лебедева and Денис of 8Б
    // from being called absent.
    QCOMPARE(roll.classes, QStringList{"8А"});
    QCOMPARE(list.fullNames(roll.present),
             (QStringList{"Алексеева Анна", "Макаров Иван", "Кузнецов Олег", "Иванов Глеб",
                          "Фролов Илья", "Зайцева Ульяна"}));
    QCOMPARE(list.fullNames(roll.absent), (QStringList{"Семёнов Пётр", "Орлова Вера"}));
    QCOMPARE(roll.unlisted, QStringList{"Вася"});
    QVERIFY(roll.unsure.isEmpty());
    nameLessonClasses(lessons, runs, list);
    // The times run from the earliest start, 9:26, to the latest exercise, 9:27 plus 40 minutes.
    QCOMPARE(lessons[0].title(), QStringLiteral("21.12.2026, урок 2, 8А (9:26–10:07)"));

    // Both classes at once: Ivanov is then either of the two, and neither is called absent.
    const QList<RunRecord> both = runs + QList<RunRecord>{run("Лебедева", QTime(9, 40), 5, "pc6")};
    const QList<Lesson> joint = lessonsOf(both);
    const LessonRoll mixed = lessonRoll(list, both, joint[0]);
    QCOMPARE(mixed.classes, (QStringList{"8А", "8Б"}));
    QCOMPARE(mixed.unsure.size(), 1);
    QCOMPARE(list.fullNames(mixed.unsure[0].second), (QStringList{"Иванов Денис", "Иванов Глеб"}));
    QCOMPARE(list.fullNames(mixed.absent), (QStringList{"Семёнов Пётр", "Орлова Вера"}));
}

void TestClassList::namesakesOnTwoComputers_data()
{
    QTest::addColumn<QList<RunRecord>>("runs");
    QTest::addColumn<QStringList>("computers"); // empty: not marked

    // The runs last from 9:30 to 10:00 on pc3 and from 9:45 to 10:05 on pc7, so they overlap from
    // 9:45. The surnames differ in case only. Петров works at the same time too, but under another
    // surname, and must stay out of it.
    QTest::newRow("two at once") << QList<RunRecord>{run("Иванов", QTime(9, 30), 30, "pc3"),
                                                     run("Петров", QTime(9, 30), 30, "pc4"),
                                                     run("иванов", QTime(9, 45), 20, "pc7")}
                                 << QStringList{"pc3", "pc7"};
    // The first run ends at 9:40 and the second begins at 9:41: a pupil who changed seats is not
    // two pupils.
    QTest::newRow("one after another on two computers")
        << QList<RunRecord>{run("Иванов", QTime(9, 30), 10, "pc3"),
                            run("Иванов", QTime(9, 41), 20, "pc7")}
        << QStringList{};
    // These runs do overlap, from 9:35 to 9:55, but on one computer, which says nothing of a
    // second pupil.
    QTest::newRow("a second trainer on one computer")
        << QList<RunRecord>{run("Иванов", QTime(9, 30), 30, "pc3"),
                            run("Иванов", QTime(9, 35), 20, "pc3")}
        << QStringList{};
    // The times overlap here as well. With no computer name for one of the runs, nothing shows
    // that there were two computers, so no mark is made.
    RunRecord rebuilt = run("Иванов", QTime(9, 35), 20, "pc7");
    rebuilt.computer.clear();
    QTest::newRow("no computer known")
        << QList<RunRecord>{run("Иванов", QTime(9, 30), 30, "pc3"), rebuilt} << QStringList{};
}

void TestClassList::namesakesOnTwoComputers()
{
    QFETCH(QList<RunRecord>, runs);
    QFETCH(QStringList, computers);
    const QList<SimultaneousNamesake> found = simultaneousNamesakes(runSpans(runs));
    // Each row of the data expects at most one finding, however many runs it has.
    QCOMPARE(found.size(), computers.isEmpty() ? 0 : 1);
    ClassSummary summary = summarize(runs);
    markNamesakes(summary, found);
    if (computers.isEmpty()) {
        for (const PupilSummary& pupil : summary.pupils)
            QVERIFY(pupil.namesakeNote.isEmpty());
        return;
    }
    QCOMPARE(found[0].computers, computers);
    // The start is the moment the overlap begins, that is the later of the two starts. The time is
    // fixed here and in the note below, so another marked row in the data would need the same one.
    QCOMPARE(found[0].start.time(), QTime(9, 45));
    // Both rows of the surname (as typed, "Иванов" and "иванов") carry the note.
    int marked = 0;
    for (const PupilSummary& pupil : summary.pupils) {
        if (surnameKey(pupil.surname) != QStringLiteral("иванов")) {
            QVERIFY(pupil.namesakeNote.isEmpty());
            continue;
        }
        ++marked;
        QVERIFY2(pupil.namesakeNote.contains(QStringLiteral("pc3, pc7")),
                 qPrintable(pupil.namesakeNote));
        QVERIFY(pupil.namesakeNote.contains(QStringLiteral("21.12.2026 9:45")));
    }
    // The count keeps the loop from passing when no row of the surname was found at all.
    QCOMPARE(marked, 2);
}

// No window is used, so a QCoreApplication is enough and the test runs without a display. The
// class is declared in this source file, which is why its moc file is included below.
QTEST_GUILESS_MAIN(TestClassList)
#include "tst_classlist.moc"
