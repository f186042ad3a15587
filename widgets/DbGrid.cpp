#include "widgets/DbGrid.h"

#include "engine/DataSource.h"
#include "engine/Dataset.h"
#include "platform/Guarded.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>

#include <algorithm>

DbGrid::DbGrid(QWidget *parent) : QTableView(parent), m_model(new DbGridModel(this))
{
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('W')) * 2);
    setReadOnly(false);
    connect(m_model, &DbGridModel::currentRowChanged, this, &DbGrid::followDataset);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyWidths();
        followDataset(m_model->currentRow());
    });
}

void DbGrid::setReadOnly(bool on)
{
    m_model->setReadOnly(on);
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // The highlight changes at once: the whole row, or the current cell only.
    if (selectionModel() && currentIndex().isValid()) {
        const QScopedValueRollback<bool> following(m_following, true);
        selectionModel()->setCurrentIndex(currentIndex(), selectCurrent());
    }
}

QItemSelectionModel::SelectionFlags DbGrid::selectCurrent() const
{
    return selectionBehavior() == QAbstractItemView::SelectRows
        ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
        : QItemSelectionModel::SelectionFlags(QItemSelectionModel::ClearAndSelect);
}

void DbGrid::selectColumn(int column)
{
    m_nextColumn = column;
    const QModelIndex at = currentIndex();
    if (!selectionModel() || !at.isValid() || at.column() == column)
        return;
    const QScopedValueRollback<bool> following(m_following, true);
    selectionModel()->setCurrentIndex(m_model->index(at.row(), column), selectCurrent());
}

void DbGrid::finishEditing()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DbGrid::keyPressEvent(QKeyEvent *event)
{
    engine::Dataset *d = dataSource() ? dataSource()->dataset() : nullptr;
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !readOnly() && d
        && engine::isEditing(*d)) {
        event->accept();
        guarded([d] { d->cancel(); });
        return;
    }
    QTableView::keyPressEvent(event);
}

void DbGrid::discardEditing()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void DbGrid::readVisibleRows()
{
    m_model->synchronize();
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    const int first = std::max(0, rowAt(0));
    const int last = rowAt(viewport()->height() - 1);
    m_model->fetchRows(first, last < 0 ? count - 1 : last);
}

void DbGrid::applyWidths()
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->columnWidth(c) > 0)
            setColumnWidth(c, m_model->columnWidth(c));
}

void DbGrid::followDataset(int row)
{
    if (!selectionModel())
        return;
    const QScopedValueRollback<bool> following(m_following, true);
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearSelection();
    } else {
        const int column = m_nextColumn >= 0 ? m_nextColumn : currentIndex().isValid() ? currentIndex().column() : 0;
        m_nextColumn = -1;
        const QModelIndex target = m_model->index(row, column);
        // The program moved the dataset: an editor still open on the row left
        // behind belongs to another record and is dropped, not written there.
        if (currentIndex().isValid() && currentIndex().row() != row)
            if (QWidget *editor = indexWidget(currentIndex()))
                closeEditor(editor, QAbstractItemDelegate::NoHint);
        selectionModel()->setCurrentIndex(target, selectCurrent());
        scrollTo(target);
    }
}

void DbGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (!m_following && !m_model->restructuring() && previous.isValid() && current.isValid()
        && (previous.column() != current.column() || previous.row() != current.row())) {
        if (previous.column() != current.column())
            Q_EMIT columnExited(previous.column());
        else
            Q_EMIT rowExited(previous.column());
        // The handler moved the cursor itself (to a new line, back to the
        // column it refused to leave): this move is over.
        if (currentIndex() != current)
            return;
    }
    if (m_following || m_model->restructuring() || !current.isValid() || current.row() == m_model->currentRow())
        return;
    if (!guarded([&] { m_model->moveToRow(current.row()); }) && m_model->currentRow() >= 0)
        followDataset(m_model->currentRow());
}

int DbGrid::shownColumn(bool first) const
{
    const int count = m_model->columnCount();
    for (int i = 0; i < count; ++i) {
        const int c = first ? i : count - 1 - i;
        if (!isColumnHidden(c))
            return c;
    }
    return -1;
}

bool DbGrid::atFirstCell() const
{
    const QModelIndex at = currentIndex();
    return !at.isValid() || (at.row() == 0 && at.column() <= shownColumn(true));
}

bool DbGrid::atLastCell() const
{
    const QModelIndex at = currentIndex();
    return !at.isValid() || (at.row() == m_model->rowCount() - 1 && at.column() >= shownColumn(false));
}

QModelIndex DbGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The table view would go round to the other end and keep the focus.
    // (Getting the focus asks for the next cell too, to find a first row:
    // that is no move of the user's and leaves nothing.)
    if (!m_focusing && ((action == MoveNext && atLastCell()) || (action == MovePrevious && atFirstCell()))) {
        leaveLater(action == MoveNext);
        return QModelIndex();
    }
    return QTableView::moveCursor(action, modifiers);
}

void DbGrid::leaveLater(bool next)
{
    // A key pressed on the grid itself has left it by the time this runs;
    // one pressed in a cell editor has closed the editor and left the focus
    // on the grid, which passes it on now.
    QMetaObject::invokeMethod(this, [this, next] {
        if (hasFocus())
            QWidget::focusNextPrevChild(next);
    }, Qt::QueuedConnection);
}

void DbGrid::focusInEvent(QFocusEvent *event)
{
    // The view makes its first row current when it gets the focus without a
    // current row: that is not the user's choice of a record.
    const QScopedValueRollback<bool> following(m_following, true);
    const QScopedValueRollback<bool> focusing(m_focusing, true);
    QTableView::focusInEvent(event);
}
