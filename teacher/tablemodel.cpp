/*
 * Serves a list of keyed rows to Qt's views and turns a new list into row changes they can follow.
 * updateRows() drops the rows whose key is gone, appends the new ones, rewrites changed cells and
 * then reorders. Each step relies on the row positions the step before it left. resetRows()
 * replaces the list whole, which drops selections and persistent indexes. The const methods answer
 * from the same two lists, so both change only between Qt's begin and end signals.
 */
#include "teacher/tablemodel.h"

#include <QBrush>
#include <QSet>

#include <utility>

RowTableModel::RowTableModel(QList<TableColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
}

void RowTableModel::resetRows(QList<TableRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void RowTableModel::removeMissing(const QList<TableRow>& rows)
{
    QSet<QString> kept;
    for (const TableRow& row : rows)
        kept.insert(row.key);
    // From the end, so that each removal leaves the rows still to be looked at where they were.
    for (int r = static_cast<int>(m_rows.size()) - 1; r >= 0; --r) {
        if (kept.contains(m_rows[r].key))
            continue;
        // Neighbouring rows that go are removed as one range, with one signal pair. With keys A,
        // B, C, D and only A kept, r is 3 and first becomes 1, so three rows go at once and the
        // loop carries on at row 0.
        int first = r;
        while (first > 0 && !kept.contains(m_rows[first - 1].key))
            --first;
        beginRemoveRows({}, first, r);
        m_rows.remove(first, r - first + 1);
        endRemoveRows();
        r = first;
    }
}

void RowTableModel::updateRows(QList<TableRow> rows)
{
    removeMissing(rows);
    // Taken after the removals, since they shift the rows. Appending below leaves these positions
    // valid.
    QHash<QString, int> shown;
    for (int r = 0; r < m_rows.size(); ++r)
        shown.insert(m_rows[r].key, r);

    QList<TableRow> added;
    for (const TableRow& row : rows) {
        if (!shown.contains(row.key))
            added.append(row);
    }
    // An empty range must not be announced: its last row would come before its first.
    if (!added.isEmpty()) {
        const int first = static_cast<int>(m_rows.size());
        beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
        for (TableRow& row : added) {
            shown.insert(row.key, static_cast<int>(m_rows.size()));
            m_rows.append(std::move(row));
        }
        endInsertRows();
    }

    // Rows just appended already equal their source and are skipped here, so dataChanged goes out
    // only for older rows whose cells differ.
    for (const TableRow& row : rows) {
        const int at = shown.value(row.key);
        if (m_rows[at].cells == row.cells)
            continue;
        m_rows[at].cells = row.cells;
        emit dataChanged(index(at, 0), index(at, columnCount() - 1));
    }
    putInOrder(rows, shown);
}

// The rows in the order of the reading, so that a sort keeps rows that tie in that order, as it
// would for a table filled afresh.
void RowTableModel::putInOrder(const QList<TableRow>& rows, const QHash<QString, int>& shown)
{
    // Both lists hold the same unique keys by now, so comparing positions is enough to tell
    // whether anything has moved.
    bool inOrder = true;
    for (int r = 0; r < rows.size() && inOrder; ++r)
        inOrder = shown.value(rows[r].key) == r;
    if (inOrder)
        return;
    emit layoutAboutToBeChanged();
    QList<TableRow> ordered;
    // New place by old row: A, B, C reordered to C, A, B gives 1, 2, 0.
    QList<int> placeOf(m_rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const int from = shown.value(rows[r].key);
        placeOf[from] = r;
        ordered.append(std::move(m_rows[from]));
    }
    m_rows = std::move(ordered);
    // Read after layoutAboutToBeChanged(), because views and proxies may create persistent indexes
    // in answer to that signal.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& old : before)
        after.append(index(placeOf[old.row()], old.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

int RowTableModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RowTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant RowTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TableRow& row = m_rows[index.row()];
    // Answered before the column check, so that a row with fewer cells than columns still gives
    // its key.
    if (role == kKeyRole)
        return row.key;
    if (index.column() >= row.cells.size())
        return {};
    const TableCell& cell = row.cells[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::ToolTipRole:
        return cell.toolTip.isEmpty() ? QVariant() : QVariant(cell.toolTip);
    case Qt::TextAlignmentRole:
        if (m_columns.value(index.column()).number)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        return cell.foreground.isValid() ? QVariant(QBrush(cell.foreground)) : QVariant();
    case Qt::BackgroundRole:
        return cell.background.isValid() ? QVariant(QBrush(cell.background)) : QVariant();
    case kSortRole:
        return cell.sortKey.isValid() ? cell.sortKey : QVariant(cell.text);
    default:
        return {};
    }
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The base class numbers the rows in the vertical header.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == Qt::ToolTipRole && !m_columns[section].toolTip.isEmpty())
        return m_columns[section].toolTip;
    return {};
}
