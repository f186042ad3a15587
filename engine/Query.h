#pragma once
#include "engine/CatalogStore.h"
#include "engine/Dataset.h"
#include "engine/KeysetSql.h"
#include "engine/Params.h"
#include "engine/ResultCursor.h"
#include "engine/RowCursor.h"

#include <QMetaObject>

// A query: SQL in the program's portable dialect held as numbered lines,
// named parameters (:Name), results read as far as the caller moves, live
// results that post back to their one base table, statements with the number
// of rows they changed, and SELECT ... INTO "memory\name" copying a result
// into the memory database.
//
// A live result (one table without grouping, DISTINCT or running sums) is
// read by key, as a table is: in pages in its order (which ends in the row number,
// so it is total), the first or last page by the statement run forwards or
// backwards, searches by a condition in the statement, and only the rows
// around the current one held. Other results are read as far as the caller
// moves and kept (ResultCursor).
namespace engine {

class Connection;
class DataSource;
class RowSet;
struct TranslatedSql;

class Query : public Dataset, private PageSource
{
public:
    Query();
    explicit Query(Database &db);
    ~Query() override;

    // The SQL lines. Every change closes the query.
    QStringList sql() const { return m_lines; }
    void setSql(const QStringList &lines);
    int lineCount() const { return int(m_lines.size()); }
    QString line(int index) const { return m_lines.value(index); }
    void addLine(const QString &text);
    void insertLine(int index, const QString &text);   // index == lineCount() appends
    void deleteLine(int index);
    void replaceLine(int index, const QString &text);
    void clearSql();

    Params &params() { return m_params; }
    // Values of parameters named like a field of the source's dataset come
    // from its current row; the query runs again whenever that row changes.
    void setParamsSource(DataSource *source);
    DataSource *paramsSource() const { return m_paramsSource; }

    // Live results can be edited when the SELECT reads one table without
    // grouping or aggregates; else the result is read-only.
    bool requestLive() const { return m_requestLive; }
    void setRequestLive(bool on);
    bool canModify() const override { return m_live; }

    // Runs a statement (INSERT, UPDATE, DELETE, SELECT ... INTO).
    void execSQL();

    // Moves to the first row, in the result's order, whose field is at or
    // after the value (in a result ordered by that field: the first row from
    // that value on). A result read by key is searched with one statement.
    // False when no row is; the cursor then stands at the end.
    bool locateAtOrAfter(const QString &field, const QVariant &value);
    qint64 rowsAffected() const { return m_rowsAffected; }
    // A result read by key is counted up to exactUpTo + 1 rows, beyond that
    // estimated by the span of its table's row numbers (an upper bound), and
    // places in it are sought by key as in a table; other results are counted.
    qint64 estimatedRecordCount(qint64 exactUpTo) override;
    bool estimatesRecordCount() const override { return !m_spanTable.isEmpty(); }
    bool seeksByFraction() const override { return m_keyed; }
    void moveToFraction(double fraction) override;
    double currentFraction() override;

protected:
    void doOpen(Database &db) override;
    void doClose() override;
    RowCursor &cursor() override;
    void applyFilter() override;
    bool doLocate(const QStringList &fields, const QVariantList &values, LocateOptions options) override;
    QVariant doLookup(const QStringList &keyFields, const QVariantList &keyValues,
                      const QStringList &resultFields) override;
    bool doGotoBookmark(const Bookmark &b) override;
    void doRefresh() override;
    const WriteTarget *writeTarget() const override { return m_live ? &m_target : nullptr; }
    bool rereadCurrent() override;
    void afterWrite(qint64 recordId, const Row &written, bool inserted) override;
    bool afterRemove() override;

private:
    void sqlChanged();
    TranslatedSql translate(Database &db, bool wantRecordIds);
    QVariantList boundValues(const TranslatedSql &tr) const;
    Connection &connectionFor(Database &db, const TranslatedSql &tr);
    Database &databaseFor(Database &db, const TranslatedSql &tr);
    // Runs the SELECT; openingFields builds the fields from its columns.
    void run(Database &db, bool openingFields);
    Row readRow(RowSet &rows) const;
    void readRow(RowSet &rows, Row &into) const;
    std::vector<FieldDef> resultFields(Database &db, const TranslatedSql &tr) const;
    // Copies the rows into a new table of the memory database (replacing one
    // of that name), as they are read; the number copied. `kept`: the rows too.
    qint64 copyIntoMemory(Database &db, const TranslatedSql &tr, RowSet &rows, const std::vector<FieldDef> &defs,
                          std::vector<Row> *kept);
    void numberAutoIncs(Connection &c, const StoredTable &t);
    // The first result row matching, read on as far as needed; -1 when none.
    int matchingRow(const QStringList &fields, const QVariantList &values, LocateOptions options);

    // Reading by key.
    std::vector<Row> firstRows(int n) override;
    std::vector<Row> lastRows(int n) override;
    std::vector<Row> rowsAfter(const Row &row, int n) override;
    std::vector<Row> rowsBefore(const Row &row, int n) override;
    qint64 countRows() override;
    std::vector<Row> fetch(const QString &condition, SqlParams params, bool reverse, int limit, bool allRows = false);
    std::vector<Row> fetchBeside(const Row &row, bool after, int n);
    Row keyedRow(RowSet &rows) const;
    // The result's rows that match locate()'s fields and values.
    QString matchConditions(const QStringList &fields, const QVariantList &values, LocateOptions options, SqlParams &p);
    std::optional<Row> fetchRecord(qint64 recordId, bool allRows = false);

    QStringList m_lines;
    Params m_params;
    bool m_requestLive = false;
    qint64 m_rowsAffected = 0;
    DataSource *m_paramsSource = nullptr;
    QMetaObject::Connection m_sourceData;
    QMetaObject::Connection m_sourceGone;

    // While open.
    ResultCursor m_cursor;
    KeysetCursor m_keyset{*this};
    bool m_keyed = false;
    Connection *m_connection = nullptr;
    QString m_keyedFrom;          // "(SELECT ...) AS ..." : the result with its keys as columns
    QString m_allRowsFrom;        // the same without the WHERE
    QString m_keyedCondition;     // the filter over the result's columns, or "1=1"
    QVariantList m_keyedParams;   // the statement's and the filter's values
    std::vector<KeyColumn> m_key;
    QString m_orderUp;
    QString m_orderDown;
    bool m_live = false;
    StoredTable m_base;
    WriteTarget m_target;
    std::vector<int> m_labelColumn;   // data field -> result column
    int m_recordIdColumn = -1;
    std::vector<FieldDef> m_defs;
    QString m_spanTable;              // the one table the result reads, by its physical name; else empty
    QString m_rowsSql;                // a result not read by key: "SELECT 1 FROM ..." over its rows, unordered
    QVariantList m_rowsParams;
};

}
