#pragma once
#include "widgets/DbRowCache.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>

namespace engine {
class DataSource;
}

// A column of a grid: the field it shows, its title (empty: the field's
// display label), its width in pixels (0: the view's default) and whether
// the user may not type into it (the program still writes the field).
struct DbGridColumn {
    QString fieldName;
    QString title;
    int width = 0;
    bool readOnly = false;
};

// A Qt table model over the dataset of a data source (the platform's DBGrid
// data link). rowCount() is the dataset's recordCount() — for a table, counted
// only up to exactCountLimit() rows and estimated beyond, so that opening
// never counts a large table; rows are read in pages when a view first asks
// for them, never all at once, and a place far into a large table is found
// by key (DbRowCache), so that a table of a million rows opens and jumps to
// its middle as fast as a small one. Over an estimated count the places are
// approximate, and the list is shortened when the rows end before it. A cell of a row not read yet
// shows nothing until its page has been read (right after the event loop
// turns, or at once through fetchRows()).
//
// The model follows the dataset: currentRow() is the row of the dataset's
// current record (currentRowChanged when it moves), moveToRow() moves the
// dataset to a row, and whatever changes the data (a post, a delete, a
// refresh, a new order, opening and closing) makes it count and read again.
// While the dataset edits, the current row shows the record being edited,
// and a record being inserted is an extra last row. In-place editing writes
// the cell's text to the field, putting the dataset into edit as bound
// controls do (auto-edit of the data source).
//
// A view's repaint never moves the dataset: pages are read later, only while
// the dataset browses with its controls enabled, through DbDatasetWalk (so
// the dataset's own afterScroll never sees the grid read).
//
// A new filter or index is seen by comparing the dataset's settings. A
// change the dataset's notices do not show (a new range that starts with the
// same record and holds as many rows, rows changed by another user before a
// refresh) needs reload().
class DbGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DbGridModel(QObject *parent = nullptr);
    ~DbGridModel() override;

    engine::DataSource *dataSource() const;
    void setDataSource(engine::DataSource *source);
    engine::Dataset *dataset() const;

    // No columns given: one per visible field, in the dataset's field order.
    QList<DbGridColumn> columns() const { return m_columns; }
    void setColumns(const QList<DbGridColumn> &columns);
    // The field shown in a column, and that column's width setting.
    QString columnField(int column) const;
    int columnWidth(int column) const;
    engine::Field *fieldAt(int column) const;

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    int pageSize() const { return m_pageSize; }
    void setPageSize(int rows);
    // Tables with more rows than this get an estimated count (set before the
    // dataset opens or call reload()).
    int exactCountLimit() const { return m_exactCountLimit; }
    void setExactCountLimit(int rows) { m_exactCountLimit = std::max(0, rows); }
    bool approximate() const { return m_cache.approximate(); }

    int currentRow() const { return m_current; }
    // Makes the dataset's current record the one of this row. A dataset that
    // edits posts its edit first (cancels it when nothing changed), as the
    // platform does when the grid leaves a row.
    void moveToRow(int row);
    // Forgets what was read and counts again.
    void reload();
    // Does now what waits for the event loop: counts again when a change was
    // seen, finds the current row, reads the pages views asked for.
    void synchronize();
    // Reads the rows first..last now (when the dataset can be walked).
    void fetchRows(int first, int last);
    bool isRowLoaded(int row) const;
    // Rows read through the dataset's cursor so far (reading and walking).
    qint64 rowsRead() const { return m_cache.rowsRead(); }
    // Rows are being added, removed or reset: a view's current row moves by
    // itself then, which must not move the dataset.
    bool restructuring() const { return m_restructuring > 0; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void currentRowChanged(int row);
    // The rows are counted afresh: this many rows follow the reset that comes
    // next (a view may choose how to show them before it sees them).
    void aboutToShowRows(int rows);

private:
    struct Shown {
        QString fieldName;
        QString title;
        int fieldIndex = -1;
        int width = 0;
        bool readOnly = false;
    };

    void connectSource();
    // noticeFollows: a record notice of the dataset comes with this reset
    // (it opened, or a notice is being handled).
    void resetModel(bool noticeFollows = false);
    void resolveColumns();
    void onStateChanged();
    void onDataChanged(engine::Field *field);
    void syncState();
    void checkCurrent();
    void settleStale();
    int countRows(engine::Dataset *d, bool *approximate, bool exact = false) const;
    bool countChanged();
    void setCurrent(int row);
    void emitRow(int row);
    void queueSync() const;
    void requestRow(int row) const;
    bool liveRow(int row) const;
    bool editableColumn(int column) const;
    static QString cellText(const engine::Field &field);
    QVariant cachedEditValue(const DbRowCache::CachedRow &row, int column) const;

    QPointer<engine::DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    QList<DbGridColumn> m_columns;
    QList<Shown> m_shown;
    DbRowCache m_cache;
    engine::Dataset *m_dataset = nullptr;   // the dataset the rows were read from
    QString m_shape;                        // its filter and index then
    engine::DatasetState m_state = engine::DatasetState::Inactive;   // as of the last notice
    int m_count = 0;
    int m_counted = 0;                      // the count (or estimate) at the last reset
    int m_current = -1;
    int m_insertRow = -1;
    bool m_afterEdit = false;
    bool m_countCheck = false;
    engine::Bookmark m_countedAt;           // the current record when last counted
    bool m_readOnly = false;
    int m_pageSize = 64;
    int m_exactCountLimit = 10000;
    bool m_countedExactly = false;   // the open result is counted, not estimated
    engine::Bookmark m_leftRow;             // the row current before the last move
    int m_restructuring = 0;
    int m_staleResets = 0;
    mutable bool m_syncQueued = false;
    mutable QSet<int> m_wantedPages;
};
