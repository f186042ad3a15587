/*
 * Joins a prefix and a suffix into a table name, reading the prefix from TolvaVars at the moment
 * of the call, so names follow its current values.
 */
#include "core/CompanyTables.h"

#include "core/TolvaVars.h"

namespace CompanyTables {

QString tableName(const QString &prefix, QLatin1String suffix)
{
    return prefix + suffix;
}

QString StubTable(QLatin1String suffix)
{
    return tableName(TolvaVars::CurrentFileStub, suffix);
}

QString CoreTable(QLatin1String suffix)
{
    return tableName(TolvaVars::AccountsFileCore, suffix);
}

bool isCompanyDatabase(const QStringList &tableNames)
{
    return tableNames.contains(QString(Fixed::Company), Qt::CaseInsensitive);
}

}
