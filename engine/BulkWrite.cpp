#include "engine/BulkWrite.h"

#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/Logging.h"

namespace engine {

BulkWrite::BulkWrite(Database &db) : m_db(db)
{
    // A server keeps its own cache; a SQLite connection's is its own memory.
    Connection &c = db.connection();
    if (c.kind() != BackendKind::Sqlite)
        return;
    auto r = c.select(QStringLiteral("PRAGMA cache_size"));
    const long long usual = r->next() ? r->value(0).toLongLong() : 0;
    while (r->next()) {
    }
    // Only ever smaller: a cache set in kilobytes (negative) or in pages of
    // at least 4 kB (positive).
    if (usual == 0 || (usual < 0 && -usual <= cacheKb) || (usual > 0 && usual * 4 <= cacheKb))
        return;
    c.exec(QStringLiteral("PRAGMA cache_size=-%1").arg(cacheKb));
    m_usual = usual;
}

BulkWrite::~BulkWrite()
{
    if (m_usual == 0)
        return;
    try {
        m_db.connection().exec(QStringLiteral("PRAGMA cache_size=%1").arg(m_usual));
    } catch (...) {
        logCaughtFailure(lcEngine(), "Giving the database its usual page cache back");
    }
}

}
