// Lines written one after another by the same journal writer: each carries the time it was
// written at and its own text, whatever the lines before it were.
#include "support/fakes.h"

#include <QTest>

using Step = QPair<QTime, QString>;

class TestJournalLines final : public QObject
{
    Q_OBJECT

private slots:
    void linesInTurn_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("burst within one second")
            << QList<Step>{{QTime(9, 41, 2, 10), QStringLiteral("Уровень: Средний")},
                           {QTime(9, 41, 2, 990), QStringLiteral("Вариант: 3")}}
            << QStringList{QStringLiteral("Уровень: Средний //9:41:02"),
                           QStringLiteral("Вариант: 3 //9:41:02")};
        QTest::newRow("next second")
            << QList<Step>{{QTime(9, 41, 2, 999), QStringLiteral("Оценка: 4")},
                           {QTime(9, 41, 3), kJournalSeparator}}
            << QStringList{QStringLiteral("Оценка: 4 //9:41:02"),
                           kJournalSeparator + QStringLiteral(" //9:41:03")};
        QTest::newRow("same second of another hour")
            << QList<Step>{{QTime(9, 5, 7), QStringLiteral("a")},
                           {QTime(10, 5, 7), QStringLiteral("b")},
                           {QTime(9, 5, 7), QStringLiteral("c")}}
            << QStringList{QStringLiteral("a //9:05:07"), QStringLiteral("b //10:05:07"),
                           QStringLiteral("c //9:05:07")};
        QTest::newRow("clock set back across midnight")
            << QList<Step>{{QTime(23, 59, 59), QStringLiteral("a")},
                           {QTime(0, 0, 0), QStringLiteral("b")}}
            << QStringList{QStringLiteral("a //23:59:59"), QStringLiteral("b //0:00:00")};
    }

    void linesInTurn()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(QStringList, expected);

        TempInstall install;
        FakeClock clock;
        Journal journal([&install] { return install.dir(); }, clock, QStringLiteral("H:mm:ss"));
        for (const Step& step : steps) {
            clock.time = step.first;
            journal.ToLog(step.second);
        }
        QCOMPARE(install.journalLines(), expected);
    }

    // A character outside the code page must not spoil the encoding of the lines after it.
    void lineAfterUnencodableCharacter()
    {
        TempInstall install;
        FakeClock clock;
        Journal journal([&install] { return install.dir(); }, clock, QStringLiteral("H:mm:ss"));
        journal.ToLog(QStringLiteral("Фамилия: Ли\u4E2D"));
        journal.ToLog(QStringLiteral("Фамилия: Примеров"));

        const QStringList lines = install.journalLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1), QStringLiteral("Фамилия: Примеров //9:05:07"));
    }
};

QTEST_GUILESS_MAIN(TestJournalLines)
#include "tst_journal_lines.moc"
