/*
 * Creates and changes physical tables together with their catalog entries. The operations check
 * names and definitions, then run their SQL and the catalog change inside one WriteScope, which
 * counts only once commit() is reached. Renaming and adding an index or a field work on a copy of
 * the StoredTable and assign it to the caller's after the commit, so an error leaves the caller's
 * as it was. Throughout, indexNames runs parallel to info.indexes: entry i names the physical
 * index of definition i, and is empty where the row number serves.
 */
#include "engine/TableSchema.h"
#include "engine/Connection.h"
#include "engine/Dialect.h"
#include "engine/EngineError.h"
#include "engine/Values.h"
#include "engine/WriteScope.h"

#include <QSet>

namespace engine::schema {

namespace {
// Already quoted, so it goes into SQL as it stands and must not be quoted again.
const QString recordIdColumnName = QStringLiteral("\"recordid\"");

[[noreturn]] void badDefinition(const QString &table, const QString &what)
{
    raise(InvalidOperation, QStringLiteral("Invalid definition of table %1: %2").arg(table, what));
}

void checkFields(const QString &table, const std::vector<FieldDef> &fields)
{
    if (fields.empty())
        badDefinition(table, QStringLiteral("no fields"));
    QSet<QString> seen;
    for (const FieldDef &f : fields) {
        // Duplicates are judged by physicalName(), not by the name as typed, so two spellings that
        // give the same physical name are refused.
        const QString key = physicalName(f.name);
        if (f.name.trimmed().isEmpty())
            badDefinition(table, QStringLiteral("a field without a name"));
        if (isRecordIdName(f.name))
            badDefinition(table, QStringLiteral("RecordID is the engine's own row number"));
        if (seen.contains(key))
            badDefinition(table, QStringLiteral("field %1 appears twice").arg(f.name));
        if (f.type == FieldType::String && f.size <= 0)
            badDefinition(table, QStringLiteral("String field %1 needs a size").arg(f.name));
        seen.insert(key);
    }
}

// The primary index a table has when its definition names none: the row number.
bool isRowNumberIndex(const IndexDef &index)
{
    const QStringList names = indexFieldNames(index.fields);
    return index.primary && names.size() == 1 && isRecordIdName(names.first());
}

// Compares the index with those already in info. createTable adds its indexes one by one after
// this check, so a repeated name or a second primary index within one definition is caught here
// too. RecordID is accepted as an index field although it is not in the field list.
void checkIndex(const TableInfo &info, const IndexDef &index, bool replacingRowNumber = false)
{
    const QStringList names = indexFieldNames(index.fields);
    if (names.isEmpty())
        badDefinition(info.logicalName, QStringLiteral("an index without fields"));
    for (const QString &n : names)
        if (!isRecordIdName(n) && !info.field(n))
            badDefinition(info.logicalName, QStringLiteral("index field %1 is not a field of the table").arg(n));
    if (!index.primary && index.name.trimmed().isEmpty())
        badDefinition(info.logicalName, QStringLiteral("a secondary index needs a name"));
    if (index.primary && info.primaryIndex() && !replacingRowNumber)
        badDefinition(info.logicalName, QStringLiteral("a second primary index"));
    if (!index.primary && info.index(index.name))
        raise(InvalidOperation, QStringLiteral("The table %1 already has an index %2").arg(info.logicalName, index.name));
}

// Creates the physical index of info.indexes[i]; records its name in t.
void createIndex(Connection &c, StoredTable &t, size_t i)
{
    const IndexDef &index = t.info.indexes[i];
    const QStringList names = indexFieldNames(index.fields);
    // An index on the row number alone needs no physical index. Its empty name records that, and
    // no index number is used up.
    if (names.size() == 1 && isRecordIdName(names.first())) {
        t.indexNames[i].clear();   // the row id itself orders and identifies
        return;
    }
    const BackendKind kind = c.kind();
    QStringList terms;
    for (const QString &n : names)
        terms << dialect::indexTerm(keyExpression(isRecordIdName(n) ? nullptr : t.info.field(n), index.caseInsensitive, kind),
                                    index.descending, kind);
    const bool unique = index.primary || index.unique;
    // The row number goes last so that rows with equal keys still have a fixed order. A unique
    // index must not get it: with the row number in the key no two entries could ever be equal,
    // and duplicates would pass.
    if (!unique && dialect::indexNeedsRecordId(kind) && !isRecordIdName(names.last()))
        terms << dialect::indexTerm(recordIdColumnName, false, kind);
    // Built from the table's id and a running number, for example vx7_3 for table 7 when
    // nextIndexNumber is 3, which then becomes 4. The raised number has to reach the catalog with
    // the caller's update, or a later index would be given the same name. As the table's name is
    // not part of it, renaming the table leaves the index names valid.
    const QString name = QStringLiteral("vx%1_%2").arg(t.id).arg(t.nextIndexNumber++);
    c.exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
               .arg(unique ? QStringLiteral("UNIQUE ") : QString(), quoteIdentifier(name),
                    quoteIdentifier(t.info.physicalName), terms.join(QStringLiteral(", "))));
    t.indexNames[i] = name;
}

QString columnList(const StoredTable &t)
{
    QStringList cols;
    for (const FieldDef &f : t.info.fields)
        cols << sqlName(f.name);
    return cols.join(QStringLiteral(", "));
}

QString columnDefinition(Connection &c, const FieldDef &f)
{
    QString d = sqlName(f.name) + u' ' + c.columnType(f.type, f.size);
    if (isTextType(f.type))
        d += dialect::textColumnCollation(c.kind());
    return d;
}

QVariant storedMemoOrValue(FieldType type, const QVariant &v, BackendKind kind)
{
    return type == FieldType::Memo ? storedMemo(v, kind) : v;
}

bool physicalTableExists(Connection &c, const QString &physical)
{
    const QStringList names = c.tableNames();
    // Names that differ only in case count as the same table.
    for (const QString &n : names)
        if (n.compare(physical, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
}

bool isRecordIdName(const QString &name) { return name.trimmed().compare(QLatin1String("recordid"), Qt::CaseInsensitive) == 0; }

QStringList indexFieldNames(const QString &fields)
{
    QStringList names;
    for (const QString &part : fields.split(u';')) {
        const QString n = part.trimmed();
        if (!n.isEmpty())
            names << n;
    }
    return names;
}

QString keyExpression(const FieldDef *def, bool caseInsensitive, BackendKind kind)
{
    if (!def)
        return recordIdColumnName;
    const QString col = sqlName(def->name);
    // Case is folded for text fields only; a number or date in a case-insensitive index stays a
    // plain column. Indexes and locates need the same expression, because a database uses an
    // expression index only for a query that repeats its expression.
    return caseInsensitive && isTextType(def->type) ? dialect::foldCase(col, kind) : col;
}

StoredTable createTable(Connection &c, const TableDef &def)
{
    const QString name = def.name.trimmed();
    if (name.isEmpty())
        raise(InvalidOperation, QStringLiteral("A table needs a name"));
    if (catalog::isEngineTable(physicalName(name)))
        raise(InvalidOperation, QStringLiteral("%1 is a name the engine keeps for itself").arg(name));
    checkFields(name, def.fields);

    StoredTable t;
    t.info.logicalName = name;
    t.info.physicalName = physicalName(name);
    t.info.fields = def.fields;
    t.info.description = def.description;
    t.info.userVersion = def.userVersion;
    t.info.lastAutoInc = def.lastAutoInc;
    for (const IndexDef &index : def.indexes) {
        checkIndex(t.info, index);
        IndexDef x = index;
        // A primary index carries no name and is unique whatever the definition says. It goes to
        // the front, ahead of the secondary indexes, which keep the order they were given in.
        if (x.primary) {
            x.name.clear();
            x.unique = true;
            t.info.indexes.insert(t.info.indexes.begin(), x);
        } else {
            t.info.indexes.push_back(x);
        }
    }
    // Without a primary index in the definition the row number becomes one, so each table has a
    // primary index from here on.
    if (!t.info.primaryIndex()) {
        IndexDef primary;
        primary.fields = QStringLiteral("RecordID");
        primary.primary = true;
        primary.unique = true;
        t.info.indexes.insert(t.info.indexes.begin(), primary);
    }
    // One empty name for each definition, made after the last insertion so that both lists have
    // the same length when createIndex writes by position.
    t.indexNames.assign(t.info.indexes.size(), QString());

    // The catalog is there: every connection makes it when it opens (a new
    // file written by copyTable makes it first).
    WriteScope scope(c);
    // Both places are asked, as a physical table may exist that the catalog does not know.
    if (catalog::load(c, name) || physicalTableExists(c, t.info.physicalName))
        raise(InvalidOperation, QStringLiteral("The table %1 already exists").arg(name));
    // The entry is written before the indexes are made, because createIndex puts t.id into their
    // names. The update further down then records those names and the next free number.
    catalog::insert(c, t);
    QStringList cols{dialect::recordIdColumn(c.kind())};
    for (const FieldDef &f : t.info.fields)
        cols << columnDefinition(c, f);
    c.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(t.info.physicalName), cols.join(QStringLiteral(", "))));
    for (size_t i = 0; i < t.info.indexes.size(); ++i)
        createIndex(c, t, i);
    catalog::update(c, t);
    scope.commit();
    return t;
}

void dropTable(Connection &c, const StoredTable &t)
{
    WriteScope scope(c);
    // IF EXISTS lets the catalog entry be removed even when the physical table is already gone.
    c.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdentifier(t.info.physicalName)));
    catalog::remove(c, t.id);
    scope.commit();
}

void emptyTable(Connection &c, const StoredTable &t)
{
    WriteScope scope(c);
    // Only the rows go. The catalog entry is not touched, and with it the last AutoInc value
    // stays.
    c.exec(QStringLiteral("DELETE FROM %1").arg(quoteIdentifier(t.info.physicalName)));
    scope.commit();
}

void renameTable(Connection &c, StoredTable &t, const QString &newName)
{
    const QString name = newName.trimmed();
    if (name.isEmpty() || catalog::isEngineTable(physicalName(name)))
        raise(InvalidOperation, QStringLiteral("Invalid table name '%1'").arg(newName));
    WriteScope scope(c);
    const QString newPhysical = physicalName(name);
    // When old and new name give the same physical name, only the logical name in the catalog
    // changes. The check for an existing table has to be skipped then, since it would find this
    // very table.
    if (newPhysical != t.info.physicalName) {
        if (catalog::load(c, name) || physicalTableExists(c, newPhysical))
            raise(InvalidOperation, QStringLiteral("The table %1 already exists").arg(name));
        c.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                   .arg(quoteIdentifier(t.info.physicalName), quoteIdentifier(newPhysical)));
    }
    StoredTable renamed = t;
    renamed.texts.reset();
    renamed.info.logicalName = name;
    renamed.info.physicalName = newPhysical;
    catalog::update(c, renamed);
    scope.commit();
    t = renamed;
}

void addIndex(Connection &c, StoredTable &t, const IndexDef &index)
{
    StoredTable changed = t;
    changed.texts.reset();
    // A table ordered by its row number may be given a primary index of its
    // own: it takes the row number's place (the rows must be unique on it).
    const IndexDef *primary = changed.info.primaryIndex();
    // Allowed only while the present primary index is the row number alone; a primary index on
    // real fields is not replaced, and checkIndex refuses the second one.
    const bool replacing = index.primary && primary && isRowNumberIndex(*primary);
    checkIndex(changed.info, index, replacing);
    IndexDef x = index;
    if (x.primary) {
        x.name.clear();
        x.unique = true;
    }
    size_t position = changed.info.indexes.size();
    if (replacing) {
        // The position is taken from the pointer into changed.info.indexes, so nothing may be
        // added to that list between primaryIndex() and here. The slot in indexNames exists
        // already and is filled by createIndex.
        position = size_t(primary - changed.info.indexes.data());
        changed.info.indexes[position] = x;
    } else {
        changed.info.indexes.push_back(x);
        // The name list has to grow with the definitions, as createIndex writes to
        // indexNames[position].
        changed.indexNames.push_back(QString());
    }
    WriteScope scope(c);
    createIndex(c, changed, position);
    catalog::update(c, changed);
    scope.commit();
    t = changed;
}

void addField(Connection &c, StoredTable &t, const FieldDef &field)
{
    StoredTable changed = t;
    changed.texts.reset();
    changed.info.fields.push_back(field);
    // The whole list is checked with the new field in it, which is how a name the table already
    // has is found.
    checkFields(t.info.logicalName, changed.info.fields);
    WriteScope scope(c);
    c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteIdentifier(t.info.physicalName), columnDefinition(c, field)));
    catalog::update(c, changed);
    scope.commit();
    t = changed;
}

void copyTable(Connection &src, const StoredTable &t, Connection &dest, const QString &destName)
{
    TableDef def;
    def.name = destName;
    def.fields = t.info.fields;
    def.indexes = t.info.indexes;
    def.description = t.info.description;
    def.userVersion = t.info.userVersion;
    // Read from the source's catalog at the time of the copy rather than taken from t, whose value
    // may be older.
    def.lastAutoInc = catalog::lastAutoInc(src, t.id);
    // Must come before anything is dropped: the destination is deleted first, which would here be
    // the source with its rows.
    if (&src == &dest && physicalName(destName) == t.info.physicalName)
        raise(InvalidOperation, QStringLiteral("A table cannot be copied onto itself"));

    // This outer scope joins the drop, the creation and the inserts. Until it commits, an error
    // part way brings the old destination table back.
    WriteScope scope(dest);
    catalog::ensure(dest);
    // A table the catalog knows is dropped together with its entry; one that exists only
    // physically is dropped directly. Either would make createTable refuse the name.
    if (auto old = catalog::load(dest, destName))
        dropTable(dest, *old);
    else if (physicalTableExists(dest, physicalName(destName)))
        dest.exec(QStringLiteral("DROP TABLE %1").arg(sqlName(destName)));
    const StoredTable copy = createTable(dest, def);

    QStringList placeholders;
    for (size_t i = 0; i < t.info.fields.size(); ++i)
        placeholders << QStringLiteral("$%1").arg(i + 1);
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quoteIdentifier(copy.info.physicalName), columnList(copy),
                                    placeholders.join(QStringLiteral(", ")));
    // The row number is not among the copied columns, so the destination numbers the rows itself.
    // Reading in row number order keeps their sequence.
    auto rows = src.select(QStringLiteral("SELECT %1 FROM %2 ORDER BY \"recordid\"")
                               .arg(columnList(t), quoteIdentifier(t.info.physicalName)));
    QVariantList values;
    while (rows->next()) {
        values.clear();
        // Each value is first decoded from the source's stored form into the field's type, then a
        // memo is put into the form the destination needs. This is what lets a memo of raw bytes
        // move between back ends that store it differently.
        for (size_t i = 0; i < t.info.fields.size(); ++i)
            values << storedMemoOrValue(t.info.fields[i].type, fromStoredValue(rows->value(int(i)), t.info.fields[i].type),
                                        dest.kind());
        dest.exec(insert, values);
    }
    scope.commit();
}

}

namespace engine::schema {

// Gives every index definition a new physical index. It drops none, and expects the old ones to
// have gone with the old table. Numbering goes on from nextIndexNumber, so earlier names do not
// come back. It opens no WriteScope, so the indexes and the catalog update are one unit only
// within the caller's.
void recreateIndexes(Connection &c, StoredTable &t)
{
    t.texts.reset();
    t.indexNames.assign(t.info.indexes.size(), QString());
    for (size_t i = 0; i < t.info.indexes.size(); ++i)
        createIndex(c, t, i);
    catalog::update(c, t);
}

}
