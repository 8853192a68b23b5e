// A pupil's own checked sheet for going over the mistakes, as the teacher prints it.
#include "journal/answerkeys.h"
#include "teacher/mistakes.h"

#include <QTest>

namespace {

RunRecord hardRun()
{
    RunRecord run;
    run.rebuilt = false;
    run.surname = QStringLiteral("Орлова");
    run.hasSurname = true;
    run.startedAt = QDateTime(QDate(2026, 12, 21), QTime(9, 30), Qt::OffsetFromUTC, 3 * 3600);
    return run;
}

} // namespace

class TestMistakes final : public QObject
{
    Q_OBJECT

private slots:
    void sheetOfAHardExercise();
};

void TestMistakes::sheetOfAHardExercise()
{
    // Hard variant 2, answered as its key but for V in row 3 and K in row 6, and K in row 7 left
    // open: the check found cells 3, 14 and 15 wrong.
    const QStringList key = *FindAnswerKey(Level::Hard, 2);
    QString answers = key.join(QString());
    const auto flip = [&answers](int cell) { answers[cell] = answers[cell] == u'1' ? u'0' : u'1'; };
    flip(3);
    flip(14);
    answers[15] = u'-';
    ExerciseRecord exercise;
    exercise.level = Level::Hard;
    exercise.variant = 2;
    exercise.outcome = Outcome::Graded;
    exercise.grade = 4;
    exercise.answers = answers;
    exercise.wrongCells = {3, 14, 15};
    exercise.endedAt = QDateTime(QDate(2026, 12, 21), QTime(6, 41), Qt::UTC);
    const RunRecord run = hardRun();

    const std::optional<MistakeSheet> sheet = mistakeSheet(run, exercise);
    QVERIFY(sheet);
    QCOMPARE(sheet->when, QStringLiteral("21.12.2026 9:41")); // the lab's clock, not UTC
    QCOMPARE(sheet->outputNames, (QStringList{"V", "K"}));
    QCOMPARE(sheet->rows.size(), 8);
    QCOMPARE(sheet->wrongCells, 3);
    QCOMPARE(sheet->rows[3].inputs, QStringLiteral("011"));
    QCOMPARE(sheet->rows[3].wrong, (QList<bool>{true, false}));
    QCOMPARE(sheet->rows[3].right[0], key[3]);
    QVERIFY(sheet->rows[3].answers[0] != key[3]);
    QCOMPARE(sheet->rows[6].wrong, (QList<bool>{false, true}));
    QCOMPARE(sheet->rows[7].answers[1], QString()); // left open
    QCOMPARE(sheet->rows[7].wrong, (QList<bool>{false, true}));
    QCOMPARE(sheet->rows[0].wrong, (QList<bool>{false, false}));

    // On paper every wrong answer carries its mark, beside the right one; a missing picture is
    // said, not left as a gap.
    const QString html = mistakeSheetHtml(*sheet, QStringLiteral("/nowhere/sc32.bmp"), 500);
    QCOMPARE(html.count(QStringLiteral("×</b>")), 3);
    QVERIFY(html.contains(QStringLiteral("рисунок схемы не найден: /nowhere/sc32.bmp")));
    QVERIFY(html.contains(QStringLiteral("<b>— ×</b>"))); // the open cell

    // Nothing to go over without the answers (a run rebuilt from the journal) or a check.
    ExerciseRecord rebuilt = exercise;
    rebuilt.answers.clear();
    QVERIFY(!mistakeSheet(run, rebuilt));
    ExerciseRecord notDone = exercise;
    notDone.outcome = Outcome::NotDone;
    QVERIFY(!mistakeSheet(run, notDone));
}

QTEST_GUILESS_MAIN(TestMistakes)
#include "tst_mistakes.moc"
