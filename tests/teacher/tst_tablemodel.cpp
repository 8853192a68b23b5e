/*
 * Updates a RowTableModel from one list of keyed rows to another and checks what a view or a
 * sorting proxy on top of it would notice. Each test builds its own model, fills it through
 * updateRows and then updates it again, since the rules concern the step between two readings.
 * rowsOf makes the rows for both steps, and keysOf reads the resulting order back through the
 * general model interface. No window is opened, so the tests need no display.
 */
#include "teacher/tablemodel.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>

namespace {

// Rows keyed "a", "b", ... with their key and a figure as the two cells.
QList<TableRow> rowsOf(const QStringList& keys, int figure = 1)
{
    QList<TableRow> rows;
    // The key is also the text of the first cell, so the order can be read from column 0. All rows
    // of one call share the figure, which makes them ties when sorted by it.
    for (const QString& key : keys)
        rows.append({key, {{key, {}, {}}, {QString::number(figure), figure, {}}}});
    return rows;
}

// Takes the base class so that it can read the sorting proxy as well as the model itself.
QStringList keysOf(const QAbstractItemModel& model)
{
    QStringList keys;
    for (int r = 0; r < model.rowCount(); ++r)
        keys << model.index(r, 0).data().toString();
    return keys;
}

} // namespace

class TestTableModel final : public QObject
{
    Q_OBJECT

private slots:
    void updateFollowsTheKeys_data();
    void updateFollowsTheKeys();
    void tiesKeepTheReadingsOrder();
    void changedCellsAreTold();
};

// The watched key must be in the before list, since the test takes an index to its row before the
// update.
void TestTableModel::updateFollowsTheKeys_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("watched");

    QTest::newRow("one added at the end")
        << QStringList{"a", "b"} << QStringList{"a", "b", "c"} << "b";
    QTest::newRow("one added in front")
        << QStringList{"b", "c"} << QStringList{"a", "b", "c"} << "c";
    QTest::newRow("one removed before")
        << QStringList{"a", "b", "c"} << QStringList{"b", "c"} << "c";
    // Three neighbouring rows go and one comes at the end, so "e" has to move from row 4 to row 1.
    QTest::newRow("a run removed, one added")
        << QStringList{"a", "b", "c", "d", "e"} << QStringList{"a", "e", "f"} << "e";
    QTest::newRow("reversed") << QStringList{"a", "b", "c", "d"} << QStringList{"d", "c", "b", "a"}
                              << "b";
    QTest::newRow("watched one gone") << QStringList{"a", "b", "c"} << QStringList{"a", "c"} << "b";
    // No key is common to both lists, so the index to "a" must become invalid and not pass to the
    // row now in its place.
    QTest::newRow("all new") << QStringList{"a", "b"} << QStringList{"c", "d"} << "a";
}

void TestTableModel::updateFollowsTheKeys()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QString, watched);

    RowTableModel model({{"Key", {}, false}, {"Figure", {}, true}});
    model.updateRows(rowsOf(before));
    const QPersistentModelIndex kept(model.index(static_cast<int>(before.indexOf(watched)), 1));
    QVERIFY(kept.isValid());

    // The figure changes from 1 to 2, so rows whose keys stay must take their new cells and not
    // only their new places.
    model.updateRows(rowsOf(after, 2));
    QCOMPARE(keysOf(model), after);
    for (int r = 0; r < model.rowCount(); ++r) {
        QCOMPARE(model.index(r, 1).data().toString(), QStringLiteral("2"));
        QCOMPARE(model.index(r, 0).data(RowTableModel::kKeyRole).toString(), after[r]);
    }
    // What a view holds on to (its selection, its current cell) stays on the same row.
    QCOMPARE(kept.isValid(), after.contains(watched));
    if (kept.isValid()) {
        QCOMPARE(kept.row(), after.indexOf(watched));
        QCOMPARE(kept.column(), 1);
    }
}

// Sorted by a column whose figures are all alike, the rows stand as the reading gave them, as
// they would in a table filled afresh, whichever way the rows came to the model.
void TestTableModel::tiesKeepTheReadingsOrder()
{
    RowTableModel model({{"Key", {}, false}, {"Figure", {}, true}});
    QSortFilterProxyModel sorted;
    sorted.setSortRole(RowTableModel::kSortRole);
    sorted.setSourceModel(&model);
    // Sorting is switched on before there are rows, so the proxy has to follow both updates as
    // they happen.
    sorted.sort(1, Qt::AscendingOrder);
    model.updateRows(rowsOf({"a", "b", "c"}));
    // The second reading moves "c" to the front and puts the new "d" between "a" and "b".
    model.updateRows(rowsOf({"c", "a", "d", "b"}));
    QCOMPARE(keysOf(sorted), (QStringList{"c", "a", "d", "b"}));
    // Descending order does not turn ties around: equal figures keep the reading's order here too.
    sorted.sort(1, Qt::DescendingOrder);
    QCOMPARE(keysOf(sorted), (QStringList{"c", "a", "d", "b"}));
}

void TestTableModel::changedCellsAreTold()
{
    RowTableModel model({{"Key", {}, false}, {"Figure", {}, true}});
    model.updateRows(rowsOf({"a", "b", "c"}));
    // The spy is attached after the first fill, so it sees only the signals of the second update.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QList<TableRow> rows = rowsOf({"a", "b", "c"});
    // Both the text and the sort value of the cell change; the last check reads the sort value.
    rows[1].cells[1] = {QStringLiteral("7"), 7, {}};
    model.updateRows(rows);
    // One signal for the one changed cell: rows "a" and "c", equal to what they were, must not be
    // told as changed.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(model.index(1, 1).data(RowTableModel::kSortRole).toInt(), 7);
}

QTEST_GUILESS_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
