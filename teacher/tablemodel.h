#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

// A column of one of the teacher's tables, as the window and the PDF report show it.
struct TableColumn
{
    QString title; // a line break where the header may break
    QString toolTip;
    bool number = true; // stands right
};

struct TableCell
{
    QString text;
    QVariant sortKey; // orders the column: numbers as numbers, surnames in class order
    QString toolTip;
    QColor foreground = {}; // the style's when invalid
    QColor background = {};

    bool operator==(const TableCell&) const = default;
};

// One row and what it stands for across readings (a pupil, a lesson, a level's variant), so that
// a new reading updates the row where it is.
struct TableRow
{
    QString key;
    QList<TableCell> cells;
};

// A table of the teacher's window, filled from rows built elsewhere. A new reading changes the
// rows in place: a row whose key is still there is updated, the others are removed or added. The
// views and the sorting proxy above then keep their selection, sort order and scroll position
// through Qt's own bookkeeping.
class RowTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kSortRole = Qt::UserRole;
    static constexpr int kKeyRole = Qt::UserRole + 1;

    explicit RowTableModel(QList<TableColumn> columns, QObject* parent = nullptr);

    // The rows of a new reading, updated in place by their keys; keys are unique.
    void updateRows(QList<TableRow> rows);
    // The rows of something else altogether (another pupil): the views start afresh.
    void resetRows(QList<TableRow> rows);

    const QList<TableColumn>& columns() const { return m_columns; }
    const TableRow& row(int index) const { return m_rows.at(index); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void removeMissing(const QList<TableRow>& rows);
    void putInOrder(const QList<TableRow>& rows, const QHash<QString, int>& shown);

    QList<TableColumn> m_columns;
    QList<TableRow> m_rows;
};
