/*
 * Presents a sliding part of a larger table model by shifting row numbers by m_first; it stores no
 * cells itself. Reads and edits go down to the source through sourceIndex(), and change signals
 * come back up with the shift undone and cut to the rows held. Row counts are asked of the source
 * each time, so m_first has to be brought back into range whenever the source's rows or the
 * window's size change.
 */
#include "widgets/DbGridWindow.h"

#include "widgets/DbGridModel.h"

#include <algorithm>

DbGridWindow::DbGridWindow(DbGridModel *source, QObject *parent) : QAbstractTableModel(parent), m_source(source)
{
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &DbGridWindow::beginReset);
    connect(source, &QAbstractItemModel::modelReset, this, &DbGridWindow::endReset);
    // Rows come and go at the end (a record being inserted) or where the
    // rows turn out to end (an estimated count): the window is placed afresh.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, &DbGridWindow::beginReset);
    connect(source, &QAbstractItemModel::rowsInserted, this, &DbGridWindow::endReset);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, &DbGridWindow::beginReset);
    connect(source, &QAbstractItemModel::rowsRemoved, this, &DbGridWindow::endReset);
    connect(source, &QAbstractItemModel::dataChanged, this, &DbGridWindow::onDataChanged);
    connect(source, &QAbstractItemModel::headerDataChanged, this, &DbGridWindow::onHeaderDataChanged);
}

int DbGridWindow::lastFirst() const
{
    // With 100 source rows and a size of 20 this is 80; with fewer rows than the size it is 0.
    return std::max(0, m_source->rowCount() - m_size);
}

void DbGridWindow::beginReset()
{
    beginResetModel();
}

void DbGridWindow::endReset()
{
    // The source already has its new row count here, and the clamp must come before
    // endResetModel(), since views ask for rows again on that signal.
    m_first = std::clamp(m_first, 0, lastFirst());
    endResetModel();
}

void DbGridWindow::setSize(int rows)
{
    rows = std::max(1, rows);
    if (rows == m_size)
        return;
    beginResetModel();
    m_size = rows;
    // Growing near the end pulls the start back: at first row 80 of 100, a size of 30 gives 70.
    m_first = std::clamp(m_first, 0, lastFirst());
    endResetModel();
}

void DbGridWindow::setFirst(int row)
{
    row = std::clamp(row, 0, lastFirst());
    if (row == m_first)
        return;
    Q_EMIT layoutAboutToBeChanged();
    const int shift = m_first - row;
    const int rows = rowCount();
    // Persistent indexes keep their source row, so their window row shifts the opposite way.
    // Moving from 10 to 13 gives a shift of -3: window row 5 becomes 2, while row 1 would become
    // -2 and gets an invalid index.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before) {
        const int moved = i.row() + shift;
        after << (moved >= 0 && moved < rows ? index(moved, i.column()) : QModelIndex());
    }
    m_first = row;
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

int DbGridWindow::firstShowing(int row) const
{
    // For a window of 20 rows from 10, row 35 gives 16, so that it becomes the last row shown.
    const int first = row < m_first ? row : row >= m_first + m_size ? row - m_size + 1 : m_first;
    return std::clamp(first, 0, lastFirst());
}

int DbGridWindow::toSource(int row) const
{
    return row >= 0 && row < rowCount() ? row + m_first : -1;
}

int DbGridWindow::fromSource(int row) const
{
    return row >= m_first && row < m_first + rowCount() ? row - m_first : -1;
}

QModelIndex DbGridWindow::sourceIndex(const QModelIndex &index) const
{
    return index.isValid() ? m_source->index(toSource(index.row()), index.column()) : QModelIndex();
}

int DbGridWindow::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::clamp(m_source->rowCount() - m_first, 0, m_size);
}

int DbGridWindow::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_source->columnCount();
}

QVariant DbGridWindow::data(const QModelIndex &index, int role) const
{
    return m_source->data(sourceIndex(index), role);
}

bool DbGridWindow::setData(const QModelIndex &index, const QVariant &value, int role)
{
    return m_source->setData(sourceIndex(index), value, role);
}

QVariant DbGridWindow::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        section = toSource(section);
    return m_source->headerData(section, orientation, role);
}

Qt::ItemFlags DbGridWindow::flags(const QModelIndex &index) const
{
    return m_source->flags(sourceIndex(index));
}

void DbGridWindow::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // A change of source rows 5 to 12 seen by a window starting at 10 is passed on as rows 0 to 2.
    // With no overlap, or an empty window, last falls below first and nothing is emitted.
    const int first = std::max(topLeft.row(), m_first);
    const int last = std::min(bottomRight.row(), m_first + rowCount() - 1);
    if (first <= last)
        Q_EMIT dataChanged(index(first - m_first, topLeft.column()), index(last - m_first, bottomRight.column()), roles);
}

void DbGridWindow::onHeaderDataChanged(Qt::Orientation orientation, int first, int last)
{
    // Columns are not shifted, so horizontal sections pass through unchanged.
    if (orientation == Qt::Horizontal) {
        Q_EMIT headerDataChanged(orientation, first, last);
        return;
    }
    first = std::max(first, m_first);
    last = std::min(last, m_first + rowCount() - 1);
    if (first <= last)
        Q_EMIT headerDataChanged(orientation, first - m_first, last - m_first);
}
