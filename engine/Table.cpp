/*
 * Shows the rows of one table, all or those of a filter and range, in the order of an index.
 * Opening locks the table, works out the shown columns and the key, and prepares the filter and
 * master range; afterwards the page, count and search statements start from baseCondition() and
 * most go through fetch(). Each row carries its key values, ending in or containing the row
 * number, so that the rows beside it are found by key and not by position. m_columns, m_key,
 * m_keySource and m_selectList describe the same columns and must be made together, which
 * buildOrder() does.
 */
#include "engine/Table.h"
#include "engine/Logging.h"
#include "engine/Connection.h"
#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/Dialect.h"
#include "engine/EngineError.h"
#include "engine/SqlTranslate.h"
#include "engine/TableSchema.h"
#include "engine/Values.h"

#include <algorithm>

namespace engine {

namespace {
constexpr qint64 tableLockKey = 0;   // record locks use row numbers, which start at 1

bool isNullValue(const QVariant &v) { return !v.isValid() || v.isNull(); }
}

Table::Table() = default;

Table::Table(Database &db, const QString &tableName) : m_tableName(tableName) { setDatabase(&db); }

Table::~Table()
{
    try {
        close();
    } catch (...) {
        logCaughtFailure(lcEngine(), "Closing a table that goes");
    }
    // The connected lambdas hold this table's address and the source may outlive the table, so
    // both connections have to end here.
    QObject::disconnect(m_masterData);
    QObject::disconnect(m_masterGone);
}

void Table::checkClosed(const char *what) const
{
    // The setters call this only when the value differs, so setting the present value again on an
    // open table is accepted.
    if (isActive())
        raise(InvalidOperation, QStringLiteral("Cannot %1 while the table is open").arg(QLatin1String(what)));
}

void Table::setTableName(const QString &name)
{
    if (name != m_tableName)
        checkClosed("change the table name");
    m_tableName = name;
}

void Table::setExclusive(bool on)
{
    if (on != m_exclusive)
        checkClosed("change exclusive access");
    m_exclusive = on;
}

void Table::setFieldNames(const QStringList &names)
{
    if (names != m_fieldNames)
        checkClosed("change the fields it shows");
    m_fieldNames = names;
}

void Table::setReadOnly(bool on)
{
    if (on != m_readOnly)
        checkClosed("change read-only access");
    m_readOnly = on;
}

// ---- opening and order ----

void Table::doOpen(Database &db)
{
    if (m_tableName.trimmed().isEmpty())
        raise(InvalidOperation, QStringLiteral("The table has no name"));
    // Taken before the try block: when the lock is refused there is nothing to release, and
    // whatever fails after it gives the lock back in the catch.
    m_table = db.lockTable(m_tableName, m_exclusive);
    try {
        // Set before the master range is made, since setRange() checks the number of values
        // against the index only when m_open is true.
        m_open = true;
        m_target.db = &db;
        m_target.table = &m_table;
        std::vector<FieldDef> shown;
        m_columns.clear();
        if (m_fieldNames.isEmpty()) {
            shown = m_table.info.fields;
            for (size_t i = 0; i < shown.size(); ++i)
                m_columns.push_back(int(i));
        } else {
            for (const QString &n : m_fieldNames) {
                const FieldDef *def = m_table.info.field(n);
                if (!def)
                    raise(InvalidOperation, QStringLiteral("Field '%1' not found in table %2").arg(n, m_table.info.logicalName));
                // field() gives a pointer into info.fields, so the difference is the field's
                // position in the table. With table fields ID, Name, Folder and shown names
                // Folder, ID, m_columns becomes 2, 0.
                m_columns.push_back(int(def - m_table.info.fields.data()));
                shown.push_back(*def);
            }
        }
        // Needs m_target.db for the kind of back end and m_columns for the select list, and must
        // come before setRange(), which relies on m_indexColumns.
        buildOrder();
        setDataFields(shown);
        m_target.columnOfField = m_columns;
        m_cursor.clear();
        // Filter and master range, as open() reads the first page next.
        m_filterSql.clear();
        m_filterParams.clear();
        if (filtered() && !filter().trimmed().isEmpty()) {
            const TranslatedFilter f = translateFilter(filter(), m_table.info, db.connection().kind(), 1);
            m_filterSql = f.sql;
            m_filterParams = f.params;
        }
        if (m_master) {
            Dataset *master = m_master->dataset();
            // Starts as an empty range and stays so when the master has no row; setRange() below
            // turns it off again when there is one.
            m_rangeEmpty = true;
            if (master && master->isActive() && !master->isEmpty()) {
                QVariantList values;
                for (const QString &n : splitNames(m_masterFields))
                    values << master->fieldByName(n).value();
                setRange(values, values);
            }
        }
    } catch (...) {
        m_open = false;
        // Released at once, not at the end of the transaction as doClose() does, because the table
        // was never opened.
        db.releaseLock(m_table.id, tableLockKey, m_exclusive);
        throw;
    }
}

bool Table::deferFirstRead() const
{
    // A filter or range is checked by the server when the first page is
    // read: a table with one reads it at open, so that a bad one fails there.
    return m_filterSql.isEmpty() && !m_rangeOn && !m_rangeEmpty && !m_master;
}

void Table::doClose()
{
    m_cursor.clear();
    m_open = false;
    // Inside a transaction the table stays locked to its end (the back end
    // holds what the transaction touched until then anyway), so that opening
    // and closing tables costs no round trip there.
    if (Database *db = openDatabase())
        db->releaseLockAtTransactionEnd(m_table.id, tableLockKey, m_exclusive);
}

void Table::buildOrder()
{
    // The same order over the same definition is made once per database.
    const BackendKind kind = m_target.db->connection().kind();
    // The definition's shared texts, where finished plans are kept; without them the plan is built
    // anew at each call.
    DefinitionTexts *texts = m_table.texts.get();
    QString planKey;
    if (texts) {
        const QChar gap(0x1f);
        // Holds all that shapes the plan beside the definition itself. The separator keeps
        // neighbouring parts apart: "AB" with "C" must not give the same key as "A" with "BC".
        planKey = m_indexName + gap + m_indexFieldNames + gap + m_fieldNames.join(gap) + gap + QString::number(int(kind));
        const auto known = texts->orders.constFind(planKey);
        if (known != texts->orders.cend()) {
            usePlan(*known);
            return;
        }
    }
    const TableInfo &info = m_table.info;
    QStringList names;
    bool nocase = false;
    bool descending = false;
    const IndexDef *index = nullptr;
    // Field names win over an index name. The first index that begins with the given fields lends
    // its case rule and direction: Folder, Date matches an index on Folder, Date, ID, yet only the
    // two given fields enter the key. When no index matches, the fields still give the order,
    // ascending and without folding case.
    if (!m_indexFieldNames.trimmed().isEmpty()) {
        names = schema::indexFieldNames(m_indexFieldNames);
        for (const IndexDef &x : info.indexes) {
            const QStringList fields = schema::indexFieldNames(x.fields);
            if (fields.size() < names.size())
                continue;
            bool match = true;
            for (int i = 0; i < names.size() && match; ++i)
                match = physicalName(fields.at(i)) == physicalName(names.at(i));
            if (match) {
                index = &x;
                break;
            }
        }
    } else if (!m_indexName.trimmed().isEmpty()) {
        index = info.index(m_indexName);
        if (!index)
            raise(InvalidOperation, QStringLiteral("Index %1 not found in table %2").arg(m_indexName, info.logicalName));
    } else {
        index = info.primaryIndex();
    }
    if (index) {
        if (m_indexFieldNames.trimmed().isEmpty())
            names = schema::indexFieldNames(index->fields);
        nocase = index->caseInsensitive;
        descending = index->descending;
    }
    // Without a primary index the row number alone is the order.
    if (names.isEmpty())
        names << QStringLiteral("RecordID");

    m_key.clear();
    m_keySource.clear();
    // Result column 0 is the row number and the shown fields follow from 1, so the first extra key
    // column comes after them: with three shown fields, extra keys are read from columns 4, 5 and
    // so on. makeSelectList() must add them in this same order.
    int extra = 1 + int(m_columns.size());
    bool haveRecordId = false;
    for (const QString &n : names) {
        KeyColumn c;
        KeySource s;
        c.descending = descending;
        if (schema::isRecordIdName(n)) {
            c.expr = schema::keyExpression(nullptr, false, kind);
            c.nullable = false;
            haveRecordId = true;
        } else {
            const FieldDef *def = info.field(n);
            if (!def)
                raise(InvalidOperation, QStringLiteral("Field '%1' not found in table %2").arg(n, info.logicalName));
            // Only text is folded; a number or date in a case-insensitive index keeps its plain
            // column.
            c.caseInsensitive = nocase && isTextType(def->type);
            const auto shown = std::find(m_columns.begin(), m_columns.end(), int(def - info.fields.data()));
            c.expr = schema::keyExpression(def, c.caseInsensitive, kind);
            if (c.caseInsensitive)
                c.foldedValue = dialect::foldCase(QStringLiteral("%1"), kind);
            // A folded key is computed by the back end and a hidden field is not among the row's
            // values, so either is selected as a column of its own. Any other key is taken from
            // the values already read.
            if (c.caseInsensitive || shown == m_columns.end()) {
                s.column = extra++;   // the folded key, or a field the dataset does not show
                s.type = c.caseInsensitive ? FieldType::String : def->type;
            } else {
                s.field = int(shown - m_columns.begin());
            }
        }
        m_key.push_back(c);
        m_keySource.push_back(s);
    }
    // Counted before the row number is added: an index on Folder, Date gives 2 here and three
    // columns in m_key. This is the limit for the values of a range or a key search.
    m_indexColumns = int(m_key.size());
    // The row number makes the order total. Rows with equal index values would otherwise have no
    // fixed order, and reading on by key could skip or repeat some. Its KeySource, with neither
    // field nor column, stands for the row number in rowFrom() and typedKey().
    if (!haveRecordId) {
        KeyColumn c;
        c.expr = schema::keyExpression(nullptr, false, kind);
        c.nullable = false;
        m_key.push_back(c);
        m_keySource.push_back(KeySource());
    }
    // The fixed parts of every page and search statement.
    m_selectList = makeSelectList();
    m_quotedName = quoteIdentifier(info.physicalName);
    m_orderUp = keyOrder(m_key, false, kind);
    m_orderDown = keyOrder(m_key, true, kind);
    // Stored only here, after the checks that can raise, so a plan found in the cache needs no
    // checking again.
    if (texts)
        texts->orders.insert(planKey, OrderPlan{m_key, m_keySource, m_indexColumns, m_selectList, m_quotedName,
                                                m_orderUp, m_orderDown});
}

QHash<QString, int> *Table::sharedFieldNames() const
{
    // Only a dataset that shows every field of the table, in table order,
    // has the definition's field positions.
    return m_open && m_fieldNames.isEmpty() && m_table.texts ? &m_table.texts->fieldsAsked : nullptr;
}

void Table::usePlan(const OrderPlan &plan)
{
    // Every member that buildOrder() computes has to be copied here and be part of OrderPlan; one
    // left out would keep its value from the former order.
    m_key = plan.key;
    m_keySource = plan.keySource;
    m_indexColumns = plan.indexColumns;
    m_selectList = plan.selectList;
    m_quotedName = plan.quotedName;
    m_orderUp = plan.orderUp;
    m_orderDown = plan.orderDown;
}

int Table::indexKeyCount() const { return m_indexColumns; }

void Table::setIndexName(const QString &name)
{
    if (name == m_indexName && m_indexFieldNames.isEmpty())
        return;
    changeOrder(name, QString());
}

void Table::setIndexFieldNames(const QString &fields)
{
    if (fields == m_indexFieldNames && m_indexName.isEmpty())
        return;
    changeOrder(QString(), fields);
}

// One of the two is empty: an index by name, or the fields of an index.
// A name or fields that give no order leave the order as it was.
void Table::changeOrder(const QString &indexName, const QString &indexFields)
{
    if (isActive())
        checkBrowseMode();
    const QString oldName = m_indexName;
    const QString oldFields = m_indexFieldNames;
    m_indexName = indexName;
    m_indexFieldNames = indexFields;
    // On a closed table only the names are kept, and a wrong one is reported when the table is
    // opened.
    if (isActive()) {
        try {
            buildOrder();
        } catch (...) {
            m_indexName = oldName;
            m_indexFieldNames = oldFields;
            // The failed attempt may already have emptied m_key, so restoring the two names is not
            // enough and the old plan is made again.
            buildOrder();
            throw;
        }
        // The current row holds keys of the old order. doRefresh() needs only its row number and
        // reads it again with keys of the new one.
        refresh();
    }
}

// ---- reading ----

QString Table::selectList() const { return m_selectList; }

QString Table::makeSelectList() const
{
    QStringList cols{QStringLiteral("\"recordid\"")};
    for (int column : m_columns)
        cols << sqlName(m_table.info.fields[size_t(column)].name);
    // The extra keys follow the shown fields in key order, the positions buildOrder() gave out
    // from `extra`.
    for (size_t i = 0; i < m_key.size(); ++i)
        if (m_keySource[i].column >= 0)
            cols << m_key[i].expr;
    return cols.join(QStringLiteral(", "));
}

Row Table::rowFrom(RowSet &rows) const
{
    Row row;
    row.recordId = rows.value(0).toLongLong();
    const auto &fields = m_table.info.fields;
    row.values.reserve(qsizetype(m_columns.size()));
    // Result column 0 is the row number, so shown field i is read from column i + 1.
    for (size_t i = 0; i < m_columns.size(); ++i)
        row.values << fromStoredValue(rows.value(int(i) + 1), fields[size_t(m_columns[i])].type);
    row.keys.reserve(qsizetype(m_keySource.size()));
    // Fills keys in step with m_key, which fetchBeside() relies on when it compares this row with
    // others. Text in an extra column is taken as the back end gives it, folded where the index
    // folds case.
    for (const KeySource &s : m_keySource) {
        if (s.field >= 0)
            row.keys << row.values.at(s.field);
        else if (s.column >= 0)
            row.keys << (s.type == FieldType::String ? rows.value(s.column) : fromStoredValue(rows.value(s.column), s.type));
        else
            row.keys << row.recordId;
    }
    return row;
}

// Gives the condition shared by the reading statements and puts its values in params, which must
// be empty on entry. Something is returned even when nothing restricts the rows ("1=1"), so
// callers can add " AND ..." without a test.
QString Table::baseCondition(SqlParams &params) const
{
    QStringList conds;
    if (!m_filterSql.isEmpty()) {
        // Assigned, not appended: the filter was translated with placeholders from $1 on, so its
        // values have to be the first ones.
        params.values = m_filterParams;
        conds << u'(' + m_filterSql + u')';
    }
    if (m_rangeEmpty) {
        // An empty range wins over m_rangeOn and stays an ordinary condition, so pages, counts and
        // searches find no row without a special case.
        conds << QStringLiteral("1=0");
    } else if (m_rangeOn) {
        // Checked again because a range set on a closed table was stored before its index was
        // known, and the order may have changed since.
        if (m_rangeStart.size() > m_indexColumns || m_rangeEnd.size() > m_indexColumns)
            raise(InvalidOperation, QStringLiteral("A range has more values than the index has fields"));
        // Leading columns held to one value are written as equalities, so
        // that the index seeks on them and on the columns after them.
        const size_t fixed = rangeFixedColumns();
        // On an index Folder, Date, a range from (Inbox, 10) to (Inbox, 20) has one fixed column.
        // It becomes Folder equal to Inbox, with 10 and 20 left as the bounds of Date.
        const QVariantList start = typedKey(m_rangeStart).mid(qsizetype(fixed));
        const QVariantList end = typedKey(m_rangeEnd).mid(qsizetype(fixed));
        if (fixed > 0)
            conds << keyCondition(m_key, int(fixed), typedKey(m_rangeStart), KeyCompare::Equal, true, params);
        // The end towards larger values keeps NULLs (the smallest) out of the
        // range when it has a value: the other end then needs no NULL
        // alternative, and both ends bound the index seek.
        std::vector<KeyColumn> key(m_key.begin() + std::ptrdiff_t(fixed), m_key.end());
        // The key copy is never empty, as rangeFixedColumns() leaves at least one column. For an
        // ascending column the start is the lower bound, such as 10 in 10 to 20; for a descending
        // one running from 20 to 10 it is the end.
        const QVariantList &larger = key.front().descending ? end : start;
        if (!larger.isEmpty() && !isNullValue(larger.front()))
            key.front().nullable = false;
        // An empty list leaves its side open, and a list shorter than the key bounds only the
        // leading columns. Both bounds include the rows equal to them.
        if (!start.isEmpty())
            conds << keyCondition(key, int(start.size()), start, KeyCompare::AtOrAfter, true, params);
        if (!end.isEmpty())
            conds << keyCondition(key, int(end.size()), end, KeyCompare::AtOrBefore, true, params);
    }
    return conds.isEmpty() ? QStringLiteral("1=1") : conds.join(QStringLiteral(" AND "));
}

QString Table::fetchSql(const QString &condition, bool reverse, int limit) const
{
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                      .arg(m_selectList, m_quotedName, condition, reverse ? m_orderDown : m_orderUp);
    // A limit of zero or less reads all the rows.
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    return sql;
}

std::vector<Row> Table::fetch(const QString &condition, SqlParams params, bool reverse, int limit)
{
    Connection &c = openDatabase()->connection();
    std::vector<Row> rows;
    auto rs = c.selectRepeated(fetchSql(condition, reverse, limit), params.values);
    while (rs->next())
        rows.push_back(rowFrom(*rs));
    return rows;
}

std::vector<Row> Table::firstRows(int n)
{
    SqlParams p;
    const QString base = baseCondition(p);
    return fetch(base, p, false, n);
}

std::vector<Row> Table::lastRows(int n)
{
    SqlParams p;
    const QString base = baseCondition(p);
    // Reading backwards lets LIMIT pick the rows at the end. Of rows 1 to 100 with n = 3 this
    // reads 100, 99, 98 and the reversal gives 98, 99, 100.
    std::vector<Row> rows = fetch(base, p, true, n);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

size_t Table::rangeFixedColumns() const
{
    if (!m_rangeOn || m_rangeEmpty)
        return 0;
    // Compared only after both ends have the field's type, so that two ways of giving one value
    // count as equal. NULL ends the count, and so do texts that differ in case, even on an index
    // that folds it; those columns are then written as bounds.
    const QVariantList start = typedKey(m_rangeStart);
    const QVariantList end = typedKey(m_rangeEnd);
    size_t fixed = 0;
    // The row number, last in the key, is never held by a range.
    while (fixed + 1 < m_key.size() && int(fixed) < start.size() && int(fixed) < end.size()
           && !isNullValue(start.at(int(fixed))) && start.at(int(fixed)) == end.at(int(fixed)))
        ++fixed;
    return fixed;
}

std::vector<Row> Table::fetchBeside(const Row &row, bool after, int n)
{
    SqlParams p;
    const QString base = baseCondition(p);
    // The leading key columns a range holds to one value are the same in
    // every row of it: the rows beside one are found by the columns after
    // those, which the index then seeks to (rather than reading the range
    // from its start for every page).
    const size_t fixed = rangeFixedColumns();
    // The same number of leading columns is cut from the key and from the row's values, so they
    // stay in step. A row that has left the range is thus placed by its remaining columns alone:
    // with Folder held to Inbox, a row moved to another folder finds its neighbour in Inbox by
    // Date.
    const std::vector<KeyColumn> key(m_key.begin() + std::ptrdiff_t(fixed), m_key.end());
    return rowsBeside(key, row.keys.mid(qsizetype(fixed)), after, n, base, p,
                      [this](const QString &condition, const SqlParams &params, bool reverse, int limit) {
                          return fetch(condition, params, reverse, limit);
                      });
}

std::vector<Row> Table::rowsAfter(const Row &row, int n) { return fetchBeside(row, true, n); }

std::vector<Row> Table::rowsBefore(const Row &row, int n) { return fetchBeside(row, false, n); }

qint64 Table::countRows()
{
    SqlParams p;
    const QString base = baseCondition(p);
    auto rs = openDatabase()->connection().select(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(quoteIdentifier(m_table.info.physicalName), base), p.values);
    return rs->next() ? rs->value(0).toLongLong() : 0;
}

std::optional<Row> Table::fetchRecord(qint64 recordId, bool withinBase)
{
    SqlParams p;
    // With withinBase the row must also pass the filter and range; without it the row is found
    // wherever it stands in the table.
    QString cond = withinBase ? baseCondition(p) + QStringLiteral(" AND ") : QString();
    cond += QStringLiteral("\"recordid\" = ") + p.add(recordId);
    std::vector<Row> rows = fetch(cond, p, false, 1);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

void Table::positionNear(qint64 recordId)
{
    if (auto row = fetchRecord(recordId, true)) {
        m_cursor.setCurrent(std::move(*row));
        return;
    }
    // The row left the filter or range (or is gone): its neighbour in the order.
    if (auto raw = fetchRecord(recordId, false)) {
        // The row still exists, so its stored keys tell where it would stand. The next row in the
        // order is taken, the one before it when none follows, and no row when the filter and
        // range hold none.
        std::vector<Row> rows = fetchBeside(*raw, true, 1);
        if (rows.empty())
            rows = fetchBeside(*raw, false, 1);
        if (!rows.empty()) {
            m_cursor.setCurrent(std::move(rows.front()));
            return;
        }
        m_cursor.clear();
        return;
    }
    // A deleted row has no keys left to search from, so the cursor goes to the start.
    m_cursor.first();
}

// ---- searching ----

bool Table::doLocate(const QStringList &fields, const QVariantList &values, LocateOptions options)
{
    SqlParams p;
    // Must come before any other use of p, because the filter's placeholders start at $1.
    QStringList conds{baseCondition(p)};
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef *def = m_table.info.field(fields.at(i));
        if (!def)
            raise(InvalidOperation, QStringLiteral("Cannot search on the calculated field '%1'").arg(fields.at(i)));
        const QVariant value = toFieldValue(values.at(i), def->type);
        const BackendKind kind = m_target.db->connection().kind();
        conds << matchCondition(sqlName(def->name), isTextType(def->type), value, options.caseInsensitive,
                                options.partialKey, kind, p);
        // A search for the start of a text seeks the index over the column
        // (typing into a pick list finds a code at the end of a large table
        // by one seek, not by reading every code before it).
        if (options.partialKey && isTextType(def->type) && !isNullValue(value)) {
            const QString folded = schema::keyExpression(def, true, kind);
            // The bound is written on the folded expression when the present order has that field
            // as a folded key, else on the plain column, so that it names what the index holds.
            const bool byFolded = std::any_of(m_key.begin(), m_key.end(), [&](const KeyColumn &k) {
                return k.caseInsensitive && k.expr == folded;
            });
            const QString range = prefixRange(byFolded ? folded : sqlName(def->name), byFolded, value.toString(),
                                              options.caseInsensitive, p);
            // This bound is added to matchCondition() and does not replace it, so it must let
            // through every row that condition accepts. An empty text means that no bound can be
            // given.
            if (!range.isEmpty())
                conds << range;
        }
    }
    // The search covers the whole filter and range from its start, not from the current row.
    // Without a match the cursor is left where it was.
    std::vector<Row> rows = fetch(conds.join(QStringLiteral(" AND ")), p, false, 1);
    if (rows.empty())
        return false;
    m_cursor.setCurrent(std::move(rows.front()));
    return true;
}

QVariant Table::doLookup(const QStringList &keyFields, const QVariantList &keyValues, const QStringList &resultFields)
{
    SqlParams p;
    QStringList conds{baseCondition(p)};
    for (int i = 0; i < keyFields.size(); ++i) {
        const FieldDef *def = m_table.info.field(keyFields.at(i));
        if (!def)
            raise(InvalidOperation, QStringLiteral("Cannot search on the calculated field '%1'").arg(keyFields.at(i)));
        const QVariant v = toFieldValue(keyValues.at(i), def->type);
        // A comparison with NULL by = is never true in SQL, so an empty key value needs IS NULL.
        conds << (isNullValue(v) ? sqlName(def->name) + QStringLiteral(" IS NULL")
                                 : sqlName(def->name) + QStringLiteral(" = ") + p.add(v));
    }
    // Only the fields asked for are read, from the first row in the
    // dataset's order; a field the dataset does not show gives no value.
    std::vector<const FieldDef *> wanted;
    QStringList cols;
    for (const QString &n : resultFields) {
        const FieldDef *def = m_table.info.field(n);
        const bool shown = def && std::find(m_columns.begin(), m_columns.end(), int(def - m_table.info.fields.data()))
                                      != m_columns.end();
        // A null entry holds the place of a field without a value, so the result keeps the order
        // of resultFields. Asked for Name, a hidden field and Folder, the statement reads two
        // columns and the list gets Name, an invalid value and Folder.
        wanted.push_back(shown ? def : nullptr);
        if (shown)
            cols << sqlName(def->name);
    }
    // The select list may not be empty, and a row still has to be found to tell a match without
    // values from no match.
    if (cols.isEmpty())
        cols << QStringLiteral("\"recordid\"");
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT 1")
                            .arg(cols.join(QStringLiteral(", ")), m_quotedName, conds.join(QStringLiteral(" AND ")), m_orderUp);
    auto rs = openDatabase()->connection().selectRepeated(sql, p.values);
    if (!rs->next())
        return QVariant();
    QVariantList result;
    int column = 0;
    for (const FieldDef *def : wanted)
        result << (def ? fromStoredValue(rs->value(column++), def->type) : QVariant());
    // One field gives its bare value, several give a list; an invalid result for one field can
    // therefore mean no row as well as no value.
    return result.size() == 1 ? result.first() : QVariant(result);
}

bool Table::doGotoBookmark(const Bookmark &b)
{
    if (b.recordId <= 0)
        return false;
    // A bookmarked row outside the present filter or range counts as not found, and the cursor
    // stays.
    auto row = fetchRecord(b.recordId, true);
    if (!row)
        return false;
    m_cursor.setCurrent(std::move(*row));
    return true;
}

void Table::doRefresh()
{
    if (m_cursor.hasRow())
        positionNear(m_cursor.current().recordId);
    else
        m_cursor.first();
}

QVariantList Table::typedKey(const QVariantList &values) const
{
    QVariantList typed;
    // Values beyond the key are dropped without an error, so callers check the count themselves.
    for (int i = 0; i < values.size() && i < int(m_keySource.size()); ++i) {
        const KeySource &s = m_keySource[size_t(i)];
        const QVariant &v = values.at(i);
        if (s.field >= 0)
            typed << toFieldValue(v, m_table.info.fields[size_t(m_columns[size_t(s.field)])].type);
        else if (s.column >= 0)
            typed << toFieldValue(v, s.type);
        else
            typed << (isNullValue(v) ? QVariant() : QVariant(v.toLongLong()));
    }
    return typed;
}

bool Table::findKey(const QVariantList &values)
{
    checkBrowseMode();
    // Fewer values than index fields are allowed: they are matched against the leading fields, and
    // the first such row in the order is taken.
    if (values.isEmpty() || values.size() > m_indexColumns)
        raise(InvalidOperation, QStringLiteral("%1 key values given for an index of %2 fields").arg(values.size()).arg(m_indexColumns));
    SqlParams p;
    const QString base = baseCondition(p);
    const QString key = keyCondition(m_key, int(values.size()), typedKey(values), KeyCompare::Equal, true, p);
    std::vector<Row> rows = fetch(base + QStringLiteral(" AND ") + key, p, false, 1);
    if (rows.empty())
        return false;
    m_cursor.setCurrent(std::move(rows.front()));
    setPosition(false, false);
    loadCurrent();
    // Called last, when the found row is already the current one.
    if (afterScroll)
        afterScroll(*this);
    return true;
}

void Table::findNearest(const QVariantList &values)
{
    checkBrowseMode();
    if (values.isEmpty() || values.size() > m_indexColumns)
        raise(InvalidOperation, QStringLiteral("%1 key values given for an index of %2 fields").arg(values.size()).arg(m_indexColumns));
    SqlParams p;
    const QString base = baseCondition(p);
    const QVariantList typed = typedKey(values);
    // (The condition starts with a bound on the first key column, so the back
    // end seeks in the index instead of walking it from the first row.)
    const QString key = keyCondition(m_key, int(values.size()), typed, KeyCompare::AtOrAfter, true, p);
    std::vector<Row> rows = fetch(base + QStringLiteral(" AND ") + key, p, false, 1);
    // No row stands at or after the values, so the last one is nearest. With ascending keys 10,
    // 20, 30, a search for 15 finds 20 and one for 35 ends on 30.
    if (rows.empty()) {
        last();
        return;
    }
    m_cursor.setCurrent(std::move(rows.front()));
    setPosition(false, false);
    loadCurrent();
    if (afterScroll)
        afterScroll(*this);
}

void Table::setRange(const QVariantList &start, const QVariantList &end)
{
    // On a closed table the index is not known yet; baseCondition() makes the same check when rows
    // are read.
    if (m_open && (start.size() > m_indexColumns || end.size() > m_indexColumns))
        raise(InvalidOperation, QStringLiteral("A range has more values than the index has fields"));
    m_rangeOn = true;
    m_rangeEmpty = false;
    m_rangeStart = start;
    m_rangeEnd = end;
    if (isActive())
        first();
}

void Table::cancelRange()
{
    m_rangeOn = false;
    m_rangeEmpty = false;
    m_rangeStart.clear();
    m_rangeEnd.clear();
    if (isActive())
        first();
}

void Table::setMasterSource(DataSource *source, const QString &masterFields)
{
    // The former source must be let go first, or its changes would go on moving this table's
    // range.
    QObject::disconnect(m_masterData);
    QObject::disconnect(m_masterGone);
    m_master = source;
    m_masterFields = masterFields;
    if (!source) {
        cancelRange();
        return;
    }
    // A change that names a field is passed over; only one without a field sets the range again.
    m_masterData = QObject::connect(source, &DataSource::dataChanged, source, [this](Field *f) {
        if (!f)
            applyMaster();
    });
    // Keeps doOpen() and applyMaster() from reaching a source that is gone. The range it last set
    // stays in force.
    m_masterGone = QObject::connect(source, &QObject::destroyed, [this] { m_master = nullptr; });
    applyMaster();
}

void Table::applyMaster()
{
    if (!isActive() || !m_master)
        return;
    Dataset *master = m_master->dataset();
    // A master without a current row has no detail rows, so the range becomes empty; cancelling it
    // would show the whole table.
    if (!master || !master->isActive() || master->isEmpty()) {
        m_rangeOn = false;
        m_rangeEmpty = true;
        first();
        return;
    }
    QVariantList values;
    bool anyNull = false;
    for (const QString &n : splitNames(m_masterFields)) {
        values << master->fieldByName(n).value();
        anyNull = anyNull || isNullValue(values.back());
    }
    // A master row with an empty key field gets no detail rows, not those whose own field is NULL.
    if (anyNull) {
        m_rangeOn = false;
        m_rangeEmpty = true;
        first();
        return;
    }
    // Equal ends hold the leading columns to one value. For master value 7 and an index on
    // CustomerID, Date, the rows with CustomerID 7 are shown by Date.
    setRange(values, values);
}

void Table::applyFilter()
{
    // Only prepares the condition and reads nothing; the values and the text must change together,
    // since the text refers to them by number.
    m_filterSql.clear();
    m_filterParams.clear();
    if (!filtered() || filter().trimmed().isEmpty())
        return;
    const TranslatedFilter f = translateFilter(filter(), m_table.info, openDatabase()->connection().kind(), 1);
    m_filterSql = f.sql;
    m_filterParams = f.params;
}

// ---- editing support ----

bool Table::rereadCurrent()
{
    // Read without filter and range, so a row that no longer passes them is still brought up to
    // date. The cursor must have a row.
    auto row = fetchRecord(m_cursor.current().recordId, false);
    if (!row)
        return false;
    m_cursor.current() = std::move(*row);
    return true;
}

bool Table::rereadStatement(QString &sql, QVariantList &params)
{
    // As fetchRecord(.., false) reads it.
    SqlParams p;
    const QString cond = QStringLiteral("\"recordid\" = ") + p.add(m_cursor.current().recordId);
    // Selects the columns of m_selectList, which rereadFrom() then decodes by position through
    // rowFrom(); the order must not change between the two calls.
    sql = fetchSql(cond, false, 1);
    params = p.values;
    return true;
}

bool Table::rereadFrom(RowSet &rows)
{
    if (!rows.next())
        return false;
    m_cursor.current() = rowFrom(rows);
    // Reads the set to its end, so that nothing of it is left pending.
    while (rows.next()) {
    }
    return true;
}

void Table::afterWrite(qint64 recordId, const Row &written, bool)
{
    // Without filter, range or keys computed by the back end, the row as
    // written is the row as stored: no need to read it back.
    const bool keysKnown = std::none_of(m_keySource.begin(), m_keySource.end(), [](const KeySource &s) { return s.column >= 0; });
    if (keysKnown && m_filterSql.isEmpty() && !m_rangeOn && !m_rangeEmpty) {
        Row row;
        row.recordId = recordId;
        row.values = written.values;
        // The write may have changed key fields, so the keys are taken from the new values and not
        // from the row before.
        row.keys.reserve(qsizetype(m_keySource.size()));
        for (const KeySource &s : m_keySource)
            row.keys << (s.field >= 0 ? row.values.at(s.field) : QVariant(recordId));
        m_cursor.setCurrent(std::move(row));
        return;
    }
    // Here the back end has to decide: a folded key is known only after reading, and the new
    // values may have put the row outside the filter or range, in which case a neighbour becomes
    // current.
    positionNear(recordId);
}

bool Table::afterRemove() { return m_cursor.removeCurrent(); }

}
