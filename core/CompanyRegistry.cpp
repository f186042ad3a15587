/*
 * Keeps the numbered text files that describe folder companies, and builds and filters company
 * lists. listCompanies takes its entries from those files or from the server, and
 * keepCompanyDatabases then drops those that databaseKind does not recognise as companies. For a
 * new company, nextLocalCompanyNumber finds the number under which writeRegistryFile can store it.
 * Nothing is cached, so each call looks at the disk or the session afresh. File failures raise,
 * while engine failures met when classifying a database are logged and turned into a kind.
 */
#include "core/CompanyRegistry.h"

#include "core/CRMPrjConst.h"
#include "core/CompanyTables.h"
#include "core/Logging.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Logging.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "platform/DialogService.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <stdexcept>

namespace CompanyRegistry {

namespace {

// The three parts go into one arg() call, so a path that itself contains "%3" is not taken for a
// placeholder.
[[noreturn]] void fileError(const QString &what, const QString &path, const QString &why)
{
    throw std::runtime_error(QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), why)
                                 .toStdString());
}

// The three lines of a registry file; missing lines are empty.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fileError(QStringLiteral("Cannot read the company file"), path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fileError(QStringLiteral("Cannot read the company file"), path, file.errorString());
    QString text = QString::fromUtf8(bytes);
    // CR LF must go first. Replacing single CRs first would turn each pair into two line breaks
    // and move the name from index 2 to index 4.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    while (lines.size() < 3)
        lines << QString();
    return lines;
}

}

QString companyStub(int n)
{
    return QStringLiteral("CRMData%1").arg(n);
}

QString registryFileName(int n)
{
    return companyStub(n) + QStringLiteral(".con");
}

QString registryFilePath(const QString &dir, int n)
{
    return Paths::matchFileCase(QDir(dir).filePath(registryFileName(n)));
}

QString companyFolder(const QString &folder, int n)
{
    return QDir::cleanPath(QDir(folder).filePath(companyStub(n)));
}

bool existsIgnoringCase(const QString &path)
{
    return QFileInfo::exists(Paths::matchFileCase(path));
}

CompanyList scanLocalCompanies(const QString &dir)
{
    // One listing of the folder serves the 999 names.
    QHash<QString, QString> entries;   // lower-case name -> name
    const QDir folder(dir);
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    const QSet<QString> exact(names.begin(), names.end());
    for (const QString &name : names) {
        const QString key = name.toLower();
        // Where names differ only in letter case, the first in the listing's order is kept.
        if (!entries.contains(key))
            entries.insert(key, name);
    }
    CompanyList list;
    for (int n = FirstCompanyNumber; n <= LastCompanyNumber; ++n) {
        const QString wanted = registryFileName(n);
        // The exact name first, else any letter case.
        QString found;
        if (exact.contains(wanted))
            found = wanted;
        else
            found = entries.value(wanted.toLower());
        if (found.isEmpty())
            continue;
        // Reading comes before both appends, so the two lists stay equally long. One unreadable
        // file ends the whole scan with an exception.
        const QStringList lines = readLines(folder.filePath(found));
        list.databases << lines.at(0);
        list.names << lines.at(2);
    }
    return list;
}

void writeRegistryFile(const QString &dir, int n, const QString &folder, const QString &stub, const QString &name)
{
    const QString path = registryFilePath(dir, n);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an existing
    // registry file stays whole until the new one is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fileError(QStringLiteral("Cannot write the company file"), path, file.errorString());
    const QString text = folder + QStringLiteral("\r\n") + stub + QStringLiteral("\r\n") + name + QStringLiteral("\r\n");
    const QByteArray bytes = text.toUtf8();
    // A short write skips the commit, and the temporary file is then discarded.
    if (file.write(bytes) != bytes.size() || !file.commit())
        fileError(QStringLiteral("Cannot write the company file"), path, file.errorString());
}

int nextLocalCompanyNumber(qsizetype listedCompanies, const QString &programDir, const QString &startupDir)
{
    // The search starts above the count and does not fill gaps below it. With 2 companies listed
    // and folder CRMData3 present, 3 is refused and 4 is returned if both its names are free. With
    // 999 listed the loop does not run and the result is 0.
    for (qsizetype n = listedCompanies + 1; n <= LastCompanyNumber; ++n) {
        const int number = int(n);
        if (!existsIgnoringCase(companyFolder(programDir, number))
            && !existsIgnoringCase(QDir(startupDir).filePath(registryFileName(number))))
            return number;
    }
    return 0;
}

namespace {

enum class DatabaseKind { Company, Other, Unreadable };

// What a database of the session is; a database that is there but whose
// tables cannot be read (the server refuses this user) is Unreadable.
DatabaseKind databaseKind(engine::Session &session, const QString &database)
{
    // A registry file without a first line gives an empty entry, which is dropped before the
    // session is asked about it.
    if (database.trimmed().isEmpty())
        return DatabaseKind::Other;
    if (session.sessionType() == engine::SessionType::Remote) {
        // Opening a server database makes the engine's own tables in it: a
        // look at another path's database must leave it as it was. The
        // server's catalog tells without opening it, and without this
        // user's rights on its tables, whether it holds a company at all; one
        // that holds none (a prefix for new companies) is no company this
        // user is missing.
        try {
            if (!engine::serverDatabaseHasTable(session.remoteSettings(), database, CompanyTables::Fixed::Company))
                return DatabaseKind::Other;
        } catch (const EDBISAMEngineError &e) {
            engine::logCaughtFailure(lcCore(), "Looking for a company in a server database");
            return e.ErrorCode == engine::ConnectionFailed ? DatabaseKind::Other : DatabaseKind::Unreadable;
        }
    }
    // A remote database gets here only when the catalog lists the company table, so opening it
    // adds nothing to a foreign one.
    try {
        return CompanyTables::isCompanyDatabase(session.database(database).tableNames()) ? DatabaseKind::Company
                                                                                          : DatabaseKind::Other;
    } catch (const EDBISAMEngineError &e) {
        engine::logCaughtFailure(lcCore(), "Reading the tables of a database");
        // A failed connection counts as no company and is dropped silently. Any other engine error
        // means that something is there, which keepCompanyDatabases reports to the user.
        return e.ErrorCode == engine::ConnectionFailed ? DatabaseKind::Other : DatabaseKind::Unreadable;
    }
}

}

bool isCompanyDatabase(engine::Session &session, const QString &database)
{
    // Unreadable counts as no here, and the user is not told.
    return databaseKind(session, database) == DatabaseKind::Company;
}

void keepCompanyDatabases(engine::Session &session, CompanyList &list)
{
    QStringList unreadable;
    // Going backwards keeps the positions still to be visited valid after a removal.
    for (qsizetype i = list.databases.size() - 1; i >= 0; --i) {
        const DatabaseKind kind = databaseKind(session, list.databases.at(i));
        if (kind == DatabaseKind::Company)
            continue;
        // Prepending restores the list's order in the message. Server lists have no names, so the
        // database name stands in; it must be read before the entry is removed.
        if (kind == DatabaseKind::Unreadable)
            unreadable.prepend(list.names.value(i, list.databases.at(i)));
        list.databases.removeAt(i);
        if (i < list.names.size())
            list.names.removeAt(i);
    }
    if (!unreadable.isEmpty())
        Dialogs::messageDlg(CRMPrjConst::companiesUnreadableMessage(unreadable), mtError, mbOK);
}

CompanyList listCompanies(engine::Session &session, const QString &startupDir)
{
    if (session.sessionType() == engine::SessionType::Remote) {
        CompanyList list;
        // A failure to reach the server is not caught here and goes to the caller.
        list.databases = engine::serverDatabaseNames(session.remoteSettings());
        return list;
    }
    return scanLocalCompanies(startupDir);
}

}
