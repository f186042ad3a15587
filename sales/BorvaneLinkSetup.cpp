/*
 * Finds the accounting companies that can be linked and turns the chosen one into the CRM
 * company's link. configureFinder prepares the closed finder session, scanCandidates opens it and
 * lists the companies, and finish takes one of them through the check, the link table, the data
 * module and the settings. The session's type decides whether a candidate's location is read as a
 * folder or as a server database name. One link row carries the same values to the table and to
 * the data module, while the tax and currency settings pass through the TolvaVars globals.
 */
#include "sales/BorvaneLinkSetup.h"

#include "core/CRMDataSql.h"
#include "core/CompanyTables.h"
#include "core/CurrencySettings.h"
#include "core/SalesTaxSettings.h"
#include "core/TolvaVars.h"
#include "engine/CloseAtEnd.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/sqlite/SqliteConnection.h"
#include "platform/IniFile.h"
#include "sales/AccountsCompany.h"
#include "sales/AccountsSettings.h"
#include "sales/Logging.h"

#include <QDir>
#include <QFileInfo>

namespace BorvaneLinkSetup {

namespace {

// The scan and the check of the chosen company both use this name in the finder session. Each
// Database object that bears it is local to one call, so it is gone before the next one is made.
const QString FinderDatabase = QStringLiteral("FindQZDB");

// A database of the finder session on the candidate's location.
void place(engine::Database &db, const engine::Session &finder, const QString &location)
{
    // Location has no mark of its own kind. A candidate must therefore be placed with a session of
    // the same type as the one that listed it, or a database name would be taken for a folder.
    if (finder.sessionType() == engine::SessionType::Remote)
        db.setRemoteDatabase(location);
    else
        db.setDirectory(location);
}

bool holdsAccountingCompany(engine::Session &finder, const QString &location)
{
    if (finder.sessionType() == engine::SessionType::Local) {
        // A folder without a database is not opened: opening would make one.
        const QDir folder(location);
        // The empty location is tested on its own because QDir reads an empty path as the current
        // directory, which exists and could be probed by mistake.
        if (location.isEmpty() || !folder.exists()
            || !QFileInfo::exists(folder.filePath(QLatin1String(engine::sqlite::SqliteConnection::databaseFileName))))
            return false;
    }
    engine::Database db(finder, FinderDatabase);
    place(db, finder, location);
    // The server's table check, the opening and the PrintCon test share this block, so an engine
    // error in one company only drops that company and the scan goes on. Other kinds of exception
    // still leave the function.
    try {
        // Nor is a server database without the table: opening it would make
        // the engine's own tables in another company's database.
        if (finder.sessionType() == engine::SessionType::Remote
            && !engine::serverDatabaseHasTable(finder.remoteSettings(), location, AccountsCompany::PrintConTable))
            return false;
        db.open();
        return AccountsCompany::isAccountingCompany(db);
    } catch (const EDBISAMEngineError &e) {
        // A database that cannot be opened is no candidate.
        qCInfo(lcSales).noquote() << "Not listed for linking:" << location << "-" << e.Message << e.ErrorCode;
        return false;
    }
}

void replaceLine(engine::Query &query, int line, const QString &text)
{
    query.close();
    if (line < query.lineCount())
        query.deleteLine(line);
    while (query.lineCount() < line)
        query.addLine(QString());
    query.insertLine(line, text);
}

}

void configureFinder(engine::Session &finder, const IniFile &borvane)
{
    const QString s = QStringLiteral("Client Settings");
    // Only the value 1 means a server; 0 or another number gives a local session.
    const bool remote = borvane.readInteger(s, QStringLiteral("Connection"), 1) == 1;
    finder.setSessionType(remote ? engine::SessionType::Remote : engine::SessionType::Local);
    // Starts from the session's present settings, so what is not read below keeps its value: the
    // encryption password while encryption is off, and the compression level while compression is
    // off.
    engine::RemoteSettings r = finder.remoteSettings();
    r.host = borvane.readString(s, QStringLiteral("Remote Host"));
    r.address = borvane.readString(s, QStringLiteral("Remote Address"));
    r.user = borvane.readString(s, QStringLiteral("Remote User"));
    r.password = borvane.readString(s, QStringLiteral("Remote Password"));
    r.port = borvane.readInteger(s, QStringLiteral("Remote Port"), 12005);
    r.encryption = borvane.readBool(s, QStringLiteral("Encrypt All"), false);
    if (r.encryption)
        r.encryptionPassword = borvane.readString(s, QStringLiteral("Encrypt Password"));
    // The level alone carries the switch from here on: linkRowFor treats 0 as no compression, so
    // Compression on with level 0 is recorded as off.
    if (borvane.readBool(s, QStringLiteral("Compression"), false))
        r.compression = borvane.readInteger(s, QStringLiteral("Compression Level"), 0);
    finder.setRemoteSettings(r);
}

QString unreachableServerMessage(bool linked)
{
    return (linked ? QStringLiteral("The present link to an accounting company is kept, but no other company can be "
                                    "listed: the Borvane Accounts database server could not be reached.")
                   : QStringLiteral("No accounting company is linked to this company, and none can be listed: the "
                                    "Borvane Accounts database server could not be reached."))
           + QStringLiteral("\r\nCheck that Borvane Accounts is set up on this computer (its settings file "
                            "Borvane.Ini names its database server) and that the server is running, then choose "
                            "Accounts Link again.");
}

QString defaultRootFolder(const QString &startupDir)
{
    // Separators become "/" first so that one search finds the last of them. "C:\Apps\Tolva" is
    // cut after "C:/Apps/" and gives "C:/Apps/Borvane Accounts II CS". Without a separator, cut is
    // -1 and the result is the bare folder name. The start-up folder should come without a
    // trailing separator, since the cut is made at the last one.
    const QString dir = QDir::fromNativeSeparators(startupDir);
    const qsizetype cut = dir.lastIndexOf(u'/');
    return dir.left(cut + 1) + QStringLiteral("Borvane Accounts II CS");
}

QString linkedFolder(engine::Database &crmDb)
{
    // A company that was never linked has no such table, and opening it would fail; no table and
    // an empty table both give an empty string.
    if (!crmDb.tableExists(CompanyTables::Fixed::BorvaneLink))
        return {};
    engine::Table link(crmDb, CompanyTables::Fixed::BorvaneLink);
    // Declared after the table, so it is destroyed first and closes the table on each way out,
    // after the returned string has been read.
    const engine::CloseAtEnd close(link);
    link.open();
    link.first();
    return link.isEmpty() ? QString() : link.fieldByName(QStringLiteral("SysPath")).asString();
}

std::vector<Candidate> scanCandidates(engine::Session &finder, const QString &rootFolder)
{
    QString root = rootFolder;
    if (root.endsWith(u'/') || root.endsWith(u'\\'))
        root.chop(1);
    // Opened before the listing because the databases probed below belong to this session; an
    // error here ends the scan instead of giving an empty list.
    finder.open();
    // Filled completely first, then thinned from the end. Erasing entry i moves only the entries
    // behind it, which have been checked already. With three candidates i takes the values 2, 1
    // and 0; with none the loop body is not entered.
    std::vector<Candidate> candidates;
    if (finder.sessionType() == engine::SessionType::Remote) {
        for (const QString &name : engine::serverDatabaseNames(finder.remoteSettings()))
            candidates.push_back({name, name});
    } else {
        for (const AccountsSettings::RegisteredCompany &c : AccountsSettings::registeredCompanies(root))
            candidates.push_back({c.companyName, c.dataFolder});
    }
    // From the last to the first, as the registry files are read.
    for (auto i = candidates.size(); i-- > 0;)
        if (!holdsAccountingCompany(finder, candidates[i].location))
            candidates.erase(candidates.begin() + qsizetype(i));
    return candidates;
}

QString chosenCompanyCore(engine::Session &finder, const Candidate &chosen)
{
    engine::Database db(finder, FinderDatabase);
    place(db, finder, chosen.location);
    db.open();
    const QString core = AccountsCompany::accountingFileStub(db);
    // The prefix is what the ledger table names are built from, so a link without one is refused
    // here, while nothing has been written yet.
    if (core.isEmpty())
        engine::raise(engine::InvalidOperation,
                      QStringLiteral("The company %1 names no table prefix in its PrintCon table").arg(chosen.company));
    return core;
}

BorvaneLinkRow linkRowFor(const engine::Session &finder, const Candidate &chosen, const QString &core)
{
    const engine::RemoteSettings &r = finder.remoteSettings();
    BorvaneLinkRow row;
    // The same coding as Connection in "Borvane.Ini": 1 for the server, 0 for local.
    row.SessionType = finder.sessionType() == engine::SessionType::Remote ? 1 : 0;
    row.RemoteHost = r.host;
    row.RemoteAddress = r.address;
    row.RemoteUser = r.user;
    row.RemotePassword = r.password;
    row.RemotePort = r.port;
    row.RemoteEncryption = r.encryption;
    row.RemoteEncryptionPassword = r.encryptionPassword;
    // Flag and factor both come from the one level: level 6 gives true and 6, level 0 gives false
    // and 0.
    row.RemoteCompression = r.compression != 0;
    row.RemoteCompressionFactor = r.compression;
    row.RemoteDatabase = chosen.location;
    // The wizard can get this value back through linkedFolder. For a server company it is the
    // database name, not a folder.
    row.SysPath = chosen.location;
    row.Filecore = core;
    return row;
}

void writeLinkTable(engine::Database &crmDb, const BorvaneLinkRow &row)
{
    using enum engine::FieldType;
    // Covers the deletion of the old table as well as the making of the new one. An error before
    // commit leaves this function with the transaction uncommitted, which is what keeps the old
    // link.
    engine::TransactionGuard transaction(crmDb, true);
    {
        // The block ends before the commit, so the table is closed and its object gone by then.
        engine::Table link(crmDb, CompanyTables::Fixed::BorvaneLink);
        const engine::CloseAtEnd close(link);
        if (link.exists())
            link.deleteTable();
        // These names must match those given to set below, which finds each field by name. The
        // size matters for the strings only; the other types have 0.
        const struct {
            const char *name;
            engine::FieldType type;
            int size;
        } fields[] = {
            {"SessionType", Smallint, 0},         {"RemoteHost", String, 255},
            {"RemoteAddress", String, 15},        {"RemoteUser", String, 30},
            {"RemotePassword", String, 30},       {"RemotePort", Integer, 0},
            {"RemoteEncryption", Boolean, 0},     {"RemoteEncryptionPassword", String, 30},
            {"RemoteCompression", Boolean, 0},    {"RemoteCompressionFactor", Integer, 0},
            {"RemoteDatabase", String, 255},      {"FileCore", String, 50},
            {"SysPath", String, 255},
        };
        for (const auto &f : fields) {
            engine::FieldDef def;
            def.name = QString::fromLatin1(f.name);
            def.type = f.type;
            def.size = f.size;
            link.fieldDefs().push_back(def);
        }
        link.createTable();
        link.open();
        link.append();
        auto set = [&link](const char *name, const QVariant &value) {
            link.fieldByName(QString::fromLatin1(name)).setValue(value);
        };
        set("SessionType", row.SessionType);
        set("RemoteHost", row.RemoteHost);
        set("RemoteAddress", row.RemoteAddress);
        set("RemoteUser", row.RemoteUser);
        set("RemotePassword", row.RemotePassword);
        set("RemotePort", row.RemotePort);
        set("RemoteEncryption", row.RemoteEncryption);
        set("RemoteEncryptionPassword", row.RemoteEncryptionPassword);
        set("RemoteCompression", row.RemoteCompression);
        set("RemoteCompressionFactor", row.RemoteCompressionFactor);
        set("RemoteDatabase", row.RemoteDatabase);
        set("FileCore", row.Filecore);
        set("SysPath", row.SysPath);
        link.post();
    }
    transaction.commit();
}

void switchAccountingSide(TCRMDataModule &dm, const BorvaneLinkRow &row)
{
    using namespace CompanyTables;
    TolvaVars::AccountsLinkActive = true;
    dm.ConfigureAccountsFromLink(row);
    // Read only after ConfigureAccountsFromLink has run, since that call brings in the new core;
    // taken earlier, the tables could be named after the previous company.
    const QString &core = TolvaVars::AccountsFileCore;
    // Both datasets are closed before their table name changes, and they stay closed here, as do
    // the two queries below; whoever needs them opens them again.
    dm.CustRecs->close();
    dm.CustRecs->setTableName(tableName(core, Suffix::LedgerCustomers));
    dm.CustTrans->close();
    dm.CustTrans->setTableName(tableName(core, Suffix::LedgerTransactions));
    // Both queries read the ledger transactions, so one FROM line serves them, though it stands at
    // a different index in each.
    const QString from = CRMDataSql::fromLine(tableName(core, Suffix::LedgerTransactions));
    replaceLine(*dm.SalesHistoryQry, CRMDataSql::SalesHistoryFromLine, from);
    replaceLine(*dm.SalesStatsQry, CRMDataSql::SalesStatsFromLine, from);
}

void copySettings(const IniFile &borvane, IniFile &tolva)
{
    using namespace TolvaVars;
    // Both readers must run before the first write: the lines below take their values from the
    // globals, not from the file, which is how the normalised rate text reaches "Tolva.Ini".
    readSalesTaxSettings(borvane);
    readCurrencySettings(borvane);
    const QString tax = QStringLiteral("SalesTax");
    tolva.writeString(tax, QStringLiteral("3T1"), Tax1Name);
    tolva.writeString(tax, QStringLiteral("2T1"), Tax1Abbrev);
    tolva.writeString(tax, QStringLiteral("3T2"), Tax2Name);
    tolva.writeString(tax, QStringLiteral("2T2"), Tax2Abbrev);
    tolva.writeBool(tax, QStringLiteral("DualTax"), UseDualTax);
    const QString cur = QStringLiteral("Currency");
    tolva.writeString(cur, QStringLiteral("Conv"), CurrencyRateText);
    tolva.writeString(cur, QStringLiteral("Base"), BaseCurrency);
    tolva.writeString(cur, QStringLiteral("Description"), BaseCurrencyName);
    tolva.writeString(cur, QStringLiteral("Symbol"), BaseCurrencySymbol);
    tolva.writeBool(cur, QStringLiteral("Home"), UseHomeCurrency);
    tolva.writeString(cur, QStringLiteral("Core"), CoreCurrency);
    tolva.writeString(cur, QStringLiteral("CoreDescription"), CoreCurrencyName);
    tolva.writeString(cur, QStringLiteral("CoreSymbol"), CoreCurrencySymbol);
}

BorvaneLinkRow finish(engine::Session &finder, engine::Database &crmDb, TCRMDataModule *dm,
                      const Candidate &chosen, const IniFile &borvane, IniFile &tolva)
{
    // The arguments are worked out first, so a company that cannot be opened or has no prefix
    // raises here, before the link table is touched.
    const BorvaneLinkRow row = linkRowFor(finder, chosen, chosenCompanyCore(finder, chosen));
    // The table comes before the switch: if writing fails, the data module still points at the
    // former company.
    writeLinkTable(crmDb, row);
    if (dm)
        switchAccountingSide(*dm, row);
    copySettings(borvane, tolva);
    return row;
}

}
