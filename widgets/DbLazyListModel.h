#pragma once
#include "engine/Dataset.h"

#include <QAbstractListModel>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;

// A list model over the rows of a dataset of its own, read a page at a time
// as a view asks for them: a pick list or a combo box's popup over a table of
// any size opens having read one page, never the whole table, and nothing
// counts the rows.
//
// The list holds a window of consecutive rows of the dataset (in its order,
// filter and range; rows the accept test refuses are left out). It starts at
// the first row (restart), at the last (rowOfLast) or around a row the caller
// names (rowOfBookmark, rowOfKey); more rows come at the end through
// canFetchMore/fetchMore (item views call them as they scroll down), and rows
// before the first held when a view shown to the user is scrolled to the
// first rows (rowsPrepended tells it so that it can keep what it shows in
// place; followPrepends does that for a view). A list whose views all show
// it directly holds at most a few pages besides the rows its views point at
// (current item, selection): reading at one end lets go of rows at the
// other (rowsDroppedFromFront, followed the same way). A typed text that no
// held row starts with is looked up in the dataset (match), so a view's
// keyboard search finds any row by one search.
class DbLazyListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using ItemText = std::function<QString(engine::Dataset &)>;
    using Accept = std::function<bool(engine::Dataset &)>;

    explicit DbLazyListModel(QObject *parent = nullptr);
    ~DbLazyListModel() override;

    // The model moves this dataset's cursor as it likes and opens it when
    // it first reads.
    void setDataset(std::unique_ptr<engine::Dataset> dataset);
    engine::Dataset *dataset() const { return m_dataset.get(); }
    // The text of the current row of the dataset; by default the search field.
    void setItemText(ItemText text) { m_itemText = std::move(text); }
    // Rows refused are not listed (none by default).
    void setAccept(Accept accept) { m_accept = std::move(accept); }
    // The field typed text and keys are looked up in.
    void setSearchField(const QString &field) { m_searchField = field; }
    int pageSize() const { return m_pageSize; }
    void setPageSize(int rows) { m_pageSize = std::max(1, rows); }

    // Forgets the rows read: the list starts again at the first row, with
    // its first page read.
    void restart();
    // The row of the dataset's record b, read with the rows around it when
    // the list does not hold it; -1 when the record is gone or refused.
    int rowOfBookmark(const engine::Bookmark &b);
    // The first row whose search field equals the value (or, partial, starts
    // with the text), read with the rows around it when needed; -1 when none.
    int rowOfKey(const QVariant &value, bool partial = false);
    engine::Bookmark bookmarkAt(int row) const;
    QString textAt(int row) const;
    // The last row of the dataset, read with the rows before it; -1 when none.
    int rowOfLast();
    // Whether rows before the first one held may exist, and reading them.
    bool hasEarlierRows() const { return !m_atStart; }
    void fetchEarlier();
    // The most rows held besides those the views point at.
    int windowRows() const { return m_windowPages * m_pageSize; }
    // Rows visited through the dataset's cursor so far.
    qint64 rowsRead() const { return m_rowsRead; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

    // Keeps the rows a view shows in place when earlier rows are put before
    // them (or rows before them let go), and makes the view the one whose
    // first rows, shown to the user, ask for the earlier ones: a view laying
    // out rows it does not show (a combo box's closed popup) reads nothing.
    static void followPrepends(DbLazyListModel *model, class QAbstractItemView *view);
    // The same for a combo box's popup, and a keyboard search that found a
    // row by reading the list afresh chooses that row in the box (the box
    // itself loses its current row when the list is read afresh). Moving
    // the closed box's choice to the first or last row held reads on past
    // it, and Home and End go to the dataset's first and last rows.
    static void attach(DbLazyListModel *model, class QComboBox *box);

Q_SIGNALS:
    void rowsPrepended(int count);
    // Rows at the front let go of after rows were read at the end.
    void rowsDroppedFromFront(int count);
    // A search as item views make it (match() for texts starting with the
    // value) read the list afresh around the row it found.
    void searchedTo(int row);

private:
    struct Item {
        engine::Bookmark bookmark;
        QString text;
        QString key;   // the search field's value
    };

    bool ready();
    bool accepted();
    Item itemHere() const;
    std::vector<Item> readForward(int n, bool includeCurrent);
    std::vector<Item> readBackward(int n);
    int heldRow(const engine::Bookmark &b) const;
    int anchorHere(int before);
    void earlierIfShown();
    bool startShown();
    void trim(bool front);
    void watch(QAbstractItemView *view);

    std::unique_ptr<engine::Dataset> m_dataset;
    ItemText m_itemText;
    Accept m_accept;
    QString m_searchField;
    std::vector<Item> m_items;
    bool m_atStart = true;    // nothing comes before the first row held
    bool m_atEnd = false;     // nothing comes after the last row held
    int m_pageSize = 50;
    qint64 m_rowsRead = 0;
    int m_windowPages = 4;
    mutable bool m_earlierQueued = false;
    // The views shown this list (followPrepends); while all of them show it
    // directly, rows they do not point at may be let go of.
    std::vector<QPointer<QAbstractItemView>> m_views;
    bool m_mayTrim = false;
};
