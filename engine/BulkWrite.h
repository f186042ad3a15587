#pragma once

// A long run of writes whose pages are not read again soon (an import of
// many rows): while it lasts, the database keeps at most a few megabytes of
// its pages in memory instead of its usual cache, so that the run's memory
// stays flat however many rows it writes. The usual cache comes back when it
// ends. Nothing else changes: the writes, their transaction and what other
// users see are as without it.
namespace engine {

class Database;

class BulkWrite
{
public:
    explicit BulkWrite(Database &db);
    ~BulkWrite();
    BulkWrite(const BulkWrite &) = delete;
    BulkWrite &operator=(const BulkWrite &) = delete;

    // The pages kept while it lasts, in kilobytes.
    static constexpr int cacheKb = 8192;

private:
    Database &m_db;
    long long m_usual = 0;   // the cache setting to give back (0: nothing to give back)
};

}

#include "engine/FieldDefs.h"
#include "engine/RowValue.h"

#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace engine {

struct StoredTable;
class Connection;
class RowSet;

// Rows appended to one table without a dataset, for a long run of rows that
// all name the same fields (an import): the INSERT is made once and kept
// prepared, and each row's values are bound as they are given. A row is
// stored exactly as a dataset's append(), setValue() of each value given and
// post() store it: the field's default where no value is given, the same
// conversions (a value that does not fit raises InvalidOperation), texts cut
// to the field's size and put in upper case where the field says so, an
// empty text NULL, RequiredFieldMissing for a required field left NULL, and
// the AutoInc value taken from the table's counter in the same way (a value
// given explicitly is kept and raises the counter past it). A failed row
// stores nothing and leaves the caller's transaction usable.
//
// The table is held open (its shared table lock) while the appender lasts.
// No dataset events run: a table whose rows need them is appended through a
// dataset.
class RowAppender
{
public:
    // The named fields, in this order (empty: every field in table order). As
    // with a dataset's declared fields, a field left out gets NULL, however
    // its definition numbers or defaults it. Raises TableMissing, TableInUse,
    // or InvalidOperation for a name the table does not have.
    RowAppender(Database &db, const QString &tableName, const QStringList &fieldNames = {});
    ~RowAppender();
    RowAppender(const RowAppender &) = delete;
    RowAppender &operator=(const RowAppender &) = delete;

    int fieldCount() const { return int(m_columns.size()); }
    // The position of a field among the appender's; raises InvalidOperation
    // for a field it does not write.
    int fieldIndex(const QString &name) const;

    // Appends one row: values[i] for field i (an invalid QVariant, or a value
    // left out at the end: none given). Returns the row's AutoInc value (0
    // when it has none).
    qint64 append(const std::vector<QVariant> &values);
    // The same with the values as RowValues (nothing given: none). A plain
    // text for a text field goes to the database as the bytes given.
    qint64 append(const RowValues &values);

    // For a run of rows inside the caller's transaction: the next `count`
    // rows that draw an AutoInc value take it from one move of the counter
    // instead of one each, where the counter is part of the transaction (a
    // folder database; elsewhere, and outside a transaction, nothing
    // changes). Values not used go back when the appender ends or a value is
    // given explicitly. The reservation is the transaction's: end the
    // appender before the transaction ends.
    void reserveNumbers(qint64 count);

private:
    qint64 nextNumber(Connection &c);
    void giveBackNumbers(Connection &c);

    Database &m_db;
    std::unique_ptr<StoredTable> m_table;
    std::vector<int> m_columns;        // the table column of each field
    std::vector<const FieldDef *> m_defs;   // and its definition
    std::vector<size_t> m_numberedOrMemo;   // the fields that are AutoInc or Memo
    std::vector<QVariant> m_defaults;  // each field's default, typed
    bool m_numbered = false;           // a field is the table's AutoInc
    QString m_insert;
    std::vector<QVariant> m_params;   // the values bound that are QVariants
    RowValues m_bound;              // what is bound, field by field
    std::vector<QByteArray> m_upper;   // each field's text in upper case
    RowValues m_given;              // append() of QVariants
    qint64 m_next = 1;         // the next reserved value
    qint64 m_reservedTo = 0;   // the last reserved value (none left: below m_next)
};

// The rows of one table in the order they were stored (by row number), for
// one pass over all of them without a dataset (the staging table of an
// import): read in pages of pageRows, each its own short statement that
// seeks past the last row given, so that only a page is held at a time.
// value() is typed as a dataset's field gives it; values() hands texts and
// whole numbers on as the database holds them. Rows stored behind the
// reader while it reads are not seen; rows stored ahead of it are.
class RowReader
{
public:
    static constexpr int pageRows = 1024;

    // The named fields, in this order (empty: every field in table order).
    // Raises TableMissing, TableInUse, or InvalidOperation for a name the
    // table does not have.
    RowReader(Database &db, const QString &tableName, const QStringList &fieldNames = {});
    ~RowReader();
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    int fieldCount() const { return int(m_types.size()); }
    int fieldIndex(const QString &name) const;
    // Moves to the next row (the first one at the start); false after the last.
    bool next();
    // Field i of the current row.
    QVariant value(int i) const;
    // The current row's values, valid until next(): a text of a text field
    // as the bytes the database holds, any other value as value() gives it.
    const RowValues &values() const { return m_values; }

private:
    Database &m_db;
    qint64 m_tableId = 0;
    QStringList m_names;
    std::vector<FieldType> m_types;
    QString m_select;
    std::unique_ptr<RowSet> m_page;   // the page being read
    int m_pageRead = 0;        // its rows read
    qint64 m_last = 0;        // the row number of the last row read
    bool m_ended = false;
    RowValues m_values;
    std::vector<QVariant> m_variants;   // the values of m_values that are QVariants
};

}
