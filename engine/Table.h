#pragma once
#include "engine/CatalogStore.h"
#include "engine/Dataset.h"
#include "engine/DefinitionTexts.h"
#include "engine/KeysetSql.h"
#include "engine/RowCursor.h"

#include <QMetaObject>

// A table opened as a dataset: rows in the order of the active index (the
// primary index unless another is chosen), read in pages with keyset
// conditions so that no table is ever loaded whole. Also the table-level
// operations (create, delete, empty, rename, add an index or a field, copy)
// on the table it names.
namespace engine {

class DataSource;
class RowSet;

class Table : public Dataset, private PageSource
{
public:
    Table();
    Table(Database &db, const QString &tableName);
    ~Table() override;

    QString tableName() const { return m_tableName; }
    void setTableName(const QString &name);     // raises while open
    bool exclusive() const { return m_exclusive; }
    void setExclusive(bool on);                 // raises while open
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);                  // raises while open
    bool canModify() const override { return !m_readOnly; }

    // The active index by name ("" = the primary index), or by its fields
    // ("Date;Transaction"; fields of no index order without one, case-sensitive).
    // Changing it while open keeps the current row.
    QString indexName() const { return m_indexName; }
    void setIndexName(const QString &name);
    QString indexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString &fields);

    // The table's fields the dataset shows, in this order (declared before
    // open; empty: all of them, in the table's order). field(i) follows it; a
    // field left out is neither read nor written (new rows get NULL there).
    // Raises while open; open raises InvalidOperation for a name the table
    // does not have.
    QStringList fieldNames() const { return m_fieldNames; }
    void setFieldNames(const QStringList &names);

    // Exact match on the leading fields of the active index; a miss leaves
    // the cursor where it was.
    bool findKey(const QVariantList &values);
    // The first row at or after the key (else the last row).
    void findNearest(const QVariantList &values);
    // For a scroll bar over a set too large to count (TableSeek.cpp): the
    // number of rows, exact up to exactUpTo, beyond that an estimate (the
    // span of the table's row numbers) that is never below exactUpTo + 1;
    // the row about `fraction` of the way from the first row to the last,
    // estimated from the leading key of the active index; and the estimated
    // fraction of the current row. Each costs an index seek or two whatever
    // the size of the table.
    qint64 estimatedRecordCount(qint64 exactUpTo) override;
    bool estimatesRecordCount() const override { return true; }
    bool seeksByFraction() const override { return true; }
    void moveToFraction(double fraction) override;
    double currentFraction() override;
    // Whether a row lies before (after) the current one, within the filter
    // and range: one index seek, where bof() and eof() only tell how the
    // cursor got there (TableNeighbours.cpp). False without a current row.
    bool hasRowBefore();
    bool hasRowAfter();
    // Rows whose leading index fields lie between start and end (inclusive).
    void setRange(const QVariantList &start, const QVariantList &end);
    void cancelRange();
    // Detail of a master: a range on the active index equal to the master's
    // current values of masterFields ("A;B"), renewed whenever the master moves.
    void setMasterSource(DataSource *source, const QString &masterFields);
    DataSource *masterSource() const { return m_master; }

    // The definition createTable() uses.
    std::vector<FieldDef> &fieldDefs() { return m_def.fields; }
    std::vector<IndexDef> &indexDefs() { return m_def.indexes; }
    TableDef &definition() { return m_def; }

    // Table properties: from the catalog when the table exists, else the definition's.
    QString description();
    int userVersion();
    qint64 lastAutoIncValue();
    void setLastAutoIncValue(qint64 value);   // on an existing table: stored at once

    bool exists();
    void createTable();                        // raises when it exists
    // These take the table exclusively: TableInUse while another session has it open.
    void deleteTable();
    void emptyTable();
    void renameTable(const QString &newName);
    void addIndex(const IndexDef &index);
    void addField(const FieldDef &field);      // rows keep their values
    // Copies structure and rows to destName in dest (replacing a table of that name).
    void copyTable(Database &dest, const QString &destName);
    // A file of the table's own (a SQLite file with its definition, rows and
    // last AutoInc value; replaced when it exists), and back: loading replaces
    // this table, by this table's name, with the file's, on either back end.
    void saveToFile(const QString &fileName);
    void loadFromFile(const QString &fileName);   // the table closed

    const TableInfo *tableInfo() const { return m_open ? &m_table.info : nullptr; }

protected:
    void doOpen(Database &db) override;
    void doClose() override;
    RowCursor &cursor() override { return m_cursor; }
    void applyFilter() override;
    bool doLocate(const QStringList &fields, const QVariantList &values, LocateOptions options) override;
    QVariant doLookup(const QStringList &keyFields, const QVariantList &keyValues,
                      const QStringList &resultFields) override;
    bool doGotoBookmark(const Bookmark &b) override;
    void doRefresh() override;
    bool deferFirstRead() const override;
    const WriteTarget *writeTarget() const override { return m_open ? &m_target : nullptr; }
    bool rereadCurrent() override;
    bool rereadStatement(QString &sql, QVariantList &params) override;
    bool rereadFrom(RowSet &rows) override;
    void afterWrite(qint64 recordId, const Row &written, bool inserted) override;
    bool afterRemove() override;

private:
    // PageSource
    std::vector<Row> firstRows(int n) override;
    std::vector<Row> lastRows(int n) override;
    std::vector<Row> rowsAfter(const Row &row, int n) override;
    std::vector<Row> rowsBefore(const Row &row, int n) override;
    qint64 countRows() override;

    void checkClosed(const char *what) const;
    void buildOrder();
    void changeOrder(const QString &indexName, const QString &indexFields);
    // Leading key columns that an index-based operation may use.
    int indexKeyCount() const;
    // Caller values converted to the types of the leading key columns.
    QVariantList typedKey(const QVariantList &values) const;
    void usePlan(const OrderPlan &plan);
    QHash<QString, int> *sharedFieldNames() const override;
    QString selectList() const;
    QString makeSelectList() const;
    // WHERE text of the filter and range, with their values in params.
    QString baseCondition(SqlParams &params) const;
    std::vector<Row> fetch(const QString &extraCondition, SqlParams params, bool reverse, int limit);
    QString fetchSql(const QString &condition, bool reverse, int limit) const;
    std::vector<Row> fetchBeside(const Row &row, bool after, int n);
    // How many leading key columns the range holds to one value.
    size_t rangeFixedColumns() const;
    std::optional<Row> fetchRecord(qint64 recordId, bool withinBase);
    Row rowFrom(RowSet &rows) const;
    void positionNear(qint64 recordId);
    // The leading key values of the first and the last rows of the set.
    void applyMaster();
    void withExclusiveTable(const std::function<void(Database &, StoredTable &)> &operation);

    QString m_tableName;
    bool m_exclusive = false;
    bool m_readOnly = false;
    QString m_indexName;
    QString m_indexFieldNames;
    TableDef m_def;
    QStringList m_fieldNames;
    std::vector<int> m_columns;       // the table field each data field shows

    bool m_open = false;
    StoredTable m_table;
    WriteTarget m_target;
    KeysetCursor m_cursor{*this};
    std::vector<KeyColumn> m_key;
    int m_indexColumns = 0;           // key columns that come from the index (before recordid)
    std::vector<KeySource> m_keySource;   // where each key column's value comes from
    QString m_selectList;
    QString m_quotedName;
    QString m_orderUp;
    QString m_orderDown;
    QString m_filterSql;
    QVariantList m_filterParams;
    bool m_rangeOn = false;
    bool m_rangeEmpty = false;
    QVariantList m_rangeStart;
    QVariantList m_rangeEnd;
    DataSource *m_master = nullptr;
    QString m_masterFields;
    QMetaObject::Connection m_masterData;
    QMetaObject::Connection m_masterGone;
};

}
