#include "journal/answerkeys.h"

#include <QTest>

#include <climits>

Q_DECLARE_METATYPE(Level)

namespace {

// The truth tables of the circuits as the teacher's sheet prints them: one line per input row,
// top to bottom, one column per variant 1 to 8. A Hard entry is the row's V and K.
const QStringList kEasyTable{
    // XY    1  2  3  4  5  6  7  8
    /* 00 */ "1  1  1  0  1  1  1  0",
    /* 01 */ "1  0  1  0  1  0  1  0",
    /* 10 */ "1  0  0  1  0  0  1  1",
    /* 11 */ "0  0  1  0  1  0  0  0",
};

const QStringList kMediumTable{
    // XYZ    1  2  3  4  5  6  7  8
    /* 000 */ "0  0  0  0  1  1  0  1",
    /* 001 */ "0  0  1  0  0  0  1  0",
    /* 010 */ "0  0  0  1  0  1  0  1",
    /* 011 */ "0  0  1  0  0  0  1  0",
    /* 100 */ "1  1  0  1  0  1  0  1",
    /* 101 */ "1  0  1  0  0  0  0  0",
    /* 110 */ "1  0  0  1  0  1  0  1",
    /* 111 */ "0  0  0  0  0  0  1  1",
};

const QStringList kHardTable{
    // XYZ    1    2    3    4    5    6    7    8
    /* 000 */ "01  11  11  00  11  10  11  11",
    /* 001 */ "00  10  11  01  10  10  00  11",
    /* 010 */ "01  11  10  10  00  10  00  11",
    /* 011 */ "00  10  11  10  00  11  00  10",
    /* 100 */ "10  11  01  00  11  10  11  00",
    /* 101 */ "10  10  01  01  10  10  00  00",
    /* 110 */ "01  10  10  00  10  00  00  00",
    /* 111 */ "00  10  11  00  10  00  00  10",
};

// The expected digits of one variant read down its column: V top to bottom, then K.
QStringList columnOf(const QStringList& table, int variant)
{
    QStringList v;
    QStringList k;
    for (const QString& row : table) {
        const QString entry = row.split(QLatin1Char(' '), Qt::SkipEmptyParts).at(variant - 1);
        v.append(entry.left(1));
        if (entry.size() == 2)
            k.append(entry.mid(1));
    }
    return v + k;
}

const char* rowLevel(Level level)
{
    switch (level) {
    case Level::Easy:
        return "Easy";
    case Level::Medium:
        return "Medium";
    case Level::Hard:
        break;
    }
    return "Hard";
}

} // namespace

class TestAnswerKeys final : public QObject
{
    Q_OBJECT

private slots:
    void keyOfEveryVariant_data();
    void keyOfEveryVariant();
    void noKeyOutsideOneToEight_data();
    void noKeyOutsideOneToEight();
    void scale_data();
    void scale();
    void gradeWord_data();
    void gradeWord();
    void notesOnEveryVariant();
};

void TestAnswerKeys::keyOfEveryVariant_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QStringList>("expected");

    const QList<QPair<Level, QStringList>> tables{
        {Level::Easy, kEasyTable}, {Level::Medium, kMediumTable}, {Level::Hard, kHardTable}};
    for (const auto& [level, table] : tables) {
        for (int variant = 1; variant <= 8; ++variant) {
            QTest::addRow("%s %d", rowLevel(level), variant)
                << level << variant << columnOf(table, variant);
        }
    }
}

void TestAnswerKeys::keyOfEveryVariant()
{
    QFETCH(Level, level);
    QFETCH(int, variant);
    QFETCH(QStringList, expected);

    // The table itself must have been read as a full key, or the comparison proves nothing.
    QCOMPARE(expected.size(), cellCount(level));
    const std::optional<QStringList> key = FindAnswerKey(level, variant);
    QVERIFY(key.has_value());
    QCOMPARE(*key, expected);
}

void TestAnswerKeys::noKeyOutsideOneToEight_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<int>("variant");

    for (const Level level : kLevels) {
        for (const int variant : {0, 9, -1, INT_MIN, INT_MAX})
            QTest::addRow("%s %d", rowLevel(level), variant) << level << variant;
    }
}

void TestAnswerKeys::noKeyOutsideOneToEight()
{
    QFETCH(Level, level);
    QFETCH(int, variant);

    QVERIFY(!FindAnswerKey(level, variant).has_value());
}

void TestAnswerKeys::scale_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    QTest::addColumn<int>("grade");

    // Correct cells, inclusive ranges, per grade.
    QTest::newRow("Easy 2") << Level::Easy << 0 << 1 << 2;
    QTest::newRow("Easy 3") << Level::Easy << 2 << 2 << 3;
    QTest::newRow("Easy 4") << Level::Easy << 3 << 3 << 4;
    QTest::newRow("Easy 5") << Level::Easy << 4 << 4 << 5;
    QTest::newRow("Medium 2") << Level::Medium << 0 << 3 << 2;
    QTest::newRow("Medium 3") << Level::Medium << 4 << 5 << 3;
    QTest::newRow("Medium 4") << Level::Medium << 6 << 7 << 4;
    QTest::newRow("Medium 5") << Level::Medium << 8 << 8 << 5;
    QTest::newRow("Hard 2") << Level::Hard << 0 << 8 << 2;
    QTest::newRow("Hard 3") << Level::Hard << 9 << 11 << 3;
    QTest::newRow("Hard 4") << Level::Hard << 12 << 14 << 4;
    QTest::newRow("Hard 5") << Level::Hard << 15 << 16 << 5;
}

void TestAnswerKeys::scale()
{
    QFETCH(Level, level);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    QFETCH(int, grade);

    for (int count = lowest; count <= highest; ++count) {
        QVERIFY2(GradeFor(level, count) == grade,
                 qPrintable(
                     QStringLiteral("%1 correct gives %2").arg(count).arg(GradeFor(level, count))));
    }
}

void TestAnswerKeys::gradeWord_data()
{
    QTest::addColumn<int>("grade");
    QTest::addColumn<QString>("word");

    QTest::newRow("5") << 5 << QStringLiteral("Отлично");
    QTest::newRow("4") << 4 << QStringLiteral("Хорошо");
    QTest::newRow("3") << 3 << QStringLiteral("Удовлетворительно");
    QTest::newRow("2") << 2 << QStringLiteral("Неудовлетворительно");
}

void TestAnswerKeys::gradeWord()
{
    QFETCH(int, grade);
    QFETCH(QString, word);

    QCOMPARE(GradeWord(grade), word);
}

// The remarks a teacher gets on the keys. Every variant is listed, so a remark that appears or
// disappears anywhere is caught: the outputs that ignore an input or never change, and the Hard
// variant whose two columns are one.
void TestAnswerKeys::notesOnEveryVariant()
{
    const QList<QStringList> easy(8);
    const QList<QStringList> medium{{}, {}, {}, {}, {}, {"V не зависит от X и Y"}, {}, {}};
    const QList<QStringList> hard{
        {"V не зависит от Z"},
        {"V всегда равно 1"},
        {"V не зависит от Z", "K не зависит от X"},
        {"V не зависит от Z", "K не зависит от X"},
        {"V не зависит от Z", "K не зависит от X"},
        {"V не зависит от Z"},
        {"V не зависит от X", "K не зависит от X", "V равно K"},
        {},
    };
    const QList<QStringList> expected[] = {easy, medium, hard};
    for (const Level level : kLevels) {
        for (int variant = 1; variant <= 8; ++variant) {
            const QStringList notes = answerKeyNotes(level, variant);
            const QStringList wanted = expected[levelIndex(level)].at(variant - 1);
            QVERIFY2(notes == wanted, qPrintable(QStringLiteral("level %1, variant %2: %3")
                                                     .arg(levelIndex(level) + 1)
                                                     .arg(variant)
                                                     .arg(notes.join(QStringLiteral("; ")))));
        }
    }
    QVERIFY(answerKeyNotes(Level::Hard, 9).isEmpty());
}

QTEST_APPLESS_MAIN(TestAnswerKeys)
#include "tst_answerkeys.moc"
