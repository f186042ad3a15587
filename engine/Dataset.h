#pragma once
#include "engine/Field.h"

#include <QHash>
#include <QStringList>
#include <memory>
#include <vector>

// The common base of tables and queries: a cursor over rows with the desktop
// engine's meaning of BOF/EOF (Next on the last row stays there and sets EOF;
// Prior on the first sets BOF; an empty set has both), fields, editing with
// pessimistic record locks, events, calculated and lookup fields, and the data
// sources that controls and detail datasets listen to.
namespace engine {

class Database;
class DataSource;
class RowCursor;
class RowSet;
struct Row;
struct StoredTable;

enum class DatasetState { Inactive, Browse, Edit, Insert };

// Whether a dataset in this state holds an edit or insert not yet posted.
inline bool isEditing(DatasetState s) { return s == DatasetState::Edit || s == DatasetState::Insert; }

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;      // texts match when they start with the value given
};

// A place in a dataset: the row number of a table row, or the position of a
// row in a query result without row numbers.
struct Bookmark {
    qint64 recordId = 0;
    qint64 position = -1;
    bool isValid() const { return recordId > 0 || position >= 0; }
};

class Dataset
{
public:
    virtual ~Dataset();
    Dataset(const Dataset &) = delete;
    Dataset &operator=(const Dataset &) = delete;

    // Where the dataset lives: a session and database by name (empty session
    // name: the default session; see Session::database for what a database
    // name reaches), or a database given directly. Raises while open.
    QString sessionName() const { return m_sessionName; }
    void setSessionName(const QString &name);
    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name);
    void setDatabase(Database *db);
    Database *database() const;    // the database while open, else the one given directly

    void open();
    void close();
    bool isActive() const { return m_state != DatasetState::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    DatasetState state() const { return m_state; }

    // Moving posts a pending edit first (or cancels it when nothing changed).
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);      // rows actually moved, signed
    bool bof() const { settle(); return m_bof; }
    bool eof() const { settle(); return m_eof; }
    bool isEmpty() const;
    qint64 recordCount();
    // For a scroll bar over a set that may be too large to count: the number
    // of rows, exact up to exactUpTo, beyond that an estimate that is never
    // below exactUpTo + 1 nor below the rows there are (a walk that meets
    // the end earlier shortens the set). Without a cheaper way: recordCount().
    virtual qint64 estimatedRecordCount(qint64 exactUpTo) { (void)exactUpTo; return recordCount(); }
    // Whether estimatedRecordCount can give an estimate (else it counts).
    virtual bool estimatesRecordCount() const { return false; }
    // Whether a place far into the set is sought by key rather than walked
    // to: moveToFraction makes current the row about `fraction` of the way
    // from the first row to the last, estimated from the leading key of the
    // order, and currentFraction is the current row's estimated fraction.
    // Each costs an index seek or two whatever the size of the set.
    virtual bool seeksByFraction() const { return false; }
    virtual void moveToFraction(double fraction) { fraction < 1.0 ? first() : last(); }
    virtual double currentFraction() { return eof() ? 1.0 : 0.0; }
    // Reads the rows again, keeping filter, range, order and (when it still
    // exists) the current row.
    void refresh();

    // First row in the current order whose fields ("A;B") equal the values (a
    // single value or a QVariantList). A miss leaves the cursor where it was.
    bool locate(const QString &fields, const QVariant &values, LocateOptions options = {});
    // The value(s) of resultFields ("A;B" gives a QVariantList) in the first row
    // whose keyFields equal keyValues, without moving the cursor; invalid when none.
    QVariant lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // A filter expression and its on/off switch (see engine/README.md).
    QString filter() const { return m_filterText; }
    void setFilter(const QString &expression);
    bool filtered() const { return m_filtered; }
    void setFiltered(bool on);

    Bookmark bookmark() const;
    // Makes the bookmarked row current; false (cursor unchanged) when it is
    // gone or outside the current range and filter.
    bool gotoBookmark(const Bookmark &b);

    // While disabled, data sources hear nothing; enabling tells them the record changed.
    void disableControls() { ++m_disableCount; }
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    int fieldCount() const { return int(m_fields.size()); }
    Field &field(int index) const;
    Field *findField(const QString &name) const;     // case-blind; nullptr when absent
    Field &fieldByName(const QString &name) const;   // raises InvalidOperation when absent

    // Declared before open; they follow the data fields.
    void addCalculatedField(const FieldDef &def);
    void addLookupField(const FieldDef &def, const LookupSpec &spec);

    // Editing. edit() and deleteRecord() lock the record (retried as the
    // session says, then EDBISAMEngineError 10258); post() and cancel() release it.
    void edit();
    void append();
    void insert();
    void post();
    void cancel();
    void deleteRecord();
    bool isModified() const { return m_modified; }
    virtual bool canModify() const = 0;

    // Events. beforePost and beforeDelete may abort by throwing.
    std::function<void(Dataset &)> afterOpen;
    std::function<void(Dataset &)> beforeClose;
    std::function<void(Dataset &)> afterScroll;
    std::function<void(Dataset &)> beforePost;
    std::function<void(Dataset &)> afterPost;
    std::function<void(Dataset &)> afterCancel;
    std::function<void(Dataset &)> beforeDelete;
    std::function<void(Dataset &)> afterDelete;
    std::function<void(Dataset &)> onNewRecord;
    std::function<void(Dataset &)> onCalcFields;   // sets the calculated fields of the current row

    // For Field and DataSource.
    QVariant bufferValue(int index) const;
    // bufferValue() without a copy: valid until the dataset moves or changes the value.
    const QVariant &bufferRef(int index) const;
    void setBufferValue(Field &field, const QVariant &typed);
    void attachSource(DataSource *source);
    void detachSource(DataSource *source);

protected:
    Dataset();

    // What a subclass supplies.
    virtual void doOpen(Database &db) = 0;   // calls setDataFields, prepares the cursor
    virtual void doClose() = 0;
    virtual RowCursor &cursor() = 0;
    virtual void applyFilter() = 0;          // filter text or switch changed while open
    virtual bool doLocate(const QStringList &fields, const QVariantList &values, LocateOptions options) = 0;
    virtual QVariant doLookup(const QStringList &keyFields, const QVariantList &keyValues,
                              const QStringList &resultFields) = 0;
    virtual bool doGotoBookmark(const Bookmark &b) = 0;
    virtual void doRefresh() = 0;            // re-reads, keeping the current row where possible
    // Whether open() may leave the first page unread until a row is wanted
    // (a table opened only to append never reads one).
    virtual bool deferFirstRead() const { return false; }
    // Field positions by the name asked for, as written, shared with every
    // dataset whose data fields are the same (nullptr: none to share).
    virtual QHash<QString, int> *sharedFieldNames() const { return nullptr; }

    // Editing support: where posted rows go. columnOfField[i] is the table
    // field written from data field i (-1: not written).
    struct WriteTarget {
        Database *db = nullptr;
        const StoredTable *table = nullptr;
        std::vector<int> columnOfField;
    };
    virtual const WriteTarget *writeTarget() const = 0;
    virtual bool rereadCurrent() = 0;        // fresh values of the current row; false when it is gone
    // The statement rereadCurrent() runs, so that edit() can send it together
    // with the record lock (false: it has no single statement), and
    // rereadCurrent() from that statement's rows.
    virtual bool rereadStatement(QString &, QVariantList &) { return false; }
    virtual bool rereadFrom(RowSet &) { return false; }
    virtual void afterWrite(qint64 recordId, const Row &written, bool inserted) = 0;   // make it current
    // The current row was deleted: make its successor current (true), else
    // its predecessor (false), else no row (false).
    virtual bool afterRemove() = 0;

    void setDataFields(const std::vector<FieldDef> &defs);
    // The pending insert came from append() (rather than insert()).
    bool appending() const { return m_appending; }
    int dataFieldCount() const { return m_dataFieldCount; }
    Database *openDatabase() const { return m_db; }
    // Loads the cursor's current row into the record buffer, calculates, tells the sources.
    void loadCurrent();
    void setPosition(bool bof, bool eof) { m_bof = bof; m_eof = eof; }
    void notifyDataChanged(Field *field);
    void notifyStateChanged();
    // Posts or cancels a pending edit before a move.
    void checkBrowseMode();
    void checkActive() const;
    QStringList splitNames(const QString &names) const;
    QVariantList splitValues(const QVariant &values, int count) const;

    // The database the dataset names, without opening anything.
    Database &resolveDatabase();

private:
    void setState(DatasetState s);
    // Reads the first page that open() left unread, when something wants the rows.
    void settle() const;
    // loadCurrent() without telling the sources.
    void loadBuffer();
    void calculateFields();
    void releaseRecordLock();
    void lockCurrentRecord();
    // lockCurrentRecord() and rereadCurrent(); raises with no lock held.
    bool lockAndRereadCurrent();
    QVariantList preparedValues(bool inserting);
    // The INSERT or UPDATE (by "recordid" = $1) naming these columns of t, in this order.
    static QString writeStatement(const StoredTable &t, const std::vector<int> &columns, bool insert);

    QString m_sessionName;
    QString m_databaseName;
    Database *m_explicitDb = nullptr;
    Database *m_db = nullptr;
    DatasetState m_state = DatasetState::Inactive;
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_appending = false;
    bool m_calculating = false;
    int m_disableCount = 0;
    bool m_firstPending = false;   // opened without reading the first page yet
    bool m_lockHeld = false;
    Database *m_lockDb = nullptr;
    qint64 m_lockSpace = 0;
    qint64 m_lockKey = 0;
    QString m_filterText;
    bool m_filtered = false;

    struct ExtraField { FieldDef def; FieldKind kind; LookupSpec lookup; };
    std::vector<ExtraField> m_extra;
    std::vector<std::unique_ptr<Field>> m_fields;
    mutable QHash<QString, Field *> m_fieldsByName;   // names as asked for before, as written
    int m_dataFieldCount = 0;
    QVariantList m_buffer;
    std::vector<bool> m_changed;   // data fields set since the edit began
    qint64 m_bufferRecordId = 0;
    std::vector<DataSource *> m_sources;
};

inline bool isEditing(const Dataset &d) { return isEditing(d.state()); }

}
