#pragma once
// What the company creation and deletion tests share: a world of their own
// (start-up, program and INI folders, fresh global settings, a main session
// with its creation database and an administration session) on one back
// end, and creating companies through the creation dialog as a user does.
#include "core/CreateComp.h"
#include "core/TolvaVars.h"
#include "engine/Catalog.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "engine/postgres/PgConnection.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <memory>

namespace CompanyTest {

inline bool serverConfigured()
{
    return TestServer::configured();
}

inline engine::RemoteSettings serverSettings()
{
    return TestServer::settings();
}

inline QString uniqueName(const QString &stem)
{
    return QStringLiteral("%1_%2_%3")
        .arg(stem)
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->bounded(100000000));
}

// Points the process (and the processes it starts) at a PostgreSQL database
// of its own as the database server, so that the server database "PFX" and
// the company names of one test meet no other test's; dropped at the end.
class OwnServerCatalog
{
public:
    OwnServerCatalog() : m_name(uniqueName(QStringLiteral("vt_company")).toLower())
    {
        m_wasSet = qEnvironmentVariableIsSet("VANTORELL_PG_DATABASE");
        m_saved = qgetenv("VANTORELL_PG_DATABASE");
        qputenv("VANTORELL_PG_DATABASE", m_name.toUtf8());
    }
    ~OwnServerCatalog()
    {
        if (m_wasSet)
            qputenv("VANTORELL_PG_DATABASE", m_saved);
        else
            qunsetenv("VANTORELL_PG_DATABASE");
        try {
            engine::PgConnection::open(serverSettings(), QStringLiteral("postgres"))
                ->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(engine::quoteIdentifier(m_name)));
        } catch (const EDBISAMEngineError &e) {
            qWarning("leaving database %s behind: %s", qPrintable(m_name), qPrintable(e.Message));
        }
    }
    OwnServerCatalog(const OwnServerCatalog &) = delete;
    OwnServerCatalog &operator=(const OwnServerCatalog &) = delete;

private:
    QString m_name;
    bool m_wasSet = false;
    QByteArray m_saved;
};

// The server folder beside which new server companies are made.
inline QString serverParent()
{
    return QStringLiteral("\\vantorell\\");
}

// One test's world on the back end "sqlite" (folder companies) or
// "postgres" (server companies beside the server database "PFX").
class World
{
public:
    explicit World(const QString &backend) : remote(backend == QLatin1String("postgres"))
    {
        static int counter = 0;
        ++counter;
        TolvaVars::ClearVars();
        TolvaVars::StartupDir = folders.startupDir();
        if (remote)
            catalog = std::make_unique<OwnServerCatalog>();
        main = std::make_unique<engine::Session>(QStringLiteral("CompanyTestMain%1").arg(counter));
        admin = std::make_unique<engine::Session>(QStringLiteral("CompanyTestAdmin%1").arg(counter));
        if (remote) {
            for (engine::Session *s : {main.get(), admin.get()}) {
                s->setSessionType(engine::SessionType::Remote);
                s->setRemoteSettings(serverSettings());
            }
            engine::ServerAdmin(serverSettings())
                .addDatabase(QStringLiteral("PFX"), QStringLiteral("prefix"), serverParent() + QStringLiteral("PFX"));
        }
        main->open();
        createDatabase = std::make_unique<engine::Database>(*main, QStringLiteral("CRMCreate"));
    }
    ~World()
    {
        createDatabase.reset();
        admin.reset();
        main.reset();
        catalog.reset();
        TolvaVars::ClearVars();
    }
    World(const World &) = delete;
    World &operator=(const World &) = delete;

    // The database a company of the list is opened as (a folder, or the
    // server database of that name), on a session of its own.
    std::unique_ptr<engine::Database> openCompany(const QString &database, engine::Session &session)
    {
        static int counter = 0;
        auto db = std::make_unique<engine::Database>(session, QStringLiteral("CompanyTestOpen%1").arg(++counter));
        if (remote)
            db->setRemoteDatabase(database);
        else
            db->setDirectory(database);
        db->open();
        return db;
    }

    TempFolders folders;
    const bool remote;
    std::unique_ptr<OwnServerCatalog> catalog;
    std::unique_ptr<engine::Session> main;
    std::unique_ptr<engine::Session> admin;
    std::unique_ptr<engine::Database> createDatabase;
};

inline engine::FieldDef field(const QString &name, engine::FieldType type, int size = 0)
{
    engine::FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

// Types the company's name as a user does and leaves the box.
inline void typeCompanyName(TCreateComp &dialog, const QString &name)
{
    dialog.CompanyEdit->setText(name);
    dialog.CompanyEditExit();
}

// Creates one company in an open creation dialog; the confirmation box is
// answered. Returns what the dialog gives as the new company's database.
inline QString createCompany(TCreateComp &dialog, const QString &name, const QString &email = QString())
{
    typeCompanyName(dialog, name);
    dialog.Edit7->setText(email);
    ScriptedDialogs boxes;
    boxes.message(mtConfirmation, mrOk).text(QStringLiteral("Database has been created")).buttons(mbOK);
    dialog.SpeedButton1->click();
    return dialog.NewCompanyDatabase;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

}

// The back ends a test runs on, as data rows; the postgres row is skipped
// without a configured server.
#define COMPANY_BACKEND_ROWS()                                                                             \
    do {                                                                                                   \
        QTest::addColumn<QString>("backend");                                                              \
        QTest::newRow("sqlite") << QStringLiteral("sqlite");                                               \
        QTest::newRow("postgres") << QStringLiteral("postgres");                                           \
    } while (false)

#define COMPANY_SKIP_WITHOUT_SERVER(backend)                                                               \
    do {                                                                                                   \
        if ((backend) == QLatin1String("postgres") && !CompanyTest::serverConfigured())                    \
            QSKIP("VANTORELL_PG_PORT is not set: no PostgreSQL server for this row");                      \
    } while (false)
