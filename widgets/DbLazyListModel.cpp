#include "widgets/DbLazyListModel.h"

#include "engine/Field.h"
#include "platform/Guarded.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QMetaObject>
#include <QScrollBar>
#include <algorithm>

DbLazyListModel::DbLazyListModel(QObject *parent) : QAbstractListModel(parent) {}

DbLazyListModel::~DbLazyListModel() = default;

void DbLazyListModel::setDataset(std::unique_ptr<engine::Dataset> dataset)
{
    beginResetModel();
    m_dataset = std::move(dataset);
    m_items.clear();
    m_atStart = true;
    m_atEnd = false;
    endResetModel();
}

bool DbLazyListModel::ready()
{
    if (!m_dataset)
        return false;
    if (!m_dataset->isActive())
        m_dataset->open();
    return true;
}

bool DbLazyListModel::accepted()
{
    return !m_accept || m_accept(*m_dataset);
}

DbLazyListModel::Item DbLazyListModel::itemHere() const
{
    Item item;
    item.bookmark = m_dataset->bookmark();
    if (!m_searchField.isEmpty())
        item.key = m_dataset->fieldByName(m_searchField).asString();
    item.text = m_itemText ? m_itemText(*m_dataset) : item.key;
    return item;
}

// From the current row on (or after it), up to n accepted rows.
std::vector<DbLazyListModel::Item> DbLazyListModel::readForward(int n, bool includeCurrent)
{
    std::vector<Item> items;
    if (m_dataset->isEmpty()) {
        m_atEnd = true;
        return items;
    }
    bool here = includeCurrent;
    while (int(items.size()) < n) {
        if (!here) {
            m_dataset->next();
            if (m_dataset->eof()) {
                m_atEnd = true;
                break;
            }
        }
        here = false;
        ++m_rowsRead;
        if (accepted())
            items.push_back(itemHere());
    }
    return items;
}

// Up to n accepted rows before the current one, in the dataset's order.
std::vector<DbLazyListModel::Item> DbLazyListModel::readBackward(int n)
{
    std::vector<Item> items;
    while (int(items.size()) < n) {
        m_dataset->prior();
        if (m_dataset->bof()) {
            m_atStart = true;
            break;
        }
        ++m_rowsRead;
        if (accepted())
            items.push_back(itemHere());
    }
    std::reverse(items.begin(), items.end());
    return items;
}

void DbLazyListModel::restart()
{
    beginResetModel();
    m_items.clear();
    m_atStart = true;
    m_atEnd = false;
    endResetModel();
    fetchMore(QModelIndex());
}

bool DbLazyListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataset && !m_atEnd;
}

void DbLazyListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    std::vector<Item> more;
    guarded([&] {
        if (!ready())
            return;
        if (m_items.empty()) {
            m_dataset->first();
            m_atStart = true;
            more = readForward(m_pageSize, true);
        } else if (m_dataset->gotoBookmark(m_items.back().bookmark)) {
            more = readForward(m_pageSize, false);
        } else {
            m_atEnd = true;   // the last row held is gone: restart() reads afresh
        }
    });
    if (more.empty()) {
        m_atEnd = true;
        return;
    }
    const int first = int(m_items.size());
    beginInsertRows(QModelIndex(), first, first + int(more.size()) - 1);
    m_items.insert(m_items.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    endInsertRows();
    trim(true);
}

void DbLazyListModel::fetchEarlier()
{
    m_earlierQueued = false;
    if (m_atStart || m_items.empty())
        return;
    std::vector<Item> more;
    guarded([&] {
        if (!ready())
            return;
        if (m_dataset->gotoBookmark(m_items.front().bookmark))
            more = readBackward(m_pageSize);
        else
            m_atStart = true;
    });
    if (more.empty())
        return;
    beginInsertRows(QModelIndex(), 0, int(more.size()) - 1);
    m_items.insert(m_items.begin(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    endInsertRows();
    Q_EMIT rowsPrepended(int(more.size()));
    trim(false);
}

// Rows at one end let go of while the list holds more than its window, but
// none a view points at (a box's current item, a view's current item or
// selection) nor any between them.
void DbLazyListModel::trim(bool front)
{
    const int size = int(m_items.size());
    const int excess = size - windowRows();
    if (!m_mayTrim || excess <= 0)
        return;
    int lowest = size;
    int highest = -1;
    for (const QModelIndex &pointed : persistentIndexList()) {
        if (!pointed.isValid())
            continue;
        lowest = std::min(lowest, pointed.row());
        highest = std::max(highest, pointed.row());
    }
    if (front) {
        const int n = std::min(excess, lowest);
        if (n <= 0)
            return;
        beginRemoveRows(QModelIndex(), 0, n - 1);
        m_items.erase(m_items.begin(), m_items.begin() + n);
        m_atStart = false;
        endRemoveRows();
        Q_EMIT rowsDroppedFromFront(n);
    } else {
        const int n = std::min(excess, size - 1 - highest);
        if (n <= 0)
            return;
        beginRemoveRows(QModelIndex(), size - n, size - 1);
        m_items.erase(m_items.end() - n, m_items.end());
        m_atEnd = false;
        endRemoveRows();
    }
}

int DbLazyListModel::heldRow(const engine::Bookmark &b) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        const engine::Bookmark &h = m_items[i].bookmark;
        if (b.recordId > 0 ? h.recordId == b.recordId : (b.position >= 0 && h.position == b.position))
            return int(i);
    }
    return -1;
}

// The list becomes the rows around the dataset's current (accepted) row.
int DbLazyListModel::anchorHere(int before)
{
    const Item here = itemHere();
    const engine::Bookmark at = here.bookmark;
    m_atStart = false;
    m_atEnd = false;
    std::vector<Item> earlier = readBackward(before);
    std::vector<Item> after;
    if (m_dataset->gotoBookmark(at))
        after = readForward(m_pageSize, false);
    beginResetModel();
    m_items = std::move(earlier);
    const int row = int(m_items.size());
    m_items.push_back(here);
    m_items.insert(m_items.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
    endResetModel();
    return row;
}

int DbLazyListModel::rowOfBookmark(const engine::Bookmark &b)
{
    if (!b.isValid())
        return -1;
    const int held = heldRow(b);
    if (held >= 0)
        return held;
    int row = -1;
    guarded([&] {
        if (!ready() || !m_dataset->gotoBookmark(b) || !accepted())
            return;
        ++m_rowsRead;
        row = anchorHere(m_pageSize / 2);
    });
    return row;
}

int DbLazyListModel::rowOfKey(const QVariant &value, bool partial)
{
    if (m_searchField.isEmpty())
        return -1;
    const QString text = value.toString();
    for (size_t i = 0; i < m_items.size(); ++i) {
        const QString &key = m_items[i].key;
        if (partial ? key.startsWith(text, Qt::CaseInsensitive) : key == text) {
            // The first row held may not be the first with the key.
            if (i > 0 || m_atStart)
                return int(i);
            break;
        }
    }
    int row = -1;
    guarded([&] {
        if (!ready())
            return;
        engine::LocateOptions options;
        options.partialKey = partial;
        options.caseInsensitive = partial;
        if (!m_dataset->locate(m_searchField, value, options))
            return;
        // Rows the list leaves out may share the key: the first accepted one
        // with it counts.
        for (int step = 0; step < 4 * m_pageSize; ++step) {
            ++m_rowsRead;
            if (accepted()) {
                const int held = heldRow(m_dataset->bookmark());
                row = held >= 0 ? held : anchorHere(m_pageSize / 2);
                return;
            }
            m_dataset->next();
            if (m_dataset->eof())
                return;
            const QString key = m_dataset->fieldByName(m_searchField).asString();
            if (partial ? !key.startsWith(text, Qt::CaseInsensitive) : key != text)
                return;
        }
    });
    return row;
}

int DbLazyListModel::rowOfLast()
{
    if (m_atEnd && !m_items.empty())
        return int(m_items.size()) - 1;
    int row = -1;
    guarded([&] {
        if (!ready() || m_dataset->isEmpty())
            return;
        m_dataset->last();
        for (;;) {
            ++m_rowsRead;
            if (accepted()) {
                const int held = heldRow(m_dataset->bookmark());
                row = held >= 0 && m_atEnd ? held : anchorHere(m_pageSize);
                return;
            }
            m_dataset->prior();
            if (m_dataset->bof())
                return;
        }
    });
    return row;
}

engine::Bookmark DbLazyListModel::bookmarkAt(int row) const
{
    return row >= 0 && row < int(m_items.size()) ? m_items[size_t(row)].bookmark : engine::Bookmark();
}

QString DbLazyListModel::textAt(int row) const
{
    return row >= 0 && row < int(m_items.size()) ? m_items[size_t(row)].text : QString();
}

int DbLazyListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant DbLazyListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_items.size()))
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    // A view showing the first rows held may want the ones before them.
    if (index.row() == 0 && !m_atStart && !m_earlierQueued) {
        m_earlierQueued = true;
        QMetaObject::invokeMethod(const_cast<DbLazyListModel *>(this), &DbLazyListModel::earlierIfShown,
                                  Qt::QueuedConnection);
    }
    return m_items[size_t(index.row())].text;
}

bool DbLazyListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > int(m_items.size()))
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_items.erase(m_items.begin() + row, m_items.begin() + row + count);
    endRemoveRows();
    return true;
}

QModelIndexList DbLazyListModel::match(const QModelIndex &start, int role, const QVariant &value, int hits,
                                       Qt::MatchFlags flags) const
{
    QModelIndexList found = QAbstractListModel::match(start, role, value, hits, flags);
    const Qt::MatchFlags how = flags & Qt::MatchTypeMask;
    if (!found.isEmpty() || m_searchField.isEmpty() || (role != Qt::DisplayRole && role != Qt::EditRole)
        || (how != Qt::MatchStartsWith && how != Qt::MatchExactly && how != Qt::MatchFixedString))
        return found;
    auto *self = const_cast<DbLazyListModel *>(this);
    const int row = self->rowOfKey(value, how == Qt::MatchStartsWith);
    if (row >= 0) {
        found << index(row, 0);
        if (how == Qt::MatchStartsWith)   // an item view's keyboard search
            Q_EMIT self->searchedTo(row);
    }
    return found;
}

// A view asks for row 0 when it lays out its rows, shown or not: the rows
// before it are read only when a view shows the user the top of the list
// (or, when no view was named, whoever asked).
void DbLazyListModel::earlierIfShown()
{
    m_earlierQueued = false;
    std::erase_if(m_views, [](const QPointer<QAbstractItemView> &v) { return v.isNull(); });
    if (m_views.empty() || startShown())
        fetchEarlier();
}

bool DbLazyListModel::startShown()
{
    for (const QPointer<QAbstractItemView> &view : m_views) {
        if (!view->isVisible())
            continue;
        const QScrollBar *down = view->verticalScrollBar();
        const QScrollBar *across = view->horizontalScrollBar();
        if (down->value() <= down->minimum() && across->value() <= across->minimum())
            return true;
    }
    return false;
}

void DbLazyListModel::watch(QAbstractItemView *view)
{
    // Rows are let go of only while every view shows this list itself, so
    // that the rows its views point at are known here.
    m_mayTrim = (m_views.empty() || m_mayTrim) && view->model() == this;
    m_views.emplace_back(view);
}

void DbLazyListModel::followPrepends(DbLazyListModel *model, QAbstractItemView *view)
{
    model->watch(view);
    const auto shift = [view](int rows) {
        QScrollBar *bar = view->verticalScrollBar();
        const int step = view->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                             ? 1
                             : std::max(1, view->sizeHintForRow(0));
        bar->setValue(bar->value() + rows * step);
    };
    QObject::connect(model, &DbLazyListModel::rowsPrepended, view, shift);
    QObject::connect(model, &DbLazyListModel::rowsDroppedFromFront, view, [shift](int count) { shift(-count); });
}

namespace {

// Home and End on a closed box: the list's first and last rows, wherever
// they lie in the dataset.
class EndsOfList : public QObject
{
public:
    EndsOfList(DbLazyListModel *model, QComboBox *box) : QObject(box), m_model(model), m_box(box) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box || event->type() != QEvent::KeyPress || m_box->isEditable())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() != Qt::NoModifier || (key->key() != Qt::Key_Home && key->key() != Qt::Key_End))
            return false;
        const engine::Bookmark was = m_model->bookmarkAt(m_box->currentIndex());
        int row = -1;
        if (key->key() == Qt::Key_Home) {
            if (m_model->hasEarlierRows())
                m_model->restart();
            row = m_model->rowCount() > 0 ? 0 : -1;
        } else {
            row = m_model->rowOfLast();
        }
        if (row < 0)
            return true;
        // Reading the list afresh may have moved the box's choice already.
        m_box->setCurrentIndex(row);
        const engine::Bookmark now = m_model->bookmarkAt(row);
        if (now.recordId != was.recordId || now.position != was.position)
            Q_EMIT m_box->activated(row);
        return true;
    }

private:
    DbLazyListModel *m_model;
    QComboBox *m_box;
};

}

void DbLazyListModel::attach(DbLazyListModel *model, QComboBox *box)
{
    followPrepends(model, box->view());
    box->installEventFilter(new EndsOfList(model, box));
    // The choice moved by the keys or the wheel to either end of the rows
    // held: the next move finds the rows past it.
    QObject::connect(box, &QComboBox::currentIndexChanged, model, [model, box](int row) {
        if (row < 0 || box->view()->isVisible())
            return;
        if (row == 0 && model->hasEarlierRows())
            QMetaObject::invokeMethod(model, &DbLazyListModel::fetchEarlier, Qt::QueuedConnection);
        else if (row == model->rowCount() - 1 && model->canFetchMore(QModelIndex()))
            QMetaObject::invokeMethod(model, [model] { model->fetchMore(QModelIndex()); }, Qt::QueuedConnection);
    });
    // A keyboard search runs inside the box: its outcome is settled once it
    // has returned, unless a later search (keys typed before the program
    // got back to its events) has moved on from it.
    QObject::connect(model, &DbLazyListModel::searchedTo, box, [model, box](int row) {
        // Rows put before it meanwhile move it: followed by a persistent index.
        const QPersistentModelIndex found(model->index(row, 0));
        QMetaObject::invokeMethod(box, [box, found] {
            if (found.isValid() && box->view()->currentIndex() == found && box->currentIndex() != found.row()) {
                box->setCurrentIndex(found.row());
                Q_EMIT box->activated(found.row());
            }
        }, Qt::QueuedConnection);
    });
}
