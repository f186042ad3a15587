/*
 * Builds an engine session and database in the constructor and takes them down in the destructor,
 * so the data lasts as long as the object. An empty serverName marks the folder back end; teardown
 * and postgres() both go by it.
 */
#pragma once
// A database of a benchmark run on one back end: a fresh folder, or a fresh
// database on the test PostgreSQL (bench/support/BenchPg.h) removed at the end.
#include "bench/support/BenchPg.h"
#include "engine/Database.h"
#include "engine/Logging.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace bench {

struct BenchDatabase {
    std::unique_ptr<QTemporaryDir> dir;
    QString serverName;
    std::unique_ptr<engine::Session> session;
    std::unique_ptr<engine::Database> db;

    // tag: what the server database's name says (with the process id).
    BenchDatabase(bool postgres, const QString &tag)
    {
        static int n = 0;
        session = std::make_unique<engine::Session>(QStringLiteral("BenchSession%1").arg(++n));
        db = std::make_unique<engine::Database>(*session, QStringLiteral("BenchDB%1").arg(n));
        if (postgres) {
            // Tag "grid" in process 4321 gives bench_grid_4321; n is left out, so PostgreSQL
            // instances alive together need different tags.
            serverName = QStringLiteral("bench_%1_%2").arg(tag).arg(QCoreApplication::applicationPid());
            engine::ServerAdmin(server()).addDatabase(serverName, QStringLiteral("benchmark"), QStringLiteral("/bench/") + serverName);
            session->setSessionType(engine::SessionType::Remote);
            session->setRemoteSettings(server());
            db->setRemoteDatabase(serverName);
        } else {
            dir = std::make_unique<QTemporaryDir>();
            db->setDirectory(dir->path());
        }
    }
    ~BenchDatabase()
    {
        // The database is built on the session, so it goes first, and both go before the server
        // database is removed.
        db.reset();
        session.reset();
        if (!serverName.isEmpty()) {
            try {
                engine::ServerAdmin(server()).removeDatabase(serverName, true);
            } catch (...) {
                // An exception leaving a destructor would end the program, so a failed removal is
                // only logged.
                engine::logCaughtFailure(engine::lcEngine(), "Removing the benchmark's server database");
            }
        }
    }
    BenchDatabase(const BenchDatabase &) = delete;
    BenchDatabase &operator=(const BenchDatabase &) = delete;

    bool postgres() const { return !serverName.isEmpty(); }
    // Call this for the folder back end only: dir is null on PostgreSQL.
    QString databaseFile() const { return QDir(dir->path()).filePath(QStringLiteral("vantorell.db")); }
};

}
