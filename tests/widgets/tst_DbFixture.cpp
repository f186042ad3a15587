/*
 * Builds the database that widget tests run on: it creates and fills the tables, opens one behind
 * a data source and provides a second session for lock conflicts. The test database is made in the
 * constructor, and the other objects are built on it and released before it. Tables must be
 * created before open() is called on them.
 */
#include "tests/widgets/tst_DbFixture.h"
#include "tests/support/CompanyTestDb.h"

#include "engine/FieldDefs.h"
#include "engine/WriteScope.h"

#include <QDate>
#include <stdexcept>

using namespace engine;

namespace {

// Counts across fixtures, so the second sessions made in one process get different names.
int sessionCount = 0;

FieldDef field(const QString &name, FieldType type, int size = 0)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

IndexDef primary(const QString &fields)
{
    IndexDef i;
    i.primary = true;
    i.unique = true;
    i.fields = fields;
    return i;
}

}

DbFixture::DbFixture(const QString &backend)
{
    QString why;
    m_database = CompanyTestDb::create(backend, &why);
    if (!m_database)
        throw std::runtime_error(why.toStdString());
    m_db = &m_database->db();
}

engine::Session &DbFixture::session()
{
    return m_database->session();
}

QString DbFixture::folder() const
{
    return m_database->location();
}

// Releases dependents first: the source before its table, and the second database before the
// session it was built on.
DbFixture::~DbFixture()
{
    m_source.reset();
    m_table.reset();
    m_otherDb.reset();
    m_otherSession.reset();
}

void DbFixture::createPeople(int rows, const QString &name)
{
    Table t(*m_db, name);
    t.definition().fields = {field(QStringLiteral("ID"), FieldType::Integer),
                             field(QStringLiteral("Name"), FieldType::String, 10),
                             field(QStringLiteral("City"), FieldType::String, 10),
                             field(QStringLiteral("Active"), FieldType::Boolean),
                             field(QStringLiteral("Born"), FieldType::Date),
                             field(QStringLiteral("Seen"), FieldType::DateTime),
                             field(QStringLiteral("Notes"), FieldType::Memo),
                             field(QStringLiteral("Score"), FieldType::Float)};
    t.definition().indexes = {primary(QStringLiteral("ID"))};
    t.createTable();
    t.open();
    // The rows are written in one transaction, so the commit must come after the last post.
    TransactionGuard guard(*m_db);
    for (int i = 1; i <= rows; ++i) {
        t.append();
        t.fieldByName(QStringLiteral("ID")).setAsInteger(i);
        t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Name %1").arg(i));
        // Tests depend on these values. Row 2 gets "C2", Active true, 3 January 2000 and 0.5,
        // while row 3 wraps to "C0". Seen and Notes are left unset.
        t.fieldByName(QStringLiteral("City")).setAsString(QStringLiteral("C%1").arg(i % 3));
        t.fieldByName(QStringLiteral("Active")).setAsBoolean(i % 2 == 0);
        t.fieldByName(QStringLiteral("Born")).setAsDate(QDate(2000, 1, 1).addDays(i));
        t.fieldByName(QStringLiteral("Score")).setAsFloat(i / 4.0);
        t.post();
    }
    guard.commit();
}

void DbFixture::createCities()
{
    Table t(*m_db, QStringLiteral("Cities"));
    t.definition().fields = {field(QStringLiteral("Code"), FieldType::String, 4),
                             field(QStringLiteral("Title"), FieldType::String, 20)};
    t.definition().indexes = {primary(QStringLiteral("Code"))};
    t.createTable();
    t.open();
    const QStringList titles{QStringLiteral("Ashford"), QStringLiteral("Bexley"), QStringLiteral("Croydon")};
    for (int i = 0; i < titles.size(); ++i) {
        t.append();
        // Codes C0 to C2 match the City values in People, so lookups find a title.
        t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("C%1").arg(i));
        t.fieldByName(QStringLiteral("Title")).setAsString(titles.at(i));
        t.post();
    }
}

Table &DbFixture::open(const QString &table)
{
    // The old source points at the old table, so it goes first. References returned by an earlier
    // call are invalid afterwards.
    m_source.reset();
    m_table = std::make_unique<Table>(*m_db, table);
    m_table->open();
    m_source = std::make_unique<DataSource>(m_table.get());
    return *m_table;
}

Database &DbFixture::otherUser()
{
    // Created on first use and then reused, so repeated calls give the same second user.
    if (!m_otherDb) {
        const int n = ++sessionCount;
        m_otherSession = std::make_unique<Session>(QStringLiteral("WidgetOther%1").arg(n));
        m_otherSession->setLockRetryCount(0);
        m_database->pointSession(*m_otherSession);
        m_otherDb = std::make_unique<Database>(*m_otherSession, QStringLiteral("WidgetOtherDb%1").arg(n));
        m_database->pointDatabase(*m_otherDb);
    }
    return *m_otherDb;
}
