/*
 * Runs a query's translated SQL and gives its rows in one of two ways: as a keyed view that
 * fetches a few rows at a time around the current row's key values, or through a row cursor that
 * keeps the result as it was read. run() chooses between them and sets the columns, key, condition
 * and bound values that fetching, counting and searching then build on, so it has to run again
 * after a change of filter or master row. Editing the SQL lines closes the query. execSQL runs a
 * statement without opening it, and either path can copy a result into a memory table.
 */
#include "engine/Query.h"
#include "engine/Logging.h"
#include "engine/KeyInterpolation.h"
#include "engine/RowEstimate.h"
#include "engine/Connection.h"
#include "engine/Currency.h"
#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Session.h"
#include "engine/SqlTranslate.h"
#include "engine/TableSchema.h"
#include "engine/Values.h"
#include "engine/WriteScope.h"

#include <QSet>
#include <optional>
#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// COUNT(*) of the rows of `from` meeting `condition`. Without a condition,
// no WHERE: SQLite then counts from the pages of the smallest index instead
// of stepping every row.
QString countSql(const QString &from, const QString &condition)
{
    // The test is on the text itself: the keyed condition is exactly "1=1" as long as no filter
    // was added to it.
    if (condition == QLatin1String("1=1"))
        return QStringLiteral("SELECT COUNT(*) FROM %1").arg(from);
    return QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(from, condition);
}

// For values already taken out of a row set. One value that does not convert is handed on raw, so
// that it does not fail the reading of the whole row.
QVariant leniently(const QVariant &raw, FieldType type)
{
    try {
        return fromStoredValue(raw, type);
    } catch (const EDBISAMEngineError &) {
        return raw;   // an expression whose values do not fit the type it was given
    }
}

QVariant leniently(const RowSet &rows, int column, FieldType type)
{
    try {
        return rows.fieldValue(column, type);
    } catch (const EDBISAMEngineError &) {
        return rows.value(column);
    }
}
}

Query::Query() = default;

Query::Query(Database &db) { setDatabase(&db); }

Query::~Query()
{
    // close() may throw, and an exception that leaves a destructor ends the program, so it stops
    // here and is only logged.
    try {
        close();
    } catch (...) {
        logCaughtFailure(lcEngine(), "Closing a query that goes");
    }
    // Neither connection has this query as its context object, so Qt would not drop them with it,
    // and their lambdas would run on a destroyed query.
    QObject::disconnect(m_sourceData);
    QObject::disconnect(m_sourceGone);
}

// ---- SQL lines ----

void Query::sqlChanged() { close(); }

void Query::setSql(const QStringList &lines)
{
    // Closed before the lines change: if closing throws, the old SQL is still in place.
    sqlChanged();
    m_lines = lines;
}

void Query::addLine(const QString &text)
{
    sqlChanged();
    m_lines << text;
}

void Query::insertLine(int index, const QString &text)
{
    // An index equal to the line count is allowed and appends: with 3 lines, 3 is valid here but
    // out of range for deleteLine and replaceLine. The check comes before sqlChanged(), so a bad
    // index leaves an open query open.
    if (index < 0 || index > m_lines.size())
        raise(InvalidOperation, QStringLiteral("SQL line %1 out of range").arg(index));
    sqlChanged();
    m_lines.insert(index, text);
}

void Query::deleteLine(int index)
{
    if (index < 0 || index >= m_lines.size())
        raise(InvalidOperation, QStringLiteral("SQL line %1 out of range").arg(index));
    sqlChanged();
    m_lines.removeAt(index);
}

void Query::replaceLine(int index, const QString &text)
{
    if (index < 0 || index >= m_lines.size())
        raise(InvalidOperation, QStringLiteral("SQL line %1 out of range").arg(index));
    sqlChanged();
    m_lines[index] = text;
}

void Query::clearSql()
{
    sqlChanged();
    m_lines.clear();
}

void Query::setRequestLive(bool on)
{
    // Only a real change closes the query. The flag decides whether record ids are asked of the
    // translation and whether the result is keyed, so an open result cannot take it over.
    if (on != m_requestLive)
        sqlChanged();
    m_requestLive = on;
}

void Query::setParamsSource(DataSource *source)
{
    // The former source is let go first; otherwise its changes would go on rerunning this query.
    QObject::disconnect(m_sourceData);
    QObject::disconnect(m_sourceGone);
    m_paramsSource = source;
    if (!source)
        return;
    // A signal that names a field is passed over; one without a field reruns an open query with
    // the master's present values and goes to the first row. The field definitions stay as they
    // were when the query was opened (openingFields is false).
    m_sourceData = QObject::connect(source, &DataSource::dataChanged, source, [this](Field *f) {
        if (f || !isActive())
            return;
        checkBrowseMode();
        run(*openDatabase(), false);
        first();
    });
    // Once the source is gone, boundValues() falls back to the query's own parameter values
    // instead of following a dangling pointer.
    m_sourceGone = QObject::connect(source, &QObject::destroyed, [this] { m_paramsSource = nullptr; });
}

// ---- translation and running ----

TranslatedSql Query::translate(Database &db, bool wantRecordIds)
{
    // Lines holding nothing but blanks count as no SQL. For the translation itself the lines are
    // joined by line breaks, so that words at the ends of two lines do not run together.
    if (m_lines.join(QString()).trimmed().isEmpty())
        raise(InvalidSql, QStringLiteral("The query has no SQL"));
    TranslateOptions o;
    o.backend = db.connection().kind();
    o.lookup = db.tableLookup();
    o.memoryLookup = db.session().memoryDatabase().tableLookup();
    o.wantRecordIds = wantRecordIds;
    return translateSql(m_lines.join(u'\n'), o);
}

// Gives one value for each entry of paramNames, in that order, which is the order the placeholders
// count in. A field of an active master wins over a value set by name, even when the field is
// NULL: with a NULL master field Id and the parameter Id set to 5, NULL is bound.
QVariantList Query::boundValues(const TranslatedSql &tr) const
{
    Dataset *master = m_paramsSource ? m_paramsSource->dataset() : nullptr;
    QVariantList values;
    for (const QString &name : tr.paramNames) {
        Field *f = master && master->isActive() ? master->findField(name) : nullptr;
        QVariant v = f ? f->value() : m_params.value(name);
        // The SQL reads parameters as plain numbers: an amount in units.
        if (v.metaType() == QMetaType::fromType<Currency>())
            v = v.value<Currency>().toDouble();
        values << v;
    }
    return values;
}

// A statement that reads memory tables runs wholly on the memory database, so its base table has
// to be looked up there too, not in db.
Database &Query::databaseFor(Database &db, const TranslatedSql &tr)
{
    return tr.readsMemory ? db.session().memoryDatabase() : db;
}

Connection &Query::connectionFor(Database &db, const TranslatedSql &tr) { return databaseFor(db, tr).connection(); }

std::vector<FieldDef> Query::resultFields(Database &, const TranslatedSql &tr) const
{
    // The translated definitions count only if there is one for each label. With 3 labels and 2
    // definitions they could not be matched up, so all three columns become String, and
    // leniently() keeps the values that do not convert.
    if (tr.columnDefs.size() == size_t(tr.columnLabels.size()))
        return tr.columnDefs;
    std::vector<FieldDef> defs;
    for (const QString &label : tr.columnLabels) {
        FieldDef d;
        d.name = label;
        d.type = FieldType::String;
        defs.push_back(d);
    }
    return defs;
}

Row Query::readRow(RowSet &rows) const
{
    Row r;
    readRow(rows, r);
    return r;
}

void Query::readRow(RowSet &rows, Row &r) const
{
    // 0 stands for no record id; the code that returns to a row by its id does so only for ids
    // above 0.
    r.recordId = m_recordIdColumn >= 0 ? rows.value(m_recordIdColumn).toLongLong() : 0;
    // Into the row's places as they stand (a row read before is overwritten).
    if (r.values.size() != qsizetype(m_defs.size())) {
        r.values.clear();
        r.values.resize(qsizetype(m_defs.size()));
    }
    // data() detaches the list from other copies of the row, such as those copyIntoMemory() has
    // set aside, so overwriting the places here does not change them.
    QVariant *values = r.values.data();
    for (size_t i = 0; i < m_defs.size(); ++i)
        values[i] = leniently(rows, m_labelColumn[i], m_defs[i].type);
}

// Translates and starts the statement anew and resets all state that depends on it. openingFields
// is true only from doOpen(); later runs keep m_defs, so the fields of the open query still fit
// the rows.
void Query::run(Database &db, bool openingFields)
{
    const TranslatedSql tr = translate(db, m_requestLive);
    if (tr.kind != StatementKind::Select)
        raise(InvalidOperation, QStringLiteral("The statement gives no rows; run it with execSQL"));
    Database &target = databaseFor(db, tr);
    Connection &c = target.connection();
    if (openingFields) {
        m_defs = resultFields(db, tr);
        setDataFields(m_defs);
    }
    // A live result is a view of its table, read by key as a table is; a
    // result that is not live stays the result as it was read (a walk over it
    // is not shifted by the session's own writes).
    m_keyed = m_requestLive && !tr.keyedSql.isEmpty() && tr.intoMemoryTable.isEmpty();
    // The old cursor reads its rows through this query's column map, so it has to go before the
    // map is rebuilt.
    m_cursor.clear();
    m_keyset.clear();
    // The keyed SELECT gives the labels, then the record id, then the key values: with 3 fields
    // the record id is column 3 and the keys start at 4. A result copied into a memory table has
    // no record id column to read.
    m_recordIdColumn = m_keyed ? int(m_defs.size()) : tr.intoMemoryTable.isEmpty() ? tr.recordIdColumn : -1;
    m_labelColumn.clear();
    // Maps each field to its result column, stepping over a record id among them: 3 fields with
    // the record id in column 1 give 0, 2, 3. In the keyed SELECT the record id comes after the
    // labels, so nothing is skipped.
    for (int col = 0; int(m_labelColumn.size()) < int(m_defs.size()); ++col)
        if (m_keyed || col != tr.recordIdColumn)
            m_labelColumn.push_back(col);

    m_live = m_requestLive && !tr.baseTable.isEmpty() && tr.recordIdColumn >= 0 && tr.intoMemoryTable.isEmpty();
    if (m_live) {
        // m_target keeps the address of m_base, not a copy, so both must be set together, and
        // again on each run.
        m_base = target.table(tr.baseTable);
        m_target.db = &target;
        m_target.table = &m_base;
        m_target.columnOfField.clear();
        // For each field, the index of the base table's column with the same name, as the distance
        // from the first column; -1 for a field the table does not have, which rereadCurrent()
        // then leaves alone.
        for (const FieldDef &d : m_defs) {
            const FieldDef *f = m_base.info.field(d.name);
            m_target.columnOfField.push_back(f ? int(f - m_base.info.fields.data()) : -1);
        }
    }

    QVariantList params = boundValues(tr);
    QString sql = tr.sql;
    m_connection = &c;
    m_keyedFrom.clear();
    m_allRowsFrom.clear();
    m_rowsSql.clear();
    m_rowsParams.clear();
    // The table that estimates of the row count are based on. Left empty where the statement
    // cannot be read by key, and estimatedRecordCount() then counts exactly.
    m_spanTable = !tr.keyedSql.isEmpty() && !tr.baseTable.isEmpty() && tr.intoMemoryTable.isEmpty()
                      ? target.table(tr.baseTable).info.physicalName
                      : QString();
    // Counting needs no order: on the server an order kept inside the count
    // can walk a whole index.
    QString countedSql = tr.orderByAt >= 0 ? tr.sql.left(tr.orderByAt) : tr.sql;
    // A result that is not live but can be re-read by key is still read as
    // it was (kept, not shifted by the session's own writes); on a folder
    // database each page after the first goes on by a seek past the keys of
    // the last row given, instead of running the whole statement again and
    // stepping over every row before (which sorts a sorted result again).
    QSet<QString> labels;
    // Compared in lower case: the labels "Name" and "NAME" leave one entry in the set for two
    // columns, and the result is then not paged by key.
    for (const QString &label : tr.columnLabels)
        labels.insert(label.toLower());
    const bool pagedByKey = !m_keyed && !tr.keyedSql.isEmpty() && tr.intoMemoryTable.isEmpty()
                            && labels.size() == tr.columnLabels.size()   // the keyed columns are named by label
                            && (tr.readsMemory ? BackendKind::Sqlite : c.kind()) == BackendKind::Sqlite;
    if (m_keyed || pagedByKey) {
        m_connection = &c;
        m_keyedFrom = QStringLiteral("(%1) AS \"vr\"").arg(tr.keyedSql);
        m_allRowsFrom = QStringLiteral("(%1) AS \"vr\"").arg(tr.keyedSqlAllRows);
        // A condition that always holds, so that others can be added with AND whether or not there
        // is a filter.
        m_keyedCondition = QStringLiteral("1=1");
        m_key.clear();
        // Two ordering columns give vkey$0 and vkey$1, with the row number as vkey$2. As the row
        // number differs between rows, no two keys are equal, and reading on after a key neither
        // repeats nor skips rows that tie in the ordering columns.
        for (size_t i = 0; i < tr.keyDescending.size(); ++i) {
            KeyColumn k;
            k.expr = QStringLiteral("\"vkey$%1\"").arg(i);
            k.descending = tr.keyDescending[i];
            k.nullable = i + 1 < tr.keyDescending.size();   // the last is the row number
            m_key.push_back(k);
        }
        m_orderUp = keyOrder(m_key, false, c.kind());
        m_orderDown = keyOrder(m_key, true, c.kind());
        if (filtered() && !filter().trimmed().isEmpty()) {
            // The filter is translated against a table description, so the result's columns are
            // presented as the fields of one.
            TableInfo columns;
            columns.logicalName = QStringLiteral("Query");
            columns.fields = m_defs;
            // The filter's placeholders go on after the statement's own: with 2 bound values its
            // first is $3. Its values must therefore be appended in the same order.
            const TranslatedFilter f = translateFilter(filter(), columns, c.kind(), int(params.size()) + 1);
            if (!f.sql.isEmpty()) {
                // The parentheses keep an OR in the filter from reaching past the conditions
                // joined to it with AND.
                m_keyedCondition = u'(' + f.sql + u')';
                params << f.params;
            }
        }
        // Every keyed read starts from a copy of these values and appends its own, so the numbers
        // already in m_keyedCondition stay right.
        m_keyedParams = params;
        // A keyed result reads no rows here; they come through fetch() when asked for.
        if (m_keyed)
            return;
        // The map is built again because the rows now come from the keyed SELECT, which puts the
        // labels first, and not from tr.sql.
        m_labelColumn.clear();
        for (int col = 0; col < int(m_defs.size()); ++col)
            m_labelColumn.push_back(col);
        const int keyColumn = int(m_defs.size()) + 1;   // after the labels and "vrecordid"
        const QString select = QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY %3");
        // Builds the statement for the next page from the last row given. All it needs is captured
        // by value, so a page read later does not depend on members that have changed since.
        ResumeAfter after = [select, key = m_key, from = m_keyedFrom, condition = m_keyedCondition,
                             values = m_keyedParams, order = m_orderUp, keyColumn](const std::vector<QVariant> &last) {
            // The key values stand side by side from keyColumn on: with 3 fields and a key of 2,
            // they are columns 4 and 5 of the row.
            QVariantList keys;
            for (size_t i = 0; i < key.size(); ++i)
                keys << last.at(size_t(keyColumn) + i);
            // Starts with the values already bound, so that the placeholders keyCondition() adds
            // are numbered after them. The keys were read from the key expressions, hence false
            // for rawValues.
            SqlParams p{values};
            const QString beyond = keyCondition(key, int(key.size()), keys, KeyCompare::After, false, p);
            // The three texts go in with one arg() call. Chained calls would also replace a "%2"
            // that happened to stand in the SQL or the filter.
            return StatementText{select.arg(from, condition + QStringLiteral(" AND ") + beyond, order), p.values};
        };
        m_rowsSql = QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(m_keyedFrom, m_keyedCondition);
        m_rowsParams = m_keyedParams;
        // The counter holds the bare connection pointer and its own copies of the SQL and values,
        // so it does not touch the query; the connection has to outlive the cursor.
        Connection *conn = &c;
        auto counter = [conn, counted = countSql(m_keyedFrom, m_keyedCondition), values = m_keyedParams]() -> qint64 {
            auto r = conn->select(counted, values);
            return r->next() ? r->value(0).toLongLong() : 0;
        };
        std::unique_ptr<RowSet> rows = c.selectInPages(select.arg(m_keyedFrom, m_keyedCondition, m_orderUp), m_keyedParams, after);
        // The key columns after the labels serve only to read on.
        rows->readFirstColumns(std::max(int(m_defs.size()), m_recordIdColumn + 1));
        // With 3 fields and no record id, max(3, 0) leaves 3 columns to be read into the row. The
        // statement for counting is run only when the counter is called.
        m_cursor.reset(std::move(rows), [this](RowSet &rs, Row &r) { readRow(rs, r); }, counter);
        return;
    }
    if (filtered() && !filter().trimmed().isEmpty()) {
        // The filter applies to the result's columns by their labels.
        TableInfo columns;
        columns.logicalName = QStringLiteral("Query");
        QStringList names;
        QSet<QString> seen;
        int col = 0;
        // Names every column of the result in order, the record id at its own place, because the
        // WITH clause below renames them by position. m_defs does not include the record id, hence
        // the one extra turn and the separate counter col.
        for (int i = 0; i < int(m_defs.size()) + (tr.recordIdColumn >= 0 ? 1 : 0); ++i) {
            if (i == tr.recordIdColumn) {
                names << QStringLiteral("\"vrecordid\"");
                continue;
            }
            const FieldDef &d = m_defs[size_t(col++)];
            QString n = physicalName(d.name);
            // A repeated name gets its position as a suffix and is not offered to the filter: if
            // columns 0 and 2 share a name, the second gets "#2" and the filter reads the first.
            if (seen.contains(n))
                n += QStringLiteral("#%1").arg(i);
            else
                columns.fields.push_back(d);
            seen.insert(n);
            names << quoteIdentifier(n);
        }
        const BackendKind kind = tr.readsMemory ? BackendKind::Sqlite : c.kind();
        const TranslatedFilter f = translateFilter(filter(), columns, kind, int(params.size()) + 1);
        if (!f.sql.isEmpty()) {
            // The same wrapping goes around the statement for counting, so that the count covers
            // just the rows the filter lets through. The statement inside keeps its placeholders,
            // as the filter's values are appended after its own.
            const QString wrap = QStringLiteral("WITH \"vq\"(%1) AS (%2) SELECT * FROM \"vq\" WHERE %3");
            sql = wrap.arg(names.join(QStringLiteral(", ")), sql, f.sql);
            countedSql = wrap.arg(names.join(QStringLiteral(", ")), countedSql, f.sql);
            params << f.params;
        }
    }

    if (!tr.intoMemoryTable.isEmpty()) {
        std::vector<Row> rows;
        // Opening such a statement also fills its memory table, and a refresh replaces that table
        // again. The rows are kept while they are copied and serve as the result, so the statement
        // is not run a second time to show them.
        copyIntoMemory(db, tr, *c.selectInPages(sql, params), m_defs, &rows);
        m_cursor.reset(std::move(rows));
        return;
    }
    m_rowsSql = QStringLiteral("SELECT 1 FROM (%1) AS \"vrows\"").arg(countedSql);
    m_rowsParams = params;
    Connection *conn = &c;
    auto counter = [conn, countedSql, params]() -> qint64 {
        auto r = conn->select(QStringLiteral("SELECT COUNT(*) FROM (%1) AS \"vcount\"").arg(countedSql), params);
        return r->next() ? r->value(0).toLongLong() : 0;
    };
    m_cursor.reset(c.selectInPages(sql, params), [this](RowSet &rs, Row &r) { readRow(rs, r); }, counter);
}

// Replaces the memory table with the rows and returns how many were copied. Rows are read with
// readRow(), so m_defs and the column map must describe this row set before the call; run() and
// execSQL() both see to that. If kept is given, it receives the rows as read.
qint64 Query::copyIntoMemory(Database &db, const TranslatedSql &tr, RowSet &rows, const std::vector<FieldDef> &defs,
                             std::vector<Row> *kept)
{
    Database &memory = db.session().memoryDatabase();
    Connection &mc = memory.connection();
    TableDef def;
    def.name = tr.intoMemoryTable;
    def.fields = defs;
    for (FieldDef &f : def.fields) {
        if (f.type == FieldType::AutoInc)
            f.type = FieldType::Integer;   // the copied values are plain numbers
        // Covers the String definitions resultFields() makes from bare labels, which are given no
        // size.
        if (f.type == FieldType::String && f.size <= 0)
            f.size = 255;
        // Columns are not required and have no default, so a NULL in the result can be stored as
        // NULL.
        f.required = false;
        f.defaultValue = QVariant();
    }
    // A result read from the memory database itself is read whole first, as
    // its table may be the one replaced; any other is copied row by row as
    // it is read, from one run of its statement.
    std::vector<Row> first;
    if (tr.readsMemory) {
        Row r;
        while (rows.next()) {
            readRow(rows, r);
            first.push_back(r);
        }
    }
    size_t taken = 0;
    Row r;
    // Gives the next row or null at the end. When streaming, the pointer is to the one row that
    // the next call overwrites, so whoever keeps a row has to copy it.
    auto nextRow = [&]() -> const Row * {
        if (tr.readsMemory)
            return taken < first.size() ? &first[taken++] : nullptr;
        if (!rows.next())
            return nullptr;
        readRow(rows, r);
        return &r;
    };
    // Dropping the old table, creating the new one and filling it share one scope, committed only
    // after the last row.
    WriteScope scope(mc);
    if (auto old = memory.findTable(def.name))
        schema::dropTable(mc, *old);
    const StoredTable t = schema::createTable(mc, def);
    // Without this, a later lookup could still be answered with the definition of the table just
    // dropped.
    memory.forgetTableDefinitions();
    QStringList cols;
    QStringList marks;
    for (size_t i = 0; i < t.info.fields.size(); ++i) {
        cols << sqlName(t.info.fields[i].name);
        marks << QStringLiteral("$%1").arg(i + 1);
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quoteIdentifier(t.info.physicalName), cols.join(QStringLiteral(", ")),
                                    marks.join(QStringLiteral(", ")));
    qint64 copied = 0;
    QVariantList values;
    while (const Row *row = nextRow()) {
        values.clear();
        // Columns and values follow the same index, and value() gives NULL for a row with fewer
        // values than the table has fields.
        for (size_t i = 0; i < t.info.fields.size(); ++i)
            values << leniently(row->values.value(qsizetype(i)), t.info.fields[i].type);
        mc.exec(insert, values);
        ++copied;
        if (kept)
            kept->push_back(*row);
    }
    scope.commit();
    return copied;
}

void Query::doOpen(Database &db)
{
    // Reset before run(), which may throw before it gets to set the flag.
    m_live = false;
    run(db, true);
}

void Query::doClose()
{
    m_cursor.clear();
    m_keyset.clear();
    m_keyed = false;
    m_live = false;
}

// Both cursors are cleared whenever m_keyed is set, so the one not in use holds no rows of an
// earlier result.
RowCursor &Query::cursor()
{
    if (m_keyed)
        return m_keyset;
    return m_cursor;
}

void Query::applyFilter()
{
    run(*openDatabase(), false);
}

void Query::doRefresh()
{
    if (m_keyed) {
        // Noted before run(), which clears the keyset. The row is then looked up under the new
        // condition; if it no longer meets it, the first row becomes current.
        const qint64 recordId = m_keyset.hasRow() ? m_keyset.current().recordId : 0;
        run(*openDatabase(), false);
        std::optional<Row> row = recordId > 0 ? fetchRecord(recordId) : std::nullopt;
        if (row)
            m_keyset.setCurrent(std::move(*row));
        else
            m_keyset.first();
        return;
    }
    // Without record ids the bookmark leads back by position only: from row 5 to row 5, whatever
    // row is there after the rerun.
    const Bookmark b = m_cursor.hasRow() ? Bookmark{m_cursor.current().recordId, m_cursor.position()} : Bookmark();
    run(*openDatabase(), false);
    if (!b.isValid() || !doGotoBookmark(b))
        m_cursor.first();
}

// ---- statements ----

void Query::execSQL()
{
    Database &db = resolveDatabase();
    db.open();
    // No record ids are asked for, as no row of this run is edited or returned to.
    const TranslatedSql tr = translate(db, false);
    Database &target = databaseFor(db, tr);
    Connection &c = target.connection();
    const QVariantList params = boundValues(tr);
    if (tr.kind == StatementKind::Select) {
        std::vector<FieldDef> defs = resultFields(db, tr);
        {
            // readRow() works through these members, so they are lent to this statement and put
            // back afterwards. The query may be open on another result, whose rows need the former
            // values.
            const std::vector<FieldDef> saved = m_defs;
            const std::vector<int> savedColumns = m_labelColumn;
            const int savedRecordId = m_recordIdColumn;
            m_defs = defs;
            m_recordIdColumn = -1;
            m_labelColumn.clear();
            for (int col = 0; int(m_labelColumn.size()) < int(defs.size()); ++col)
                m_labelColumn.push_back(col);
            // Its destructor puts the members back on return and on an exception alike. It only
            // refers to the saved lists, so they are declared before it and outlive it.
            struct Restore {
                Query &q;
                const std::vector<FieldDef> &defs;
                const std::vector<int> &columns;
                int recordId;
                ~Restore()
                {
                    q.m_defs = defs;
                    q.m_labelColumn = columns;
                    q.m_recordIdColumn = recordId;
                }
            } restore{*this, saved, savedColumns, savedRecordId};
            if (!tr.intoMemoryTable.isEmpty()) {
                m_rowsAffected = copyIntoMemory(db, tr, *c.selectInPages(tr.sql, params), defs, nullptr);
                return;
            }
            auto rs = c.select(tr.sql, params);
            qint64 n = 0;
            // A SELECT is stepped through to its end, and the number of its rows becomes
            // m_rowsAffected.
            while (rs->next())
                ++n;
            m_rowsAffected = n;
        }
        return;
    }
    const std::optional<StoredTable> base =
        tr.kind == StatementKind::Insert && !tr.baseTable.isEmpty() ? target.findTable(tr.baseTable) : std::nullopt;
    // Only an INSERT into a table found to have an AutoInc field needs numbering; anything else
    // runs as a single statement.
    const bool numbers = base && std::any_of(base->info.fields.begin(), base->info.fields.end(),
                                             [](const FieldDef &f) { return f.type == FieldType::AutoInc; });
    if (!numbers) {
        m_rowsAffected = c.exec(tr.sql, params);
        return;
    }
    // Insert and numbering are committed together, so that rows are not left behind with their
    // AutoInc values still NULL.
    WriteScope scope(c);
    m_rowsAffected = c.exec(tr.sql, params);
    numberAutoIncs(c, *base);
    scope.commit();
}

// Rows inserted by SQL get their AutoInc values as a post would give them.
void Query::numberAutoIncs(Connection &c, const StoredTable &t)
{
    const QString table = quoteIdentifier(t.info.physicalName);
    for (const FieldDef &f : t.info.fields) {
        if (f.type != FieldType::AutoInc)
            continue;
        const QString col = sqlName(f.name);
        {
            // The counter first learns of values the INSERT gave itself: if rows came in with 12
            // and NULL, 12 is passed on before a number is drawn for the NULL. MAX over no values
            // is NULL, and then there is nothing to pass on.
            auto m = c.select(QStringLiteral("SELECT MAX(%1) FROM %2").arg(col, table));
            if (m->next() && m->value(0).isValid())
                catalog::raiseAutoInc(c, t.id, m->value(0).toLongLong());
        }
        // The ids are collected before any UPDATE, since each update takes a row out of the very
        // condition being read. In record id order, the rows inserted first get their numbers
        // first.
        std::vector<qint64> ids;
        {
            auto r = c.select(QStringLiteral("SELECT \"recordid\" FROM %1 WHERE %2 IS NULL ORDER BY \"recordid\"").arg(table, col));
            while (r->next())
                ids.push_back(r->value(0).toLongLong());
        }
        for (qint64 id : ids)
            c.exec(QStringLiteral("UPDATE %1 SET %2 = $1 WHERE \"recordid\" = $2").arg(table, col),
                   {catalog::nextAutoInc(c, t.id), id});
    }
}

// ---- searching ----

int Query::matchingRow(const QStringList &fields, const QVariantList &values, LocateOptions options)
{
    // Searches a result without a key by scanning from its first row, and returns the row number
    // or -1. Rows not read yet are fetched on the way, so a search that fails reads the whole
    // result. There must be a value for each field.
    std::vector<int> index;
    QVariantList wanted;
    for (int i = 0; i < fields.size(); ++i) {
        Field &f = fieldByName(fields.at(i));
        if (f.isCalculated())
            raise(InvalidOperation, QStringLiteral("Cannot search on the calculated field '%1'").arg(f.fieldName()));
        index.push_back(f.index());
        // Converted once before the scan, so that the comparison is between values of the field's
        // own type.
        wanted << toFieldValue(values.at(i), f.dataType());
    }
    for (qint64 r = 0;; ++r) {
        const Row *row = m_cursor.rowAt(r);
        if (!row)
            return -1;
        bool match = true;
        for (size_t i = 0; i < index.size() && match; ++i) {
            const QVariant &have = row->values.at(index[i]);
            const QVariant &want = wanted.at(qsizetype(i));
            // Unlike in SQL, a NULL that is searched for matches NULL, and only that.
            if (!want.isValid()) {
                match = !have.isValid();
            } else if (!have.isValid()) {
                match = false;
            } else if (isTextType(m_defs[size_t(index[i])].type) && (options.caseInsensitive || options.partialKey)) {
                // "an" finds "Anna" only with both options set: partialKey alone compares case,
                // and caseInsensitive alone wants the whole text. For fields that are not text
                // both are ignored and the values must be equal.
                const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
                match = options.partialKey ? have.toString().startsWith(want.toString(), cs)
                                           : have.toString().compare(want.toString(), cs) == 0;
            } else {
                match = have == want;
            }
        }
        if (match)
            return int(r);
    }
}

QString Query::matchConditions(const QStringList &fields, const QVariantList &values, LocateOptions options, SqlParams &p)
{
    // Starts with the result's own condition, so that a search cannot find rows the filter hides.
    // As its placeholders are counted from $1, p has to hold m_keyedParams before the call.
    QStringList conds{m_keyedCondition};
    for (int i = 0; i < fields.size(); ++i) {
        Field &f = fieldByName(fields.at(i));
        // The second test also guards the access to m_defs, which has entries for data fields
        // only.
        if (f.isCalculated() || f.index() >= dataFieldCount())
            raise(InvalidOperation, QStringLiteral("Cannot search on the calculated field '%1'").arg(f.fieldName()));
        const FieldDef &def = m_defs[size_t(f.index())];
        conds << matchCondition(quoteIdentifier(physicalName(def.name)), isTextType(def.type),
                                toFieldValue(values.at(i), def.type), options.caseInsensitive, options.partialKey,
                                m_connection->kind(), p);
    }
    return conds.join(QStringLiteral(" AND "));
}

bool Query::doLocate(const QStringList &fields, const QVariantList &values, LocateOptions options)
{
    if (m_keyed) {
        SqlParams p{m_keyedParams};
        const QString cond = matchConditions(fields, values, options, p);
        // One row is enough: the first match in the key's order. When there is none, the current
        // row stays as it was.
        std::vector<Row> rows = fetch(cond, p, false, 1);
        if (rows.empty())
            return false;
        m_keyset.setCurrent(std::move(rows.front()));
        return true;
    }
    const int r = matchingRow(fields, values, options);
    return r >= 0 && m_cursor.moveTo(r);
}

bool Query::locateAtOrAfter(const QString &field, const QVariant &value)
{
    checkBrowseMode();
    Field &f = fieldByName(field);
    if (f.isCalculated() || f.index() >= dataFieldCount())
        raise(InvalidOperation, QStringLiteral("Cannot search on the calculated field '%1'").arg(f.fieldName()));
    if (!m_keyed) {
        // The walk moves the current row, so when nothing is found the query is left at its end.
        // Values that cannot be ordered against each other also stop it, as only Less goes on.
        for (first(); !eof(); next())
            if (QVariant::compare(f.value(), value) != QPartialOrdering::Less)
                return true;
        return false;
    }
    const FieldDef &def = m_defs[size_t(f.index())];
    SqlParams p{m_keyedParams};
    // This asks for the first row in the result's order with such a value, not for the smallest
    // value: in a result ordered 5, 3, 8 a search for 4 finds 5. NULLs do not meet the condition.
    const QString from = QStringLiteral("%1 AND %2 >= %3")
                             .arg(m_keyedCondition, quoteIdentifier(physicalName(def.name)),
                                  p.add(toFieldValue(value, def.type)));
    std::vector<Row> rows = fetch(from, p, false, 1);
    if (rows.empty()) {
        // Leaves the query past its last row, where the walk of the other branch ends too.
        last();
        next();
        return false;
    }
    // The keyset is placed directly, without first() or next(), so the position flags, the field
    // values and the scroll event have to be seen to here.
    m_keyset.setCurrent(std::move(rows.front()));
    setPosition(false, false);
    loadCurrent();
    if (afterScroll)
        afterScroll(*this);
    return true;
}

QVariant Query::doLookup(const QStringList &keyFields, const QVariantList &keyValues, const QStringList &resultFields)
{
    // Declared outside the branch because row points into it until the result is built. A lookup
    // reads only and does not move the current row.
    std::vector<Row> found;
    const Row *row = nullptr;
    if (m_keyed) {
        SqlParams p{m_keyedParams};
        const QString cond = matchConditions(keyFields, keyValues, LocateOptions(), p);
        found = fetch(cond, p, false, 1);
        row = found.empty() ? nullptr : &found.front();
    } else {
        const int r = matchingRow(keyFields, keyValues, LocateOptions());
        row = r < 0 ? nullptr : m_cursor.rowAt(r);
    }
    if (!row)
        return QVariant();
    QVariantList result;
    // Rows hold data values only, so a calculated field among the results gives NULL.
    for (const QString &n : resultFields) {
        Field &f = fieldByName(n);
        result << (f.isCalculated() ? QVariant() : row->values.at(f.index()));
    }
    // One result field gives the bare value, several give a list. When no row is found the answer
    // is NULL in both cases.
    return result.size() == 1 ? result.first() : QVariant(result);
}

bool Query::doGotoBookmark(const Bookmark &b)
{
    if (m_keyed) {
        // A keyed result has no row positions, so only the record id counts; without one, or if
        // the row is gone, the current row is left alone.
        std::optional<Row> row = b.recordId > 0 ? fetchRecord(b.recordId) : std::nullopt;
        if (!row)
            return false;
        m_keyset.setCurrent(std::move(*row));
        return true;
    }
    // Inserts and removals shift the rows, so the id is searched for from the start, and the
    // position is used only for a bookmark that has no id.
    if (b.recordId > 0) {
        for (qint64 r = 0;; ++r) {
            const Row *row = m_cursor.rowAt(r);
            if (!row)
                return false;
            if (row->recordId == b.recordId)
                return m_cursor.moveTo(r);
        }
    }
    return m_cursor.moveTo(b.position);
}

// ---- live results ----

bool Query::rereadCurrent()
{
    Row &row = cursor().current();
    QStringList cols;
    std::vector<size_t> fields;
    // Only fields that come from the base table are read again; the others keep their values. With
    // columnOfField 2, -1, 0 two columns are selected, for fields 0 and 2.
    for (size_t i = 0; i < m_target.columnOfField.size(); ++i) {
        const int column = m_target.columnOfField[i];
        if (column >= 0) {
            cols << sqlName(m_base.info.fields[size_t(column)].name);
            fields.push_back(i);
        }
    }
    if (cols.isEmpty())
        return true;
    auto rs = m_target.db->connection().select(QStringLiteral("SELECT %1 FROM %2 WHERE \"recordid\" = $1")
                                                   .arg(cols.join(QStringLiteral(", ")), quoteIdentifier(m_base.info.physicalName)),
                                               {row.recordId});
    // No row means that the record is no longer in the table; the values in hand are then left
    // untouched.
    if (!rs->next())
        return false;
    for (size_t k = 0; k < fields.size(); ++k)
        row.values[qsizetype(fields[k])] = leniently(rs->value(int(k)), m_defs[fields[k]].type);
    if (!m_keyed)
        m_cursor.storeCurrent();
    return true;
}

void Query::afterWrite(qint64 recordId, const Row &written, bool inserted)
{
    if (m_keyed) {
        // The row in its place in the order; one that no longer meets the
        // query's conditions stays current as written until the caller moves.
        std::optional<Row> row = fetchRecord(recordId);
        // The second try leaves the query's conditions aside. The first row becomes current only
        // if that fails as well.
        if (!row)
            row = fetchRecord(recordId, true);
        if (row)
            m_keyset.setCurrent(std::move(*row));
        else
            m_keyset.first();
        return;
    }
    // In a result that is not keyed the row is kept as written: it is neither moved to its place
    // in the order nor tested against the filter again.
    if (inserted) {
        Row r = written;
        r.recordId = recordId;
        m_cursor.insertRow(std::move(r), appending());
    } else {
        m_cursor.current().values = written.values;
        m_cursor.storeCurrent();
    }
}

bool Query::afterRemove() { return m_keyed ? m_keyset.removeCurrent() : m_cursor.removeCurrent(); }

// ---- reading by key ----

Row Query::keyedRow(RowSet &rows) const
{
    Row r = readRow(rows);
    r.keys.reserve(qsizetype(m_key.size()));
    // Keys start right after the record id and stay as the back end gave them, without conversion
    // to a field type, because they go back into conditions on the same expressions.
    for (size_t i = 0; i < m_key.size(); ++i)
        r.keys << rows.value(m_recordIdColumn + 1 + int(i));
    return r;
}

std::vector<Row> Query::fetch(const QString &condition, SqlParams params, bool reverse, int limit, bool allRows)
{
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY %3")
                      .arg(allRows ? m_allRowsFrom : m_keyedFrom, condition, reverse ? m_orderDown : m_orderUp);
    // A limit of 0 or less reads all rows that meet the condition.
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    std::vector<Row> rows;
    auto rs = m_connection->selectRepeated(sql, params.values);
    while (rs->next())
        rows.push_back(keyedRow(*rs));
    return rows;
}

std::vector<Row> Query::firstRows(int n) { return fetch(m_keyedCondition, SqlParams{m_keyedParams}, false, n); }

std::vector<Row> Query::lastRows(int n)
{
    // Read from the end in the reversed order, then turned round: for rows 1 to 10 and n = 3, the
    // read gives 10, 9, 8 and the caller gets 8, 9, 10.
    std::vector<Row> rows = fetch(m_keyedCondition, SqlParams{m_keyedParams}, true, n);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::vector<Row> Query::fetchBeside(const Row &row, bool after, int n)
{
    // The row must carry its key values, as those made by keyedRow() do. The row itself need not
    // exist any more, since only its keys are compared.
    return rowsBeside(m_key, row.keys, after, n, m_keyedCondition, SqlParams{m_keyedParams},
                      [this](const QString &condition, const SqlParams &params, bool reverse, int limit) {
                          return fetch(condition, params, reverse, limit);
                      });
}

std::vector<Row> Query::rowsAfter(const Row &row, int n) { return fetchBeside(row, true, n); }

std::vector<Row> Query::rowsBefore(const Row &row, int n) { return fetchBeside(row, false, n); }

qint64 Query::estimatedRecordCount(qint64 exactUpTo)
{
    checkActive();
    // Without a table to base an estimate on, the answer is the exact count, whatever exactUpTo
    // says.
    if (m_spanTable.isEmpty())
        return recordCount();
    if (m_keyed)
        return estimatedRows(*m_connection, QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(m_keyedFrom, m_keyedCondition),
                             m_keyedParams, m_spanTable, exactUpTo);
    // A result read as it comes: once read whole (or changed here) its rows
    // are what counts; before, the back end counts no further than needed.
    if (!m_cursor.countsInBackEnd() || m_rowsSql.isEmpty())
        return recordCount();
    return estimatedRows(*m_connection, m_rowsSql, m_rowsParams, m_spanTable, exactUpTo);
}

void Query::moveToFraction(double fraction)
{
    if (!m_keyed) {
        Dataset::moveToFraction(fraction);
        return;
    }
    checkBrowseMode();
    QVariant target;
    const FractionPlace place = placeOfFraction(*this, fraction, &target);
    std::vector<Row> rows;
    if (place == FractionPlace::AtKey) {
        SqlParams p{m_keyedParams};
        // Only the leading key column is compared, so of several rows sharing that value the first
        // in the key's order is taken.
        const QString from = m_keyedCondition + QStringLiteral(" AND ") + atOrAfterLeadingKey(m_key, target, p);
        rows = fetch(from, p, false, 1);
    }
    if (place == FractionPlace::First) {
        first();
        return;
    }
    // Reached with no rows in two cases: the place is neither the start nor a key, or no row lies
    // at or after the key found. Both go to the last row.
    if (rows.empty()) {
        last();
        return;
    }
    m_keyset.setCurrent(std::move(rows.front()));
    setPosition(false, false);
    loadCurrent();
    if (afterScroll)
        afterScroll(*this);
}

double Query::currentFraction()
{
    checkActive();
    if (!m_keyed)
        return Dataset::currentFraction();
    // Tested before eof(), so that an empty result, which can be at both ends, gives 0.
    if (bof() || isEmpty())
        return 0.0;
    if (eof())
        return 1.0;
    // Only the leading key value is used, so rows that share it have the same fraction.
    return fractionOfKey(*this, m_keyset.current().keys.value(0));
}

qint64 Query::countRows()
{
    auto rs = m_connection->select(countSql(m_keyedFrom, m_keyedCondition), m_keyedParams);
    // Counts exactly what the keyed reads can return, the filter included.
    return rs->next() ? rs->value(0).toLongLong() : 0;
}



// The row of the result with this row number; allRows: of the base table
// whatever the query's conditions say (its values and keys as the result
// would have them).
std::optional<Row> Query::fetchRecord(qint64 recordId, bool allRows)
{
    SqlParams p{m_keyedParams};
    // The conditions' values are bound either way: a condition that always holds keeps them named.
    const QString base = allRows ? QStringLiteral("(1=1 OR %1)").arg(m_keyedCondition) : m_keyedCondition;
    // The id comes after the values already bound: with 2 of them it is $3.
    const QString cond = base + QStringLiteral(" AND \"vrecordid\" = ") + p.add(recordId);
    std::vector<Row> rows = fetch(cond, p, false, 1, allRows);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

}
