/*
 * Builds and fills the People table for engine tests, reads a column in either direction and turns
 * engine exceptions into codes that can be compared. The filling function creates the table when
 * it is missing, so a test can start with it on an empty database.
 */
#include "tests/engine/TestTables.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Table.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace testtables {

TableDef people()
{
    TableDef d;
    d.name = QStringLiteral("People");
    d.fields = {fixture::field(QStringLiteral("ID"), FieldType::Integer),
                fixture::field(QStringLiteral("Name"), FieldType::String, 12),
                fixture::field(QStringLiteral("City"), FieldType::String, 10),
                fixture::field(QStringLiteral("Score"), FieldType::Float),
                fixture::field(QStringLiteral("Active"), FieldType::Boolean),
                fixture::field(QStringLiteral("Born"), FieldType::Date)};
    // ByName is not unique and ignores case; ByCityName is not unique and minds case, the defaults
    // of fixture::index.
    d.indexes = {fixture::primary(QStringLiteral("ID")),
                 fixture::index(QStringLiteral("ByName"), QStringLiteral("Name"), false, true),
                 fixture::index(QStringLiteral("ByCityName"), QStringLiteral("City;Name"))};
    return d;
}

void create(Database &db, const TableDef &def)
{
    Table t(db, def.name);
    t.definition() = def;
    t.createTable();
}

void addPeople(Database &db, const std::vector<Person> &rows)
{
    // Later calls add to the same table, so their IDs must not repeat earlier ones: ID is the
    // primary key.
    if (!db.tableExists(QStringLiteral("People")))
        create(db, people());
    Table t(db, QStringLiteral("People"));
    t.open();
    // All rows share one transaction, and the commit is reached only when every post has
    // succeeded.
    TransactionGuard guard(db);
    for (const Person &p : rows) {
        t.append();
        t.fieldByName(QStringLiteral("ID")).setValue(p.id);
        t.fieldByName(QStringLiteral("Name")).setValue(p.name);
        t.fieldByName(QStringLiteral("City")).setValue(p.city);
        t.fieldByName(QStringLiteral("Score")).setValue(p.score);
        t.fieldByName(QStringLiteral("Active")).setValue(p.active);
        t.post();
    }
    guard.commit();
}

QStringList column(Dataset &d, const QString &field)
{
    QStringList values;
    // Moves the dataset's own cursor and leaves it at the end, so a caller has to position it
    // again.
    for (d.first(); !d.eof(); d.next())
        values << d.fieldByName(field).asString();
    return values;
}

QStringList columnBackwards(Dataset &d, const QString &field)
{
    QStringList values;
    // Prepending turns the backward walk round again, so the result can be compared directly with
    // that of column.
    for (d.last(); !d.bof(); d.prior())
        values.prepend(d.fieldByName(field).asString());
    return values;
}

int errorCode(const std::function<void()> &f)
{
    // Other exception types pass through to the caller and fail the test there.
    try {
        f();
    } catch (const EDBISAMEngineError &e) {
        return e.ErrorCode;
    }
    return 0;
}

}
