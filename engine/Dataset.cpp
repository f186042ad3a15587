/*
 * Keeps one current record of an open result in a buffer and moves it between browsing, editing
 * and inserting. Navigation first settles any pending edit, then moves the cursor, reloads the
 * buffer and tells the attached data sources. Editing locks and rereads the row before the buffer
 * may change, and posting turns the buffer into one INSERT or UPDATE and then gives the lock back.
 * Subclasses supply the cursor, the write target and the reread, locate and refresh steps. Reading
 * the first page can be put off at open, so code that needs the row or its values calls settle()
 * first.
 */
#include "engine/Dataset.h"
#include "engine/CatalogStore.h"
#include "engine/Connection.h"
#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/DefinitionTexts.h"
#include "engine/EngineError.h"
#include "engine/RowCursor.h"
#include "engine/RowWrite.h"
#include "engine/Session.h"
#include "engine/Values.h"
#include "engine/WriteScope.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace engine {

Dataset::Dataset() = default;

Dataset::~Dataset()
{
    // Subclasses close in their own destructors (their cursors are gone by now).
    for (DataSource *s : m_sources)
        s->datasetDestroyed();
}

void Dataset::checkActive() const
{
    if (!isActive())
        raise(InvalidOperation, QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void Dataset::setSessionName(const QString &name)
{
    // Setting the same name again is allowed while open, so only a real change is refused. The
    // name is used by resolveDatabase() alone, and not there when a database object was given.
    if (isActive() && name != m_sessionName)
        raise(InvalidOperation, QStringLiteral("Cannot change the session of an open dataset"));
    m_sessionName = name;
}

void Dataset::setDatabaseName(const QString &name)
{
    if (isActive() && name != m_databaseName)
        raise(InvalidOperation, QStringLiteral("Cannot change the database of an open dataset"));
    m_databaseName = name;
    // The latest choice wins: a name set after setDatabase() drops the object, which
    // resolveDatabase() would otherwise prefer.
    m_explicitDb = nullptr;
}

void Dataset::setDatabase(Database *db)
{
    if (isActive() && db != m_explicitDb)
        raise(InvalidOperation, QStringLiteral("Cannot change the database of an open dataset"));
    // Passing null drops the object but keeps the last name, so the next open() looks the database
    // up by that name.
    m_explicitDb = db;
    if (db)
        m_databaseName = db->databaseName();
}

// While open this is the database actually in use. While closed it is the one given by
// setDatabase(), so a dataset that only names its database returns null here.
Database *Dataset::database() const { return m_db ? m_db : m_explicitDb; }

Database &Dataset::resolveDatabase()
{
    if (m_explicitDb)
        return *m_explicitDb;
    if (m_databaseName.trimmed().isEmpty())
        raise(InvalidOperation, QStringLiteral("The dataset names no database"));
    return Session::byName(m_sessionName).database(m_databaseName);
}

void Dataset::open()
{
    if (isActive())
        return;
    Database &db = resolveDatabase();
    // The database is connected before doOpen() runs, so the subclass can use it at once.
    db.open();
    doOpen(db);
    m_db = &db;
    // Attached before the first read, so that close() in the failure path below has something to
    // detach and undoes the whole opening.
    db.attachDataset(this);
    m_state = DatasetState::Browse;
    // With a deferred read the flags are provisional: the dataset claims to have rows until
    // loadBuffer() reads the first page and corrects m_eof. The state is already Browse here,
    // which settle() needs in order to read for a source that asks for a field.
    if (deferFirstRead()) {
        m_firstPending = true;
        m_bof = true;
        m_eof = false;
        notifyStateChanged();
        notifyDataChanged(nullptr);   // whoever reads a field reads the first page
        if (afterOpen)
            afterOpen(*this);
        return;
    }
    try {
        cursor().first();
    } catch (...) {
        // A failed first read must not leave a half-open dataset, so it is closed before the error
        // goes on to the caller.
        close();
        throw;
    }
    m_bof = true;
    m_eof = !cursor().hasRow();
    notifyStateChanged();
    loadCurrent();
    if (afterOpen)
        afterOpen(*this);
}

void Dataset::close()
{
    if (!isActive())
        return;
    // The handler runs before anything is undone: if it raises, the dataset stays open with its
    // edit and its lock as they were.
    if (beforeClose)
        beforeClose(*this);
    // The dataset is closed and detached from its database whatever fails
    // on the way (a lost line); the first failure is raised afterwards.
    std::exception_ptr failure;
    try {
        // The lock is given back while m_db is still attached and connected. An unposted edit is
        // dropped, not posted.
        if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
            releaseRecordLock();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        doClose();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (m_db)
        m_db->detachDataset(this);
    m_db = nullptr;
    m_state = DatasetState::Inactive;
    m_firstPending = false;
    m_modified = false;
    // A closed dataset stands at both ends, so loops that run until either flag is set stop at
    // once. The fields themselves stay, because setDataFields() takes their display settings from
    // them at the next opening.
    m_bof = m_eof = true;
    std::fill(m_buffer.begin(), m_buffer.end(), QVariant());
    m_bufferRecordId = 0;
    notifyStateChanged();
    notifyDataChanged(nullptr);
    if (failure)
        std::rethrow_exception(failure);
}

void Dataset::setState(DatasetState s)
{
    if (m_state == s)
        return;
    m_state = s;
    notifyStateChanged();
}

// Ends an edit before the current record changes. A modified record is posted, an untouched one
// cancelled, so an insert nobody filled in leaves no row. When post() raises, the caller's move or
// filter change does not happen and the edit goes on.
void Dataset::checkBrowseMode()
{
    checkActive();
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert) {
        if (m_modified)
            post();
        else
            cancel();
    }
}

// Performs the first read that open() put off, at the moment a value or the row is needed. It is
// const because plain getters call it; the observable record does not change, it only becomes
// loaded.
void Dataset::settle() const
{
    // While a new record is edited the buffer is that record's: the page
    // waits until the insert is posted or cancelled.
    // Sources were told at open that the record changed: this reads quietly.
    if (m_firstPending && m_state == DatasetState::Browse)
        const_cast<Dataset *>(this)->loadBuffer();
}

void Dataset::first()
{
    checkBrowseMode();
    // The cursor is placed explicitly below, so the pending read is dropped rather than done as
    // well. last() and refresh() do the same, which spares last() the first page.
    m_firstPending = false;
    cursor().first();
    m_bof = true;
    m_eof = !cursor().hasRow();
    loadCurrent();
    if (afterScroll)
        afterScroll(*this);
}

void Dataset::last()
{
    checkBrowseMode();
    m_firstPending = false;
    cursor().last();
    m_eof = true;
    m_bof = !cursor().hasRow();
    loadCurrent();
    if (afterScroll)
        afterScroll(*this);
}

void Dataset::next()
{
    checkBrowseMode();
    settle();
    // After a successful step both flags are false, even on the last row: m_eof is set only by the
    // step that finds no further row. That failed step leaves the buffer alone and does not call
    // afterScroll.
    if (cursor().hasRow() && cursor().next()) {
        m_bof = m_eof = false;
        loadCurrent();
        if (afterScroll)
            afterScroll(*this);
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    checkBrowseMode();
    settle();
    if (cursor().hasRow() && cursor().prior()) {
        m_bof = m_eof = false;
        loadCurrent();
        if (afterScroll)
            afterScroll(*this);
    } else {
        m_bof = true;
    }
}

// Moves step by step through next() and prior() and returns the signed number of rows really
// passed. On row 3 of 5, moveBy(5) reaches rows 4 and 5, then the third step sets m_eof and the
// result is 2. Controls are disabled meanwhile, so sources get one notification at the end instead
// of one per row.
int Dataset::moveBy(int distance)
{
    checkBrowseMode();
    int moved = 0;
    disableControls();
    try {
        while (distance > 0 && !m_eof) {
            next();
            if (!m_eof) {
                ++moved;
                --distance;
            }
        }
        while (distance < 0 && !m_bof) {
            prior();
            if (!m_bof) {
                --moved;
                ++distance;
            }
        }
    } catch (...) {
        // The disable count must be balanced on failure too, or the sources would stay silent from
        // then on.
        enableControls();
        throw;
    }
    enableControls();
    return moved;
}

bool Dataset::isEmpty() const
{
    // After a deferred open the cursor has no row yet, so without settling a full table would look
    // empty.
    settle();
    return !isActive() || !const_cast<Dataset *>(this)->cursor().hasRow();
}

qint64 Dataset::recordCount()
{
    checkActive();
    return cursor().count();
}

void Dataset::refresh()
{
    checkBrowseMode();
    m_firstPending = false;
    doRefresh();
    // Both flags are set only when no row is left; otherwise the dataset stands on a row and at
    // neither end.
    m_bof = m_eof = !cursor().hasRow();
    loadCurrent();
}

// Splits a semicolon list, trimming each name and skipping empty parts: "a; ;b" gives a and b. A
// list without any name raises, so callers can rely on at least one.
QStringList Dataset::splitNames(const QString &names) const
{
    QStringList list;
    for (const QString &part : names.split(u';')) {
        const QString n = part.trimmed();
        if (!n.isEmpty())
            list << n;
    }
    if (list.isEmpty())
        raise(InvalidOperation, QStringLiteral("No field names given"));
    return list;
}

// Makes one value per field name. A single value needs no list: it becomes a list of one, which
// fits exactly one field. Any other mismatch raises before a search starts.
QVariantList Dataset::splitValues(const QVariant &values, int count) const
{
    QVariantList list;
    if (values.metaType().id() == QMetaType::QVariantList)
        list = values.toList();
    else
        list << values;
    if (list.size() != count)
        raise(InvalidOperation, QStringLiteral("%1 values given for %2 fields").arg(list.size()).arg(count));
    return list;
}

bool Dataset::locate(const QString &fields, const QVariant &values, LocateOptions options)
{
    // A pending edit is settled even when nothing is found later. On a failed search m_bof, m_eof
    // and the buffer stay as they are.
    checkBrowseMode();
    const QStringList names = splitNames(fields);
    const QVariantList vals = splitValues(values, int(names.size()));
    for (const QString &n : names)
        fieldByName(n);   // raises for an unknown field
    if (!doLocate(names, vals, options))
        return false;
    m_bof = m_eof = false;
    loadCurrent();
    if (afterScroll)
        afterScroll(*this);
    return true;
}

QVariant Dataset::lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    // Only activity is checked, not browse mode: a lookup returns values without reloading the
    // buffer, so an edit in progress here is neither posted nor cancelled. calculateFields()
    // depends on this when it looks into another dataset.
    checkActive();
    const QStringList keys = splitNames(keyFields);
    const QVariantList vals = splitValues(keyValues, int(keys.size()));
    const QStringList results = splitNames(resultFields);
    for (const QString &n : keys + results)
        fieldByName(n);
    return doLookup(keys, vals, results);
}

void Dataset::setFilter(const QString &expression)
{
    if (expression == m_filterText)
        return;
    // The pending edit is settled under the old filter, before the text changes. If posting
    // raises, the old filter stays.
    if (isActive())
        checkBrowseMode();
    m_filterText = expression;
    // While filtering is off the text is only stored; setFiltered(true) applies it later.
    if (isActive() && m_filtered) {
        applyFilter();
        first();
    }
}

void Dataset::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (isActive())
        checkBrowseMode();
    m_filtered = on;
    if (isActive()) {
        applyFilter();
        first();
    }
}

Bookmark Dataset::bookmark() const
{
    settle();
    if (!isActive() || !const_cast<Dataset *>(this)->cursor().hasRow())
        return Bookmark();
    const Row &r = const_cast<Dataset *>(this)->cursor().current();
    // A row with a positive record id is remembered by that id and its position is left at -1.
    // Other rows can only be found again by their position in the result.
    return Bookmark{r.recordId, r.recordId > 0 ? -1 : r.position};
}

bool Dataset::gotoBookmark(const Bookmark &b)
{
    checkBrowseMode();
    if (!b.isValid() || !doGotoBookmark(b))
        return false;
    m_bof = m_eof = false;
    loadCurrent();
    if (afterScroll)
        afterScroll(*this);
    return true;
}

// Calls nest: after two disableControls() only the second enableControls() notifies, with null for
// the whole record. An extra call at count zero does nothing.
void Dataset::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0)
        notifyDataChanged(nullptr);
}

Field &Dataset::field(int index) const
{
    if (index < 0 || index >= int(m_fields.size()))
        raise(InvalidOperation, QStringLiteral("Field index %1 out of range").arg(index));
    return *m_fields[size_t(index)];
}

// Looks in three places, from cheap to dear: this dataset's names as written, the shared map from
// name to index, and a case-blind scan. A hit is remembered under the spelling asked for, so the
// next request with it needs no scan. Unknown names are not remembered.
Field *Dataset::findField(const QString &name) const
{
    // A program asks for the same few names again and again, written alike.
    if (Field *known = m_fieldsByName.value(name))
        return known;
    QHash<QString, int> *shared = sharedFieldNames();
    if (shared) {
        // An index is taken from the shared map only if it lies within this dataset's data fields.
        // Calculated and lookup fields are declared per dataset, so they are never put there.
        const auto it = shared->constFind(name);
        if (it != shared->cend() && *it < m_dataFieldCount) {
            Field *f = m_fields[size_t(*it)].get();
            m_fieldsByName.insert(name, f);
            return f;
        }
    }
    const QString n = name.trimmed();
    for (const auto &f : m_fields) {
        // Case-blind equality folds letter by letter: the lengths agree first.
        const QString &candidate = f->definition().name;
        if (candidate.size() == n.size() && candidate.compare(n, Qt::CaseInsensitive) == 0) {
            m_fieldsByName.insert(name, f.get());
            if (shared && f->index() < m_dataFieldCount)
                shared->insert(name, f->index());
            return f.get();
        }
    }
    return nullptr;
}

Field &Dataset::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        raise(InvalidOperation, QStringLiteral("Field '%1' not found").arg(name));
    return *f;
}

void Dataset::addCalculatedField(const FieldDef &def)
{
    if (isActive())
        raise(InvalidOperation, QStringLiteral("Fields are declared while the dataset is closed"));
    m_extra.push_back({def, FieldKind::Calculated, LookupSpec()});
}

void Dataset::addLookupField(const FieldDef &def, const LookupSpec &spec)
{
    if (isActive())
        raise(InvalidOperation, QStringLiteral("Fields are declared while the dataset is closed"));
    // Checked here so that a lookup field without a dataset fails where it is declared, not at the
    // first record.
    if (!spec.dataset)
        raise(InvalidOperation, QStringLiteral("The lookup field %1 names no dataset").arg(def.name));
    m_extra.push_back({def, FieldKind::Lookup, spec});
}

void Dataset::setDataFields(const std::vector<FieldDef> &defs)
{
    // Display settings and text hooks of a field carry over to the field of
    // the same name when the dataset is opened again.
    std::vector<std::unique_ptr<Field>> old;
    old.swap(m_fields);
    // The cached pointers lead to the old fields, which are destroyed when this method returns.
    m_fieldsByName.clear();
    auto carry = [&old](Field &f) {
        for (const auto &o : old) {
            if (o && o->fieldName().compare(f.fieldName(), Qt::CaseInsensitive) == 0) {
                // A label equal to the old field name counts as not set, so the new field keeps
                // its own.
                if (o->displayLabel() != o->fieldName())
                    f.setDisplayLabel(o->displayLabel());
                f.setVisible(o->isVisible());
                f.setReadOnly(o->isReadOnly());
                f.onGetText = o->onGetText;
                return;
            }
        }
    };
    int index = 0;
    for (const FieldDef &d : defs) {
        m_fields.push_back(std::make_unique<Field>(*this, index++, d, FieldKind::Data));
        carry(*m_fields.back());
    }
    // Data fields come first and the declared extra ones after them. An index below
    // m_dataFieldCount therefore means a data field throughout the class, and m_changed has
    // entries for those alone.
    m_dataFieldCount = int(defs.size());
    for (const ExtraField &e : m_extra) {
        m_fields.push_back(std::make_unique<Field>(*this, index++, e.def, e.kind));
        m_fields.back()->setLookup(e.lookup);
        carry(*m_fields.back());
    }
    m_buffer = QVariantList();
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_buffer << QVariant();
    m_changed.assign(size_t(m_dataFieldCount), false);
}

QVariant Dataset::bufferValue(int index) const { return bufferRef(index); }

const QVariant &Dataset::bufferRef(int index) const
{
    static const QVariant none;
    settle();
    // An index outside the buffer gives the shared empty value instead of raising. The reference
    // into the buffer holds only until the buffer is next written or rebuilt.
    return index >= 0 && index < m_buffer.size() ? m_buffer.at(index) : none;
}

void Dataset::setBufferValue(Field &field, const QVariant &typed)
{
    checkActive();
    // Only data fields need edit mode, a writable column and a change mark. Calculated and lookup
    // fields go straight to the buffer, so onCalcFields can set them while browsing without making
    // the record modified.
    if (field.kind() == FieldKind::Data) {
        if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
            raise(InvalidOperation, QStringLiteral("Dataset not in edit or insert mode"));
        const WriteTarget *target = writeTarget();
        if (field.isReadOnly() || !target || size_t(field.index()) >= target->columnOfField.size()
            || target->columnOfField[size_t(field.index())] < 0)
            raise(ReadOnlyTable, QStringLiteral("Field '%1' cannot be modified").arg(field.fieldName()));
        m_changed[size_t(field.index())] = true;
        m_modified = true;
    }
    m_buffer[field.index()] = typed;
    // Values set during calculation are not announced one by one; loadCurrent() announces the
    // whole record afterwards.
    if (!m_calculating)
        notifyDataChanged(&field);
}

void Dataset::calculateFields()
{
    const bool haveCalculated = std::any_of(m_fields.begin(), m_fields.end(), [](const auto &f) { return f->isCalculated(); });
    if (!haveCalculated)
        return;
    // Lookup fields are filled first, in the order declared, so onCalcFields can already read
    // them. The flag must be cleared on failure as well, or later changes would go unannounced.
    m_calculating = true;
    try {
        for (const auto &f : m_fields) {
            if (f->kind() != FieldKind::Lookup)
                continue;
            const LookupSpec &spec = f->lookup();
            QVariant v;
            if (spec.dataset && spec.dataset->isActive()) {
                QVariantList keys;
                bool anyNull = false;
                for (const QString &k : splitNames(spec.keyFields)) {
                    keys << fieldByName(k).value();
                    anyNull = anyNull || !keys.back().isValid();
                }
                // One empty key leaves the field without a value and spares the search. A lookup
                // dataset that is closed gives the same result, not an error.
                if (!anyNull) {
                    v = spec.dataset->lookup(spec.lookupKeyFields,
                                             keys.size() == 1 ? keys.first() : QVariant(keys), spec.resultField);
                    if (v.isValid())
                        v = toFieldValue(v, f->dataType());
                }
            }
            // Written even when nothing was found, so the value of the previous record cannot
            // remain.
            m_buffer[f->index()] = v;
        }
        if (onCalcFields)
            onCalcFields(*this);
    } catch (...) {
        m_calculating = false;
        throw;
    }
    m_calculating = false;
}

void Dataset::loadCurrent()
{
    loadBuffer();
    notifyDataChanged(nullptr);
}

void Dataset::loadBuffer()
{
    // The flag is cleared before any value is read: calculateFields() below may reach bufferRef(),
    // which calls settle(), and a flag still set would start this read again.
    if (m_firstPending) {
        // Nothing has placed the cursor since open(): the first row is current.
        m_firstPending = false;
        // locate() or gotoBookmark() may have placed the cursor already; then its row is kept and
        // not replaced by the first one.
        if (!cursor().hasRow()) {
            cursor().first();
            m_bof = true;
            m_eof = !cursor().hasRow();
        }
    }
    const Row *r = isActive() && cursor().hasRow() ? &cursor().current() : nullptr;
    // Each value is set once: the row's, else none.
    const qsizetype given = r ? std::min<qsizetype>(m_dataFieldCount, r->values.size()) : 0;
    const QVariant *values = r ? r->values.constData() : nullptr;
    QVariant *buffer = m_buffer.data();
    for (qsizetype i = 0; i < m_buffer.size(); ++i) {
        if (i < given)
            buffer[i] = values[i];
        else if (buffer[i].isValid())
            buffer[i] = QVariant();
    }
    m_bufferRecordId = r ? r->recordId : 0;
    if (r)
        calculateFields();
    std::fill(m_changed.begin(), m_changed.end(), false);
}

void Dataset::lockCurrentRecord()
{
    const WriteTarget *target = writeTarget();
    const Row &r = cursor().current();
    // Without a positive record id the row cannot be addressed in a table, so it can be neither
    // locked nor written.
    if (!target || r.recordId <= 0)
        raise(ReadOnlyTable, QStringLiteral("This result cannot be modified"));
    target->db->acquireLock(target->table->id, r.recordId, true, RecordLocked,
                            QStringLiteral("Record locked by another user"));
    // The hold is noted only after acquireLock() has returned, so a refused lock is never released
    // later. Database, space and key are kept because the cursor may stand elsewhere by the time
    // of the release.
    m_lockHeld = true;
    m_lockDb = target->db;
    m_lockSpace = target->table->id;
    m_lockKey = r.recordId;
}

// Locks first and reads second, so the values edited are those nobody else can change any more
// under this lock. Returns false when the reread finds no row, and the lock is then still held for
// the caller to release. If the reread raises, the lock is released here.
bool Dataset::lockAndRereadCurrent()
{
    const WriteTarget *target = writeTarget();
    QString sql;
    QVariantList params;
    // When the subclass has no statement for the reread, lock and read go as two steps. Otherwise
    // both go through acquireLockSelecting(), which can save a round trip.
    if (!target || cursor().current().recordId <= 0 || !rereadStatement(sql, params)) {
        lockCurrentRecord();
        try {
            return rereadCurrent();
        } catch (...) {
            releaseRecordLock();
            throw;
        }
    }
    const qint64 recordId = cursor().current().recordId;
    auto rows = target->db->acquireLockSelecting(target->table->id, recordId, true, RecordLocked,
                                                 QStringLiteral("Record locked by another user"), sql, params);
    m_lockHeld = true;
    m_lockDb = target->db;
    m_lockSpace = target->table->id;
    m_lockKey = recordId;
    try {
        return rereadFrom(*rows);
    } catch (...) {
        releaseRecordLock();
        throw;
    }
}

void Dataset::releaseRecordLock()
{
    if (!m_lockHeld)
        return;
    // Cleared first, so a release that raises is not tried a second time, for instance by close()
    // after a lost line.
    m_lockHeld = false;
    // Inside a transaction the lock stays until its end, so others cannot edit the row while this
    // change may still be rolled back.
    if (m_lockDb && m_lockDb->isConnected())
        m_lockDb->releaseLockAtTransactionEnd(m_lockSpace, m_lockKey, true);
    m_lockDb = nullptr;
}

void Dataset::edit()
{
    checkActive();
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return;
    settle();
    // Editing with no row to edit starts a new record instead.
    if (!cursor().hasRow()) {
        insert();
        return;
    }
    if (!canModify())
        raise(ReadOnlyTable, QStringLiteral("This dataset cannot be modified"));
    // False means the row was gone once the lock was held. The lock is given back, and the dataset
    // stays in browse mode.
    if (!lockAndRereadCurrent()) {
        releaseRecordLock();
        raise(RecordChanged, QStringLiteral("The record has been deleted by another user"));
    }
    loadCurrent();
    m_modified = false;
    setState(DatasetState::Edit);
}

void Dataset::append()
{
    insert();
    // Set after the call, because insert() clears it.
    m_appending = true;
}

void Dataset::insert()
{
    // No record lock is taken for a new record: it has no row number yet, so there is nothing
    // others could lock.
    checkBrowseMode();
    m_appending = false;
    if (!canModify())
        raise(ReadOnlyTable, QStringLiteral("This dataset cannot be modified"));
    // Each value is set once: the field's default, else none.
    for (qsizetype i = 0; i < m_buffer.size(); ++i) {
        const FieldDef *def = i < m_dataFieldCount ? &m_fields[size_t(i)]->definition() : nullptr;
        if (def && def->defaultValue.isValid())
            m_buffer[i] = toFieldValue(def->defaultValue, def->type);
        else if (m_buffer.at(i).isValid())
            m_buffer[i] = QVariant();
    }
    m_bufferRecordId = 0;
    for (int i = 0; i < m_dataFieldCount; ++i)
        m_changed[size_t(i)] = m_buffer.at(i).isValid();
    m_modified = false;
    setState(DatasetState::Insert);
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            // A refused new record leaves the dataset browsing where it was.
            setState(DatasetState::Browse);
            loadCurrent();
            throw;
        }
    }
    // What the new-record handler filled in is the record's starting point,
    // not a change: a new record left untouched is not kept.
    m_modified = false;
    notifyDataChanged(nullptr);
}

// Builds the values to write, one per data field, without touching the buffer, so a refused post
// leaves what the user entered. The write target must exist, which post() checks first. Fields
// with no column in the table pass through unchanged.
QVariantList Dataset::preparedValues(bool inserting)
{
    const WriteTarget *target = writeTarget();
    QVariantList values;
    values.reserve(m_dataFieldCount);
    for (int i = 0; i < m_dataFieldCount; ++i) {
        QVariant v = m_buffer.at(i);
        const int column = target->columnOfField[size_t(i)];
        if (column < 0) {
            values << v;
            continue;
        }
        const FieldDef &def = target->table->info.fields[size_t(column)];
        v = writtenValue(def, std::move(v));
        // Checked after writtenValue(), so an empty text in a required field counts as missing. An
        // empty AutoInc is accepted on insert because post() draws its number later.
        if (!v.isValid() && def.required && !(inserting && def.type == FieldType::AutoInc))
            raise(RequiredFieldMissing, QStringLiteral("Field '%1' must have a value").arg(m_fields[size_t(i)]->fieldName()));
        values << v;
    }
    return values;
}

// Writes the edited record. Whatever raises before the lock is released leaves the state, the
// buffer and the lock as they are, so the user can correct the record and post again.
void Dataset::post()
{
    checkActive();
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        return;
    if (beforePost)
        beforePost(*this);
    // Fetched after beforePost, as are the values, so that changes made by the handler are written
    // too.
    const WriteTarget *target = writeTarget();
    if (!target)
        raise(ReadOnlyTable, QStringLiteral("This dataset cannot be modified"));
    const bool inserting = m_state == DatasetState::Insert;
    QVariantList values = preparedValues(inserting);
    const StoredTable &t = *target->table;
    Connection &c = target->db->connection();
    qint64 recordId = m_bufferRecordId;

    // An AutoInc value drawn from a counter that lives in the transaction
    // (the catalog row) needs a scope around the counter and the insert.
    bool numbering = false;
    if (inserting && catalog::autoIncIsTransactional(c)) {
        for (int i = 0; i < m_dataFieldCount && !numbering; ++i) {
            const int column = target->columnOfField[size_t(i)];
            numbering = column >= 0 && t.info.fields[size_t(column)].type == FieldType::AutoInc;
        }
    }
    // Several statements need a scope of their own; a single one is atomic
    // through the connection (which may send its savepoint along with it).
    std::optional<WriteScope> scope;
    if (numbering)
        scope.emplace(c, WriteScope::SingleWrite);
    if (inserting) {
        qint64 autoValue = 0;
        QVariantList params;
        params.reserve(m_dataFieldCount);
        std::vector<int> named;   // the columns the statement names, in order
        named.reserve(size_t(m_dataFieldCount));
        for (int i = 0; i < m_dataFieldCount; ++i) {
            const int column = target->columnOfField[size_t(i)];
            if (column < 0)
                continue;
            const FieldDef &def = t.info.fields[size_t(column)];
            if (def.type == FieldType::AutoInc) {
                // An empty AutoInc field gets the next number from the counter. A number supplied
                // by the program is kept and reported to raiseAutoInc() instead.
                if (!values.at(i).isValid()) {
                    if (autoValue == 0)
                        autoValue = catalog::nextAutoInc(c, t.id);
                    values[i] = int(autoValue);
                } else {
                    catalog::raiseAutoInc(c, t.id, values.at(i).toLongLong());
                }
            }
            // Columns without a value are left out of the INSERT. params and named grow together,
            // so the n-th value belongs to the n-th column named.
            if (!values.at(i).isValid())
                continue;
            params << (def.type == FieldType::Memo ? storedMemo(values.at(i), c.kind()) : values.at(i));
            named.push_back(column);
        }
        const QString insert = writeStatement(t, named, true);
        if (c.kind() == BackendKind::Sqlite) {
            // SQLite's RETURNING builds a temporary table per statement; its
            // last row id is at hand without one.
            if (scope)
                c.exec(insert, params);
            else
                c.execSingle(insert, params);
            recordId = c.lastInsertId(t.info.physicalName, QStringLiteral("recordid"));
        } else {
            const QString returning = insert + QStringLiteral(" RETURNING \"recordid\"");
            auto rows = scope ? c.select(returning, params) : c.selectSingle(returning, params);
            if (!rows->next())
                raise(InvalidOperation, QStringLiteral("The new record got no row number"));
            recordId = rows->value(0).toLongLong();
            while (rows->next()) {
            }
        }
    } else {
        std::vector<int> named;   // the columns set, in order
        // The row number comes first because writeStatement() uses $1 for it in an update and
        // numbers the set columns from $2.
        QVariantList params{recordId};
        for (int i = 0; i < m_dataFieldCount; ++i) {
            const int column = target->columnOfField[size_t(i)];
            if (column < 0 || !m_changed[size_t(i)])
                continue;
            const FieldDef &def = t.info.fields[size_t(column)];
            params << (def.type == FieldType::Memo ? storedMemo(values.at(i), c.kind()) : values.at(i));
            named.push_back(column);
        }
        // An edit that changed no writable column sends no statement at all.
        if (!named.empty()) {
            const qint64 n = c.execSingle(writeStatement(t, named, false), params);
            // No row matched the record number, so the record vanished in spite of the edit.
            if (n == 0)
                raise(RecordChanged, QStringLiteral("The record has been deleted by another user"));
        }
    }
    if (scope)
        scope->commit();

    releaseRecordLock();
    m_modified = false;
    // Assigned directly instead of through setState(): the sources hear of it only after
    // afterWrite() has brought the cursor in line with the new row.
    m_state = DatasetState::Browse;
    Row written;
    written.recordId = recordId;
    // These are the values as stored, with upper case, cuts and drawn numbers applied, not the
    // ones typed into the buffer.
    written.values = values;
    afterWrite(recordId, written, inserting);
    m_bof = m_eof = !cursor().hasRow();
    notifyStateChanged();
    loadCurrent();
    if (afterPost)
        afterPost(*this);
}

QString Dataset::writeStatement(const StoredTable &t, const std::vector<int> &columns, bool insert)
{
    return engine::writeStatement(t, columns, insert);
}

// Brings a value into the form the field stores; an empty text becomes no value. In an upper-case
// field of size 3, "Maß" becomes "MASS" and is then cut to "MAS".
QVariant writtenValue(const FieldDef &def, QVariant v)
{
    if (def.type == FieldType::Memo && v.metaType().id() == QMetaType::QByteArray) {
        if (v.toByteArray().isEmpty())
            v = QVariant();   // bytes that are not text are kept as they are
    } else if (isTextType(def.type) && v.isValid()) {
        // A text as the field keeps it goes on as it is; one put in upper
        // case or cut to the field's size is made anew. The cut comes last:
        // a letter may take two in upper case ("ß" is "SS").
        const bool isString = v.metaType().id() == QMetaType::QString;
        QString text = isString ? *static_cast<const QString *>(v.constData()) : v.toString();
        bool changed = !isString;
        if (def.upperCase) {
            QString upper = text.toUpper();
            changed = changed || upper != text;
            text = std::move(upper);
        }
        if (def.type == FieldType::String && def.size > 0 && text.size() > def.size) {
            text.truncate(def.size);
            changed = true;
        }
        if (text.isEmpty())
            v = QVariant();
        else if (changed)
            v = QVariant(text);
    }
    return v;
}

QString writeStatement(const StoredTable &t, const std::vector<int> &columns, bool insert)
{
    // Rows of a table mostly name the same columns: each text is made once
    // per definition (columns named in table order, as datasets name them).
    quint64 mask = 0;
    bool keep = t.texts != nullptr;
    int last = -1;
    for (int column : columns) {
        // The mask tells which columns are named but not their order, so a text is kept only for
        // strictly ascending columns below maskedColumns. Columns 0 and 2 give the mask 1 + 4 = 5.
        // Other lists are built anew each time.
        keep = keep && column < maskedColumns && column > last;
        last = column;
        if (keep)
            mask |= quint64(1) << column;
    }
    QHash<quint64, QString> *known = keep ? (insert ? &t.texts->inserts : &t.texts->updates) : nullptr;
    if (known) {
        const auto it = known->constFind(mask);
        if (it != known->cend())
            return *it;
    }
    const QString table = quoteIdentifier(t.info.physicalName);
    QStringList names;
    QStringList marks;
    // An update's first value is the row number ($1).
    const int first = insert ? 1 : 2;
    for (int column : columns) {
        names << sqlName(t.info.fields[size_t(column)].name);
        // For two columns an insert gets $1 and $2, an update $2 and $3.
        marks << QStringLiteral("$%1").arg(first + marks.size());
    }
    QString sql;
    if (insert) {
        // A new record without any value still needs a row, and an empty column list is not valid
        // SQL for it.
        sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    } else {
        QStringList sets;
        for (qsizetype i = 0; i < names.size(); ++i)
            sets << names.at(i) + QStringLiteral(" = ") + marks.at(i);
        // The arguments go into one arg() call, which replaces all marks in a single pass: a
        // percent sign in a column name is not taken for a mark. An update needs at least one
        // column, which post() sees to.
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE \"recordid\" = $1").arg(table, sets.join(QStringLiteral(", ")));
    }
    if (known)
        known->insert(mask, sql);
    return sql;
}

void Dataset::cancel()
{
    checkActive();
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        return;
    releaseRecordLock();
    m_modified = false;
    setState(DatasetState::Browse);
    // Reloading from the cursor puts back the row that was current before the edit or insert.
    loadCurrent();
    if (afterCancel)
        afterCancel(*this);
}

void Dataset::deleteRecord()
{
    checkActive();
    // A new record is not in the table yet, so deleting it means dropping the insert.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    settle();
    if (!cursor().hasRow())
        raise(InvalidOperation, QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!canModify())
        raise(ReadOnlyTable, QStringLiteral("This dataset cannot be modified"));
    if (beforeDelete)
        beforeDelete(*this);
    // A record being edited is locked already; a second hold would outlast the single release
    // below.
    if (!m_lockHeld)
        lockCurrentRecord();
    try {
        const WriteTarget *target = writeTarget();
        Connection &c = target->db->connection();
        c.execSingle(QStringLiteral("DELETE FROM %1 WHERE \"recordid\" = $1").arg(quoteIdentifier(target->table->info.physicalName)),
                     {cursor().current().recordId});
    } catch (...) {
        // After a failed delete the lock goes only if it was taken here. An edit in progress
        // continues and keeps its own.
        if (m_state != DatasetState::Edit)
            releaseRecordLock();
        throw;
    }
    releaseRecordLock();
    m_modified = false;
    const bool wasEditing = m_state == DatasetState::Edit;
    m_state = DatasetState::Browse;
    // The result decides m_eof: false sets it. m_bof is set only when no row remains at all.
    const bool forward = afterRemove();
    m_eof = !forward;
    m_bof = !cursor().hasRow();
    if (wasEditing)
        notifyStateChanged();
    loadCurrent();
    if (afterDelete)
        afterDelete(*this);
}

void Dataset::attachSource(DataSource *source)
{
    // A source attached twice is kept once, so it is notified once per change.
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
}

void Dataset::detachSource(DataSource *source)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

void Dataset::notifyDataChanged(Field *field)
{
    if (m_disableCount > 0 || m_sources.empty())
        return;
    // Works on a copy, since a source's handler may attach or detach sources and so invalidate the
    // list. The check before each call skips those detached meanwhile, which may no longer exist.
    const std::vector<DataSource *> sources = m_sources;
    for (DataSource *s : sources)
        if (std::find(m_sources.begin(), m_sources.end(), s) != m_sources.end())
            s->notifyDataChanged(field);
}

void Dataset::notifyStateChanged()
{
    if (m_disableCount > 0 || m_sources.empty())
        return;
    const std::vector<DataSource *> sources = m_sources;
    for (DataSource *s : sources)
        if (std::find(m_sources.begin(), m_sources.end(), s) != m_sources.end())
            s->notifyStateChanged();
}

}
