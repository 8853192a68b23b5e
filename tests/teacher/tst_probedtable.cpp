// A table probed in line, as the claims by journal line key use it: after any mix of inserts,
// finds and erases it holds exactly what a plain hash holds, through its growth, its probe runs
// wrapping past its end and erases that move the keys behind them.
#include "teacher/probedtable.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTest>

using reading::ClaimQueue;
using reading::ClaimTable;

class TestProbedTable final : public QObject
{
    Q_OBJECT

private slots:
    void holdsWhatAHashHolds_data();
    void holdsWhatAHashHolds();
};

void TestProbedTable::holdsWhatAHashHolds_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<int>("keys");       // keys drawn from 0..keys-1, spread over 64 bits
    QTest::addColumn<int>("operations"); // each an insert, a find or an erase
    QTest::addColumn<int>("eraseShare"); // of 100 operations
    // A few keys in a table that stays small: every probe run wraps and overlaps the next.
    QTest::newRow("few keys, crowded") << quint64(1) << 12 << 20000 << 45;
    // The table grows to thousands of slots and shrinks back to a few keys in use.
    QTest::newRow("growth, then mostly erases") << quint64(7) << 5000 << 60000 << 30;
    QTest::newRow("another seed") << quint64(0x5eed) << 700 << 40000 << 40;
    // Keys that differ in their low bits only, as a weak hash would give.
    QTest::newRow("seed zero, low bits") << quint64(0) << 300 << 30000 << 40;
}

void TestProbedTable::holdsWhatAHashHolds()
{
    QFETCH(quint64, seed);
    QFETCH(int, keys);
    QFETCH(int, operations);
    QFETCH(int, eraseShare);
    const bool lowBits = seed == 0;
    const auto keyOf = [lowBits](quint32 n) {
        return lowBits ? quint64(n) : quint64(n) * 0xD6E8FEB86659FD93ULL + 0x9E37;
    };
    QRandomGenerator random(static_cast<quint32>(seed) + 1);
    ClaimTable table(seed);
    QHash<quint64, ClaimQueue> model;
    for (int op = 0; op < operations; ++op) {
        const quint64 key = keyOf(random.bounded(static_cast<quint32>(keys)));
        const auto roll = static_cast<int>(random.bounded(100));
        if (roll < eraseShare) {
            ClaimQueue* queue = table.find(key);
            QCOMPARE(queue != nullptr, model.contains(key));
            if (queue) {
                table.erase(queue);
                model.remove(key);
            }
        } else {
            ClaimQueue& queue = table[key];
            const ClaimQueue expected = model.value(key);
            QCOMPARE(queue.head, expected.head);
            QCOMPARE(queue.tail, expected.tail);
            queue = {op, op + 1};
            model.insert(key, queue);
        }
        QCOMPARE(table.size(), model.size());
    }
    // Every key, held or not, is found as the hash has it.
    for (int n = 0; n < keys; ++n) {
        const quint64 key = keyOf(static_cast<quint32>(n));
        const ClaimQueue* queue = std::as_const(table).find(key);
        QCOMPARE(queue != nullptr, model.contains(key));
        if (queue)
            QCOMPARE(queue->head, model.value(key).head);
    }
}

QTEST_GUILESS_MAIN(TestProbedTable)
#include "tst_probedtable.moc"
