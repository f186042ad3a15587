/*
 * Shows a dataset as table rows read on demand: data() answers from the live fields or from a row
 * cache, and a row not yet cached stays blank while its page is queued for synchronize(), which
 * reads it and emits dataChanged. Notices from the data source come the other way: syncState()
 * turns state changes into an added or removed insert row, and checkCurrent() decides whether the
 * cursor merely moved or the rows changed. Changed rows go through resetModel(), which counts
 * again and resets the cache. m_current is -1 while the current record's row is unknown.
 */
#include "widgets/DbGridModel.h"

#include "engine/DataSource.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "engine/Values.h"
#include "platform/Guarded.h"
#include "widgets/DbBinding.h"
#include "widgets/DbDatasetWalk.h"
#include "widgets/Logging.h"

#include <QMetaObject>
#include <climits>

using engine::DatasetState;

namespace {

// The upper bound leaves room for the insert row: 3,000,000,000 records become 2,147,483,646, and
// rowCount() can still add one without overflowing an int.
int clampedCount(qint64 n)
{
    return int(std::clamp<qint64>(n, 0, INT_MAX - 1));
}

bool isNumeric(engine::FieldType t)
{
    switch (t) {
    case engine::FieldType::Smallint:
    case engine::FieldType::Integer:
    case engine::FieldType::AutoInc:
    case engine::FieldType::Float:
    case engine::FieldType::Currency:
        return true;
    default:
        return false;
    }
}

// What decides which rows a dataset shows and in which order, as far as the
// dataset tells: its filter and, for a table, its index.
QString shapeOf(const engine::Dataset *d)
{
    if (!d)
        return QString();
    QString shape = d->filtered() ? d->filter() : QString();
    // The separator keeps the two parts apart: index name "AB" with no fields must not compare
    // equal to name "A" with field "B".
    if (const auto *t = dynamic_cast<const engine::Table *>(d))
        shape += QChar(1) + t->indexName() + QChar(1) + t->indexFieldNames();
    return shape;
}

// A depth rather than a flag, so that a reset started inside another row change does not end the
// outer one early. DbGrid ignores changes of the current cell while restructuring() holds.
struct Counting {
    explicit Counting(int &n) : m_n(n) { ++m_n; }
    ~Counting() { --m_n; }
    int &m_n;
};

}

DbGridModel::DbGridModel(QObject *parent) : QAbstractTableModel(parent) {}

// Disconnected here because QObject would do it only after this class's members are gone.
DbGridModel::~DbGridModel()
{
    for (const auto &c : m_connections)
        QObject::disconnect(c);
}

engine::Dataset *DbGridModel::dataset() const { return m_source ? m_source->dataset() : nullptr; }

engine::DataSource *DbGridModel::dataSource() const { return m_source; }

void DbGridModel::setDataSource(engine::DataSource *source)
{
    if (source == m_source)
        return;
    m_source = source;
    connectSource();
    resetModel();
}

void DbGridModel::connectSource()
{
    for (const auto &c : m_connections)
        QObject::disconnect(c);
    m_connections.clear();
    if (!m_source)
        return;
    m_connections << connect(m_source, &engine::DataSource::stateChanged, this, &DbGridModel::onStateChanged);
    m_connections << connect(m_source, &engine::DataSource::dataChanged, this, &DbGridModel::onDataChanged);
    m_connections << connect(m_source, &QObject::destroyed, this, [this] { resetModel(); });
}

void DbGridModel::setColumns(const QList<DbGridColumn> &columns)
{
    m_columns = columns;
    resetModel();
}

void DbGridModel::setReadOnly(bool on)
{
    m_readOnly = on;
    // Qt has no signal for changed item flags; an empty role list stands for every role and makes
    // views ask again.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {});
}

void DbGridModel::setPageSize(int rows)
{
    // At least 1, since requestRow() divides by it.
    m_pageSize = std::max(1, rows);
}

QString DbGridModel::columnField(int column) const
{
    return column >= 0 && column < m_shown.size() ? m_shown.at(column).fieldName : QString();
}

int DbGridModel::columnWidth(int column) const
{
    return column >= 0 && column < m_shown.size() ? m_shown.at(column).width : 0;
}

engine::Field *DbGridModel::fieldAt(int column) const
{
    engine::Dataset *d = dataset();
    if (!d || !d->isActive() || column < 0 || column >= m_shown.size())
        return nullptr;
    // The index is -1 for a set column whose field was not found, and such a column then counts as
    // having no field.
    const int index = m_shown.at(column).fieldIndex;
    return index >= 0 && index < d->fieldCount() ? &d->field(index) : nullptr;
}

// ---- reading ----

void DbGridModel::resolveColumns()
{
    m_shown.clear();
    engine::Dataset *d = dataset();
    const bool open = d && d->isActive();
    if (m_columns.isEmpty()) {
        if (!open)
            return;
        for (int i = 0; i < d->fieldCount(); ++i) {
            const engine::Field &f = d->field(i);
            // Width 0 means no width of its own: DbGrid::applyWidths() leaves such a column as it
            // is.
            if (f.isVisible())
                m_shown.append({f.fieldName(), f.displayLabel(), i, 0, false});
        }
        return;
    }
    // Columns that were set are kept even with the dataset closed or the field missing, so the
    // headers still show; without a title or a field, the field name serves as the title.
    for (const DbGridColumn &c : m_columns) {
        const engine::Field *f = open ? d->findField(c.fieldName) : nullptr;
        const QString title = !c.title.isEmpty() ? c.title : (f ? f->displayLabel() : c.fieldName);
        m_shown.append({c.fieldName, title, f ? f->index() : -1, c.width, c.readOnly});
    }
}

QString DbGridModel::cellText(const engine::Field &field)
{
    // A memo or blob with a text handler of its own shows what the handler
    // gives, as any other field does.
    if (field.onGetText)
        return field.displayText();
    switch (field.dataType()) {
    case engine::FieldType::Memo:
        return field.isNull() ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
    case engine::FieldType::Blob:
        return field.isNull() ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
    default:
        return field.displayText();
    }
}

// Counting comes first, outside the reset: a failed count leaves 0 rows, and aboutToShowRows must
// reach the grid while it can still switch to its window before the view sees the new rows. The
// fields describing the old rows are then replaced together between beginResetModel() and
// endResetModel().
void DbGridModel::resetModel(bool noticeFollows)
{
    Counting restructuring(m_restructuring);
    engine::Dataset *d = dataset();
    const bool open = d && d->isActive();
    const DatasetState state = open ? d->state() : DatasetState::Inactive;
    int count = 0;
    bool approximate = false;
    // The rows could not be placed by the estimate: counted this time.
    // Once the rows could not be placed by an estimate, the open result is
    // counted from then on.
    bool exact = open && d == m_cache.dataset() && (m_cache.wantsExactCount() || m_countedExactly);
    if (open && !guarded([&] {
            count = countRows(d, &approximate, exact);
            // At the end of a set that cannot be sought in: its last place is wanted.
            if (approximate && d->eof() && !d->seeksByFraction())
                count = countRows(d, &approximate, exact = true);
        }))
        count = 0;
    // The insert row counts too: 100000 records plus one being inserted give 100001, which passes
    // a grid limit of 100000.
    Q_EMIT aboutToShowRows(count + (state == DatasetState::Insert ? 1 : 0));
    beginResetModel();
    resolveColumns();
    m_dataset = d;
    m_shape = shapeOf(d);
    m_state = state;
    m_countedExactly = exact;
    m_count = count;
    // Kept apart from m_count, which settleStale() may shorten. With an estimate of 1200 and rows
    // ending at 1150, the next estimate of 1200 still equals m_counted and causes no reset.
    m_counted = count;
    m_leftRow = engine::Bookmark();
    m_insertRow = m_state == DatasetState::Insert ? count : -1;
    // Columns without a field keep their -1 here, so that positions in a cached row match the
    // column numbers data() uses.
    std::vector<int> fields;
    for (const Shown &s : m_shown)
        fields.push_back(s.fieldIndex);
    m_cache.reset(d, std::move(fields), count, &DbGridModel::cellText, approximate);
    m_wantedPages.clear();
    m_afterEdit = false;
    m_countCheck = false;
    // The record notice that comes with the reset (an open) needs no count
    // of its own; a notice on another record (a delete) does, and so does
    // any notice after a reset of the model's own (a refresh may bring rows
    // another user added while the current record stays).
    m_countedAt = open && noticeFollows ? d->bookmark() : engine::Bookmark();
    queueSync();
    // Only the insert row and the two ends can be placed without a search; elsewhere m_current
    // stays -1 until the queued synchronize() locates the record.
    if (m_insertRow >= 0)
        m_current = m_insertRow;
    else if (open && !d->isEmpty() && count > 0)
        m_current = d->bof() ? 0 : (d->eof() ? count - 1 : -1);
    else
        m_current = -1;
    endResetModel();
    // Emitted even if the row number is unchanged, because the reset has dropped the view's
    // current index.
    Q_EMIT currentRowChanged(m_current);
}

// A result within the limit is taken as exact. With a limit of 1000, 800 rows are not approximate,
// while 5000 are if the dataset estimates its counts.
int DbGridModel::countRows(engine::Dataset *d, bool *approximate, bool exact) const
{
    const qint64 n = exact ? d->recordCount() : d->estimatedRecordCount(m_exactCountLimit);
    *approximate = !exact && n > m_exactCountLimit && d->estimatesRecordCount();
    return clampedCount(n);
}

// Whether rows came or went since the rows were counted. An estimated count
// sees rows added; a row deleted is seen by the row that was current before
// the move being gone.
bool DbGridModel::countChanged()
{
    bool approximate = false;
    // Over an estimate, only the estimate is taken again (no rows counted).
    const int now = m_cache.approximate() ? clampedCount(dataset()->estimatedRecordCount(0))
                                          : countRows(dataset(), &approximate, m_countedExactly);
    if (now != m_counted)
        return true;
    // The bookmark is taken out as it is tested, so one departure is checked once.
    if (m_cache.approximate() && m_leftRow.isValid())
        return !m_cache.stillThere(std::exchange(m_leftRow, engine::Bookmark()));
    return false;
}

void DbGridModel::reload()
{
    resetModel();
}

// Many requests share one queued call. Queuing also keeps the cursor still while a view is inside
// data(), which is why this can be const.
void DbGridModel::queueSync() const
{
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QMetaObject::invokeMethod(const_cast<DbGridModel *>(this), &DbGridModel::synchronize, Qt::QueuedConnection);
}

void DbGridModel::requestRow(int row) const
{
    // With pages of 50, row 120 asks for page 2, rows 100 to 149; the set drops repeated requests
    // for the same page.
    m_wantedPages.insert(row / m_pageSize);
    queueSync();
}

void DbGridModel::synchronize()
{
    // Cleared before the work, so that requests arising during it queue another run.
    m_syncQueued = false;
    engine::Dataset *d = dataset();
    if (!d || !d->isActive()) {
        // A closed dataset has nothing to read, so the requests go. When it merely cannot be
        // walked, below, they are kept for the next run.
        m_wantedPages.clear();
        return;
    }
    // Nothing moves the cursor while it edits or while someone else walks
    // it; the next notice brings the model back here.
    if (!DbDatasetWalk::canWalk(*d) || d != m_dataset)
        return;
    guarded([&] {
        // Before any reading, since row numbers are of no use if the rows have changed. A reset
        // drops the wanted pages and queues a new run.
        if (m_countCheck) {
            m_countCheck = false;
            if (countChanged()) {
                resetModel();
                return;
            }
        }
        if (m_current < 0 && !d->isEmpty())
            setCurrent(m_cache.locateCurrent());
        // Taken out first: the dataChanged below may make a view ask for further rows, which would
        // alter the set during the loop.
        const QSet<int> pages = std::exchange(m_wantedPages, {});
        for (int page : pages) {
            const int first = page * m_pageSize;
            // With 120 rows and pages of 50, page 2 ends at row 119, and page 3 would start at 150
            // and is skipped.
            const int last = std::min(m_count - 1, first + m_pageSize - 1);
            if (first > last)
                continue;
            m_cache.read(first, last);
            if (!m_shown.isEmpty())
                Q_EMIT dataChanged(index(first, 0), index(last, int(m_shown.size()) - 1), {Qt::DisplayRole});
        }
    });
    settleStale();
}

// Runs after the reads in synchronize() and fetchRows() to bring the row count into line with what
// they found, either by cutting rows off the end or by a new count.
void DbGridModel::settleStale()
{
    // An estimated count that was too large: the rows end earlier.
    const int shortened = m_cache.shortenedTo();
    if (shortened >= 0 && shortened < m_count) {
        Counting restructuring(m_restructuring);
        beginRemoveRows(QModelIndex(), shortened, m_count - 1);
        m_count = shortened;
        m_cache.setCount(shortened);
        // The insert row stays just behind the records: when 1200 rows shrink to 1150, it moves
        // from 1200 to 1150.
        if (m_insertRow >= 0)
            m_insertRow = m_count;
        endRemoveRows();
        if (m_current >= m_count)
            setCurrent(-1);
    }
    // Rows added or removed under the walk: count again. Should the count
    // and the rows keep disagreeing, the model stops re-reading rather than
    // spin (the next notice of the dataset starts afresh).
    if (!m_cache.stale()) {
        m_staleResets = 0;
        return;
    }
    // Two resets in a row are tried; a third stale read is only logged.
    if (++m_staleResets > 2) {
        qCWarning(lcWidgets, "DbGridModel: the dataset's record count does not match its rows");
        return;
    }
    resetModel();
}

// Reads at once instead of queuing, for a caller about to start an edit, after which the dataset
// can no longer be walked.
void DbGridModel::fetchRows(int first, int last)
{
    engine::Dataset *d = dataset();
    if (!d || !d->isActive() || !DbDatasetWalk::canWalk(*d) || d != m_dataset)
        return;
    m_cache.read(first, last);
    // Clamped for the signal, whose indexes must lie within the model.
    first = std::max(first, 0);
    last = std::min(last, m_count - 1);
    if (first <= last && !m_shown.isEmpty())
        Q_EMIT dataChanged(index(first, 0), index(last, int(m_shown.size()) - 1), {Qt::DisplayRole});
    settleStale();
}

bool DbGridModel::isRowLoaded(int row) const
{
    return liveRow(row) || m_cache.row(row) != nullptr;
}

// ---- following the dataset ----

void DbGridModel::onStateChanged()
{
    // A notice during the cache's own walk comes from the model's reading; acting on it could
    // start another read from within the first.
    if (m_cache.walking())
        return;
    syncState();
}

// Both kinds of notice call this, so whichever comes first settles the state and the other finds
// nothing left to do. Opening, closing or a change of dataset resets the model; entering or
// leaving Insert adds or removes one row at the end.
void DbGridModel::syncState()
{
    engine::Dataset *d = dataset();
    const DatasetState s = d && d->isActive() ? d->state() : DatasetState::Inactive;
    if (d != m_dataset || s == DatasetState::Inactive || m_state == DatasetState::Inactive) {
        if (d != m_dataset || s != m_state)
            resetModel(true);
        return;
    }
    if (s == m_state)
        return;
    const DatasetState old = m_state;
    m_state = s;
    Counting restructuring(m_restructuring);
    if (s == DatasetState::Insert) {
        beginInsertRows(QModelIndex(), m_count, m_count);
        // Set between the begin and end calls because rowCount() depends on it: with 10 records
        // the new row is 10 and the count becomes 11.
        m_insertRow = m_count;
        endInsertRows();
        setCurrent(m_insertRow);
        return;
    }
    if (old == DatasetState::Insert) {
        beginRemoveRows(QModelIndex(), m_insertRow, m_insertRow);
        m_insertRow = -1;
        endRemoveRows();
        // Where the dataset stands after a post or cancel is not known yet; checkCurrent() or
        // synchronize() finds the row.
        setCurrent(-1);
    }
    if (s == DatasetState::Browse) {
        // The record notice that follows tells what became of the edit.
        m_afterEdit = true;
        queueSync();
    }
    // The row now switches between live and cached values, and its indicator changes as well.
    if (m_current >= 0) {
        emitRow(m_current);
        Q_EMIT headerDataChanged(Qt::Vertical, m_current, m_current);
    }
}

void DbGridModel::onDataChanged(engine::Field *field)
{
    if (m_cache.walking())
        return;
    // A notice with a field concerns one value of the current record, so repainting its row is
    // enough; one without a field concerns the record itself.
    if (field) {
        if (m_current >= 0)
            emitRow(m_current);
        return;
    }
    // The state is settled first, so that the checks below work on rows that match it.
    syncState();
    engine::Dataset *d = dataset();
    if (!d || !d->isActive() || d != m_dataset)
        return;
    if (m_state != DatasetState::Browse) {
        if (m_current >= 0)
            emitRow(m_current);
        return;
    }
    m_staleResets = 0;
    guarded([this] { checkCurrent(); });
}

// Tells a plain move, which sets the current row, from changed rows, which need a reset. The
// checks that can make row numbers worthless come before the search for the record's row, and a
// check that resets ends the method.
void DbGridModel::checkCurrent()
{
    engine::Dataset *d = dataset();
    if (shapeOf(d) != m_shape) {
        resetModel();   // another filter or index: other rows, another order
        return;
    }
    if (m_afterEdit) {
        m_afterEdit = false;
        if (countChanged()) {
            resetModel();
            return;
        }
    }
    if (d->isEmpty()) {
        if (m_count != 0)
            resetModel();
        return;
    }
    DbRowCache::CachedRow now = m_cache.capture();
    // Copied, because now is moved into the cache below and the bookmark is still needed after
    // that.
    const engine::Bookmark here = now.bookmark;
    if (const DbRowCache::CachedRow *left = m_cache.row(m_current); left && left->bookmark.recordId != here.recordId)
        m_leftRow = left->bookmark;
    int at = m_cache.indexOf(here);
    if (d->eof() && m_cache.approximate() && !d->seeksByFraction()) {
        m_cache.needExactCount();   // the last place is only estimated
        resetModel();
        return;
    }
    // With 10 rows and EOF the record belongs at row 9. Known at row 7, or unknown while row 9 is
    // cached for another record, it shows that the rows changed; unknown with row 9 not cached, it
    // is placed there.
    const int expected = d->bof() ? 0 : (d->eof() ? m_count - 1 : -1);
    if (expected >= 0) {
        // The first or the last record: it must be the one known there.
        const DbRowCache::CachedRow *there = m_cache.row(expected);
        if ((at >= 0 && at != expected) || (at < 0 && there)) {
            resetModel();
            return;
        }
        at = expected;
    }
    if (at >= 0) {
        const DbRowCache::CachedRow *known = m_cache.row(at);
        if (known && known->values != now.values) {
            // The record changed (a post, or re-read after another user's
            // change), and with it perhaps its place.
            resetModel();
            return;
        }
        m_cache.store(at, std::move(now));
        setCurrent(at);
    } else {
        setCurrent(-1);
    }
    // A record deleted while browsing leaves its successor current, which
    // looks like a move: the count tells them apart (unless it was taken on
    // this very record).
    const engine::Bookmark counted = std::exchange(m_countedAt, engine::Bookmark());
    // The count itself waits for synchronize(), so a quick run of moves costs one count and not
    // one per move.
    if (!counted.isValid() || counted.recordId != here.recordId || counted.position != here.position)
        m_countCheck = true;
    queueSync();
}

// The old and new row headers are refreshed to move the indicator; the old row may already have
// been removed, hence its range check. Listeners are told last, once m_current holds the new row,
// and get -1 when it is unknown.
void DbGridModel::setCurrent(int row)
{
    if (row == m_current)
        return;
    const int old = m_current;
    m_current = row;
    if (old >= 0 && old < rowCount())
        Q_EMIT headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0)
        Q_EMIT headerDataChanged(Qt::Vertical, row, row);
    Q_EMIT currentRowChanged(row);
}

void DbGridModel::emitRow(int row)
{
    if (row >= 0 && row < rowCount() && !m_shown.isEmpty())
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_shown.size()) - 1), {Qt::DisplayRole, Qt::EditRole});
}

// Moves the dataset and leaves m_current to the notice that follows. An edit in progress is ended
// first, so a failing post stops the move.
void DbGridModel::moveToRow(int row)
{
    engine::Dataset *d = dataset();
    if (!d || !d->isActive() || d != m_dataset || row < 0 || row >= rowCount() || d->controlsDisabled())
        return;
    if (row == m_current || row == m_insertRow)
        return;
    // Bookmark and lastRow are taken before the post, which can reorder or reset the rows. If row
    // 5 is chosen and the record edited at row 2 moves to row 8, the chosen one is now at row 4,
    // and its bookmark still finds it.
    engine::Bookmark target;
    if (const DbRowCache::CachedRow *r = m_cache.row(row))
        target = r->bookmark;
    const bool lastRow = row == m_count - 1;
    if (isEditing(*d)) {
        // Text still held in bound controls goes into the fields first; otherwise isModified()
        // could miss it and the edit would be cancelled.
        DbBinding::updateRecord(m_source);
        if (d->isModified())
            d->post();
        else
            d->cancel();
    }
    // The ends need no bookmark, and reaching them sets BOF or EOF, by which checkCurrent() places
    // the row.
    if (row == 0) {
        d->first();
        return;
    }
    if (lastRow) {
        d->last();
        return;
    }
    if (target.isValid() && d->gotoBookmark(target))
        return;
    // The row had not been read, or its bookmark no longer led anywhere: it is read now and tried
    // once more.
    m_cache.read(row, row);
    if (const DbRowCache::CachedRow *r = m_cache.row(row))
        d->gotoBookmark(r->bookmark);
}

// ---- the model ----

int DbGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count + (m_insertRow >= 0 ? 1 : 0);
}

int DbGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

// Rows whose values must come from the fields, because the cache does not hold what is being
// typed.
bool DbGridModel::liveRow(int row) const
{
    return row >= 0 && ((row == m_insertRow) || (row == m_current && m_state == DatasetState::Edit));
}

QVariant DbGridModel::cachedEditValue(const DbRowCache::CachedRow &row, int column) const
{
    const QVariant v = row.values.value(column);
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is offered for editing as 0.3,
    // not 0.30000000000000004.
    if (v.metaType().id() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return engine::variantText(v);
}

QVariant DbGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_shown.size())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    // Answered before the row is looked up, so asking for the alignment does not cause a read.
    if (role == Qt::TextAlignmentRole) {
        const engine::Field *f = fieldAt(column);
        const Qt::Alignment h = f && isNumeric(f->dataType()) ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    if (liveRow(row)) {
        const engine::Field *f = fieldAt(column);
        if (!f)
            return QString();
        return role == Qt::EditRole ? f->asString() : cellText(*f);
    }
    if (const DbRowCache::CachedRow *r = m_cache.row(row))
        return role == Qt::EditRole ? cachedEditValue(*r, column) : QVariant(r->texts.value(column));
    // The cell is blank for now; the dataChanged from synchronize() makes the view ask again.
    requestRow(row);
    return QVariant();
}

bool DbGridModel::editableColumn(int column) const
{
    const engine::Field *f = fieldAt(column);
    if (m_readOnly || !f || m_shown.at(column).readOnly || f->kind() != engine::FieldKind::Data || f->isReadOnly()
        || f->dataType() == engine::FieldType::AutoInc || !f->dataset().canModify())
        return false;
    // While browsing, a cell is editable only if the source may start an edit by itself, since
    // setData() will call edit().
    return isEditing(m_state) || (m_state == DatasetState::Browse && DbBinding::autoEdit(m_source));
}

Qt::ItemFlags DbGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && editableColumn(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

// The order matters: move to the row, put the dataset into edit, then write. A failure at any step
// leaves written false.
bool DbGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !editableColumn(index.column()))
        return false;
    bool written = false;
    guarded([&] {
        engine::Dataset *d = dataset();
        if (index.row() != m_current)
            moveToRow(index.row());
        // The move may have failed or the rows been renumbered; writing now would change another
        // record.
        if (index.row() != m_current || !d)
            return;
        if (!isEditing(*d))
            d->edit();
        if (engine::Field *f = fieldAt(index.column())) {
            f->setValue(value);
            written = true;
        }
    });
    return written;
}

// The indicator depends on m_current and m_state, so setCurrent() and syncState() emit
// headerDataChanged when they change either without a reset.
QVariant DbGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_shown.size() ? QVariant(m_shown.at(section).title) : QVariant();
    // The record indicator: the current record, and whether it is being
    // edited or inserted.
    if (section != m_current)
        return QString();
    switch (m_state) {
    case DatasetState::Edit: return QStringLiteral("I");
    case DatasetState::Insert: return QStringLiteral("*");
    default: return QStringLiteral("\u25B6");
    }
}
