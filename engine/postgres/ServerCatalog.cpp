#include "engine/postgres/ServerCatalog.h"
#include "engine/Catalog.h"
#include "engine/EngineError.h"
#include "engine/postgres/PgConnection.h"

#include <QCryptographicHash>

namespace engine::pg {

QString serverDatabaseName()
{
    const QString name = qEnvironmentVariable("VANTORELL_PG_DATABASE");
    return name.isEmpty() ? QStringLiteral("vantorell") : name;
}

QString pathKey(const QString &path)
{
    QString key = path.trimmed();
    key.replace(u'/', u'\\');
    // "C:\" keeps its backslash: without it the text names another folder.
    while (key.size() > 1 && key.endsWith(u'\\') && !(key.size() == 3 && key[1] == u':'))
        key.chop(1);
    return key.toCaseFolded();
}

QString schemaNameForPath(const QString &path)
{
    const QString key = pathKey(path);
    const qsizetype cut = std::max(key.lastIndexOf(u'\\'), key.lastIndexOf(u':'));
    QString part;
    for (QChar c : key.mid(cut + 1)) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        part += plain ? c : QChar(u'_');
        if (part.size() == 40)
            break;
    }
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("db_") + (part.isEmpty() ? QString() : part + u'_') + QString::fromLatin1(hash);
}

bool catalogExists(PgConnection &conn)
{
    auto r = conn.select(QStringLiteral("SELECT to_regclass('vantorell_catalog.databases') IS NOT NULL"));
    return r->next() && r->value(0).toBool();
}

QStringList databaseNames(PgConnection &conn)
{
    QStringList names;
    if (!catalogExists(conn))
        return names;
    auto r = conn.select(QStringLiteral("SELECT name FROM vantorell_catalog.databases ORDER BY name_key"));
    while (r->next())
        names << r->value(0).toString();
    return names;
}

std::optional<ServerDatabase> findServerDatabase(PgConnection &conn, const QString &name)
{
    if (!catalogExists(conn))
        return std::nullopt;
    auto r = conn.select(QStringLiteral("SELECT d.name, d.description, d.path, p.schema_name "
                                        "FROM vantorell_catalog.databases d "
                                        "JOIN vantorell_catalog.paths p ON p.path_key = d.path_key "
                                        "WHERE d.name_key = $1"),
                         {name.trimmed().toCaseFolded()});
    if (!r->next())
        return std::nullopt;
    return ServerDatabase{r->value(0).toString(), r->value(1).toString(), r->value(2).toString(),
                          r->value(3).toString()};
}

void ensureSchema(PgConnection &conn, const QString &schema)
{
    const QString exists = QStringLiteral("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = $1");
    if (conn.select(exists, {schema})->next())
        return;
    const bool own = !conn.inTransaction();
    if (own)
        conn.begin();
    try {
        // Two sessions creating one schema at once wait for each other here.
        const QByteArray digest = QCryptographicHash::hash(schema.toUtf8(), QCryptographicHash::Sha1);
        const qint32 key = qint32(quint32(uchar(digest[0])) << 24 | quint32(uchar(digest[1])) << 16
                                  | quint32(uchar(digest[2])) << 8 | quint32(uchar(digest[3])));
        conn.exec(QStringLiteral("SELECT pg_advisory_xact_lock(1447383875, $1::integer)"), {key});
        if (!conn.select(exists, {schema})->next()) {
            // The group role of the program's users owns it (when this role
            // may act for it), so every user may change what is in it. No
            // other role may reach it: a role that could create here could
            // plant a function or operator that a user's query then runs
            // with that user's rights.
            conn.exec(QStringLiteral("CREATE SCHEMA ") + quoteIdentifier(schema)
                      + (conn.actsForGroup() ? QStringLiteral(" AUTHORIZATION vantorell_users") : QString()));
            conn.exec(QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM PUBLIC").arg(quoteIdentifier(schema)));
        }
        if (own)
            conn.commit();
    } catch (...) {
        if (own && conn.inTransaction())
            conn.rollback();
        throw;
    }
}

}
