#pragma once
#include "widgets/DbGridModel.h"
#include "widgets/DbGridWindow.h"

#include <QTableView>

// A grid over the dataset of a data source (the platform's DBGrid): one row
// per record, read on demand (DbGridModel), the record indicator in the row
// header. The selected row is the dataset's current record: moving the
// dataset moves the selection (scrolling it into view), and choosing a row
// moves the dataset (posting an edit in progress, as the platform does).
// Cells can be edited in place unless the grid is read-only; a read-only grid
// highlights the whole current row, an editable one only the current cell,
// so that the user sees where typing goes.
// Tab and Shift+Tab walk the cells and leave the grid at its ends (Tab on
// the last cell, Shift+Tab on the first) for the next or previous control.
//
// A set of more than windowAbove() rows is shown through a window of the rows
// the viewport holds (DbGridWindow), as the platform's grid shows a screen of
// records: the view's model is then the window, its rows are the window's,
// and the vertical scroll bar stands for the whole set (its value is the
// window's first row). Keys, the scroll bar, the wheel and the program's
// moves place the window; recordRowAt() and viewIndex() translate between
// the grid model's rows and the view's. A smaller set is shown row for row
// by the grid model itself.
class DbGrid : public QTableView
{
    Q_OBJECT

public:
    explicit DbGrid(QWidget *parent = nullptr);

    DbGridModel *gridModel() const { return m_model; }
    engine::DataSource *dataSource() const { return m_model->dataSource(); }
    void setDataSource(engine::DataSource *source) { m_model->setDataSource(source); }
    void setColumns(const QList<DbGridColumn> &columns) { m_model->setColumns(columns); }
    bool readOnly() const { return m_model->readOnly(); }
    void setReadOnly(bool on);
    // Selects a column for the program: at once on the current row, and on
    // the row the grid moves to next (a record being inserted shows its row
    // only once the dataset has made it). No columnExited for this move.
    void selectColumn(int column);
    // Writes what an open cell editor holds into its field and closes the
    // editor (the grid's part of the update-record step before the program
    // posts, appends or saves).
    void finishEditing();
    // Closes an open cell editor without writing what it holds (before the
    // program cancels the edit and closes the dataset under the grid).
    void discardEditing();
    // Reads the rows in view now, while the dataset can still be walked (a
    // dataset about to edit or insert cannot be, and rows not read before
    // would show blank until it browses again).
    void readVisibleRows();

    // Sets with more rows than this are shown through a window (takes effect
    // when the rows are next counted: on opening, or through reload()).
    int windowAbove() const { return m_windowAbove; }
    void setWindowAbove(int rows) { m_windowAbove = std::max(0, rows); }
    bool windowed() const { return model() == m_window; }
    DbGridWindow *rowWindow() const { return m_window; }
    // The grid model's row shown at this height of the viewport (-1: none).
    int recordRowAt(int y) const;
    // The view's index of a cell given by the grid model's row (invalid when
    // the row is outside the window).
    QModelIndex viewIndex(int row, int column) const;
    // A view's index, or one of the grid model, as the grid model's row.
    int recordRow(const QModelIndex &index) const;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    // The user moved the cursor out of a column (to another column, on the
    // same row or another one).
    void columnExited(int column);
    // The user moved the cursor to another row in the same column (Down,
    // Up, a click): the cell left is done with as on leaving its column,
    // before the dataset moves.
    void rowExited(int column);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // The first and the last cell the cursor can stand on.
    bool atFirstCell() const;
    bool atLastCell() const;
    void focusInEvent(QFocusEvent *event) override;
    // Escape with no cell editor open gives up the changes of the row being
    // edited or inserted, as the platform's grid does.
    void keyPressEvent(QKeyEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void followDataset(int row);
    void applyWidths();
    QItemSelectionModel::SelectionFlags selectCurrent() const;
    int shownColumn(bool first) const;
    void leaveLater(bool next);
    void afterReset();
    void showModel(QAbstractItemModel *model);
    void fitWindow();
    void placeScrollBar();
    void moveWindow(int first);
    QModelIndex moveInWindow(CursorAction action, Qt::KeyboardModifiers modifiers);
    bool leaveCell(int column, int toColumn);

    DbGridModel *m_model;
    DbGridWindow *m_window;
    int m_windowAbove = 100000;
    bool m_placing = false;   // the grid sets the scroll bar itself
    int m_outColumn = -1;     // the current cell's column while the window does not show its row
    Qt::ScrollBarPolicy m_barPolicy = Qt::ScrollBarAsNeeded;   // the policy outside a window
    QMetaObject::Connection m_windowReset;
    bool m_following = false;
    bool m_focusing = false;   // inside focusInEvent
    int m_nextColumn = -1;   // the column selectColumn() asked for
};
