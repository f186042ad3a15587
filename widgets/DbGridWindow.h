#pragma once
#include <QAbstractTableModel>

class DbGridModel;

// The rows of a DbGridModel a grid's viewport shows: a window of at most
// size() rows starting at the grid model's row first(). A view over a set of
// a million rows holds a screen of rows, not a row per record (Qt's views keep
// a header section per row, and place every one of them), and the grid places
// its scroll bar by the record's place instead (DbGrid).
//
// The window follows the grid model: a change of cells or of the vertical
// header within it is passed on, rows added or removed or a reset of the grid
// model reset the window (its first row kept where the rows allow). Moving the
// window is a layout change: the view's current cell, selection and open
// editor move with their rows, and are dropped when their row leaves.
class DbGridWindow : public QAbstractTableModel
{
    Q_OBJECT

public:
    DbGridWindow(DbGridModel *source, QObject *parent = nullptr);

    DbGridModel *source() const { return m_source; }
    int first() const { return m_first; }
    int size() const { return m_size; }
    // The highest first row: the last rows fill the window.
    int lastFirst() const;
    // The number of rows the window may hold (the rows the viewport shows).
    void setSize(int rows);
    // Moves the window to start at this row of the grid model (kept within
    // 0..lastFirst()).
    void setFirst(int row);
    // The first row of the window moved the least to hold this row of the
    // grid model (kept within 0..lastFirst()).
    int firstShowing(int row) const;

    // A row of the window as a row of the grid model and back (-1 when
    // outside the window).
    int toSource(int row) const;
    int fromSource(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QModelIndex sourceIndex(const QModelIndex &index) const;
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void onHeaderDataChanged(Qt::Orientation orientation, int first, int last);
    void beginReset();
    void endReset();

    DbGridModel *m_source;
    int m_first = 0;
    int m_size = 1;
    int m_resetting = 0;
};
