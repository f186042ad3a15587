#include "widgets/DbGrid.h"

#include "engine/DataSource.h"
#include "engine/Dataset.h"
#include "platform/Guarded.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <utility>

DbGrid::DbGrid(QWidget *parent)
    : QTableView(parent), m_model(new DbGridModel(this)), m_window(new DbGridWindow(m_model, this))
{
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('W')) * 2);
    setReadOnly(false);
    connect(m_model, &DbGridModel::currentRowChanged, this, &DbGrid::followDataset);
    // A large set is shown through the window from the start: the view
    // never holds its rows.
    connect(m_model, &DbGridModel::aboutToShowRows, this, [this](int rows) {
        if (rows > m_windowAbove && !windowed())
            showModel(m_window);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &DbGrid::afterReset);
}

void DbGrid::afterReset()
{
    // Back to row for row once the rows are few (after the reset, so that
    // the view never sees the many).
    const int rows = m_model->rowCount();
    if (windowed() && rows > 0 && rows <= m_windowAbove)
        showModel(m_model);
    applyWidths();
    followDataset(m_model->currentRow());
}

void DbGrid::showModel(QAbstractItemModel *model)
{
    const bool window = model == m_window;
    QObject::disconnect(m_windowReset);
    if (window) {
        m_barPolicy = verticalScrollBarPolicy();
        fitWindow();
    }
    QItemSelectionModel *old = selectionModel();
    // The columns keep their widths, hidden columns and sort indicator (the
    // same columns: the grid model has not changed them yet).
    const QByteArray columns = horizontalHeader()->saveState();
    setModel(model);
    horizontalHeader()->restoreState(columns);
    if (old && old != selectionModel())
        old->deleteLater();
    if (window) {
        // The bar stands for the whole set, which never fits the viewport.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Connected after the view, so that the view has taken the reset.
        m_windowReset = connect(m_window, &QAbstractItemModel::modelReset, this, [this] {
            applyWidths();
            placeScrollBar();
            followDataset(m_model->currentRow());
        });
    } else {
        setVerticalScrollBarPolicy(m_barPolicy);
    }
}

void DbGrid::fitWindow()
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    m_window->setSize(std::max(1, viewport()->height() / rowHeight));
}

void DbGrid::placeScrollBar()
{
    if (!windowed())
        return;
    const QScopedValueRollback<bool> placing(m_placing, true);
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, m_window->lastFirst());
    bar->setPageStep(m_window->size());
    bar->setSingleStep(1);
    bar->setValue(m_window->first());
}

void DbGrid::moveWindow(int first)
{
    first = std::clamp(first, 0, m_window->lastFirst());
    if (first == m_window->first())
        return;
    // An open cell editor is done with before its row moves (perhaps away).
    finishEditing();
    {
        const QScopedValueRollback<bool> following(m_following, true);
        const bool shown = currentIndex().isValid();
        const int column = shown ? currentIndex().column() : m_outColumn >= 0 ? m_outColumn : std::max(0, shownColumn(true));
        m_window->setFirst(first);
        // The current record shows as current again when it comes into the window.
        const QModelIndex current = viewIndex(m_model->currentRow(), column);
        if (current.isValid() && current != currentIndex())
            selectionModel()->setCurrentIndex(current, selectCurrent());
        else if (!current.isValid() && shown)
            m_outColumn = column;
    }
    placeScrollBar();
    viewport()->update();
}

void DbGrid::updateGeometries()
{
    {
        // The view sets its bar by the window's rows: the grid sets it again.
        const QScopedValueRollback<bool> placing(m_placing, true);
        QTableView::updateGeometries();
    }
    if (windowed()) {
        fitWindow();
        placeScrollBar();
    }
}

void DbGrid::scrollContentsBy(int dx, int dy)
{
    if (!windowed()) {
        QTableView::scrollContentsBy(dx, dy);
        return;
    }
    // The view itself never scrolls down: the window moves instead.
    if (dx)
        QTableView::scrollContentsBy(dx, 0);
    if (dy && !m_placing)
        moveWindow(verticalScrollBar()->value());
}

void DbGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!windowed()) {
        QTableView::scrollTo(index.model() == m_window ? viewIndex(recordRow(index), index.column()) : index, hint);
        return;
    }
    const int row = recordRow(index);
    if (row < 0)
        return;
    const int size = m_window->size();
    int first = m_window->first();
    switch (hint) {
    case EnsureVisible:
        first = m_window->firstShowing(row);
        break;
    case PositionAtTop:
        first = row;
        break;
    case PositionAtBottom:
        first = row - size + 1;
        break;
    case PositionAtCenter:
        first = row - size / 2;
        break;
    }
    moveWindow(first);
    const QModelIndex shown = viewIndex(row, index.column());
    if (shown.isValid()) {
        const QScopedValueRollback<bool> placing(m_placing, true);
        QTableView::scrollTo(shown, EnsureVisible);   // the column
    }
    placeScrollBar();
}

int DbGrid::recordRowAt(int y) const
{
    const int row = rowAt(y);
    return windowed() ? m_window->toSource(row) : row;
}

QModelIndex DbGrid::viewIndex(int row, int column) const
{
    if (!windowed())
        return m_model->index(row, column);
    const int shown = m_window->fromSource(row);
    return shown < 0 ? QModelIndex() : m_window->index(shown, column);
}

int DbGrid::recordRow(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    if (index.model() == m_window)
        return m_window->toSource(index.row());
    return index.model() == m_model ? index.row() : -1;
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
    selectionModel()->setCurrentIndex(model()->index(at.row(), column), selectCurrent());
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
    const int first = std::max(0, recordRowAt(0));
    const int last = recordRowAt(viewport()->height() - 1);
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
    m_outColumn = -1;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearSelection();
    } else {
        const int column = m_nextColumn >= 0 ? m_nextColumn : currentIndex().isValid() ? currentIndex().column() : 0;
        m_nextColumn = -1;
        // The program moved the dataset: an editor still open on the row left
        // behind belongs to another record and is dropped, not written there.
        if (currentIndex().isValid() && recordRow(currentIndex()) != row)
            if (QWidget *editor = indexWidget(currentIndex()))
                closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (windowed())
            scrollTo(m_model->index(row, column));
        const QModelIndex target = viewIndex(row, column);
        selectionModel()->setCurrentIndex(target, selectCurrent());
        scrollTo(target);
    }
}

void DbGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The current record's cell scrolled out of the window's view is the
    // cell left all the same.
    const int leftColumn = previous.isValid() ? previous.column() : std::exchange(m_outColumn, -1);
    const int leftRow = previous.isValid() ? recordRow(previous) : m_model->currentRow();
    if (!m_following && !m_model->restructuring() && leftColumn >= 0 && current.isValid()
        && (leftColumn != current.column() || leftRow != recordRow(current))) {
        // The handler moved the cursor itself (to a new line, back to the
        // column it refused to leave): this move is over.
        if (!leaveCell(leftColumn, current.column()))
            return;
    }
    if (m_following || m_model->restructuring() || !current.isValid() || recordRow(current) == m_model->currentRow())
        return;
    if (!guarded([&] { m_model->moveToRow(recordRow(current)); }) && m_model->currentRow() >= 0)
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
    return !at.isValid() || (recordRow(at) == 0 && at.column() <= shownColumn(true));
}

bool DbGrid::atLastCell() const
{
    const QModelIndex at = currentIndex();
    return !at.isValid() || (recordRow(at) == m_model->rowCount() - 1 && at.column() >= shownColumn(false));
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
    if (windowed())
        return moveInWindow(action, modifiers);
    return QTableView::moveCursor(action, modifiers);
}

// A move of the cursor up or down by rows, a page or to either end of the
// set: the window goes where the row is.
QModelIndex DbGrid::moveInWindow(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int last = m_model->rowCount() - 1;
    if (last < 0)
        return QModelIndex();
    const QModelIndex at = currentIndex();
    int row = at.isValid() ? recordRow(at) : m_model->currentRow();
    int column = at.isValid() ? at.column() : std::max(0, shownColumn(true));
    const int page = m_window->size();
    const bool control = modifiers & Qt::ControlModifier;
    switch (action) {
    case MoveUp: row -= 1; break;
    case MoveDown: row += 1; break;
    case MovePageUp: row -= page; break;
    case MovePageDown: row += page; break;
    case MoveHome:
        if (!control)
            return QTableView::moveCursor(action, modifiers);
        row = 0;
        break;
    case MoveEnd:
        if (!control)
            return QTableView::moveCursor(action, modifiers);
        row = last;
        break;
    case MoveNext:
        if (column != shownColumn(false))
            return QTableView::moveCursor(action, modifiers);
        row += 1;
        column = shownColumn(true);
        break;
    case MovePrevious:
        if (column != shownColumn(true))
            return QTableView::moveCursor(action, modifiers);
        row -= 1;
        column = shownColumn(false);
        break;
    default:
        return QTableView::moveCursor(action, modifiers);
    }
    row = std::clamp(row, 0, last);
    const int size = m_window->size();
    const int first = m_window->firstShowing(row);
    if (first != m_window->first()) {
        // The row left goes out of the window with the move: it is left now.
        const int left = recordRow(at);
        if (at.isValid() && (left < first || left >= first + size) && !leaveCell(at.column(), column))
            return currentIndex();
        scrollTo(m_model->index(row, column));
        m_outColumn = -1;   // left already
    }
    return viewIndex(row, column);
}

// Tells that the cursor leaves a cell of this column for one of toColumn;
// false when the handler moved the cursor itself.
bool DbGrid::leaveCell(int column, int toColumn)
{
    const QModelIndex at = currentIndex();
    if (column != toColumn)
        Q_EMIT columnExited(column);
    else
        Q_EMIT rowExited(column);
    return currentIndex() == at;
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
    {
        const QScopedValueRollback<bool> following(m_following, true);
        const QScopedValueRollback<bool> focusing(m_focusing, true);
        QTableView::focusInEvent(event);
    }
    // The current record shows at once where the keys will act: the view
    // makes a cell current without highlighting it, or keeps one the
    // dataset has left.
    const int row = m_model->currentRow();
    const QModelIndex at = currentIndex();
    if (row >= 0 && row < m_model->rowCount() && selectionModel()
        && (!at.isValid() || recordRow(at) != row || !selectionModel()->isSelected(at)))
        followDataset(row);
}
