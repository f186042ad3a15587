#pragma once
#include "core/CRMData.h"

#include <QString>
#include <vector>

class IniFile;
class TCRMDataModule;

namespace engine {
class Database;
class Session;
}

// The accounts link to a company of the accounting product: finding the
// accounting companies (registry files in the product's folder, or the
// databases of the database server), writing the link table `BorvaneLink`
// into the CRM company's database, switching the data module's accounting
// side over at once, and copying the product's tax and currency settings.
namespace BorvaneLinkSetup {

// One accounting company that can be linked: what the wizard's grid shows.
// `location` is the data folder of a local company and the database name of
// a server company; it becomes the link's `SysPath` and `RemoteDatabase`.
struct Candidate {
    QString company;    // company name (local) or database name (server)
    QString location;

    friend bool operator==(const Candidate &, const Candidate &) = default;
};

// The finder session from "Borvane.Ini" [Client Settings]: remote when
// Connection (default 1) is 1, else local; host, address, user and password
// (default empty), port (Remote Port, default 12005), encryption (Encrypt
// All, with Encrypt Password when on) and compression (Compression Level
// when Compression is on). The session must be closed.
void configureFinder(engine::Session &finder, const IniFile &borvane);

// What the wizard says when the accounting product's database server cannot
// be reached: what is missing (no company linked, or none other listable
// when one is) and what to do.
QString unreachableServerMessage(bool linked);

// The folder proposed when no link exists: the start-up folder's parent
// followed by "Borvane Accounts II CS", a sibling of the program's folder.
QString defaultRootFolder(const QString &startupDir);

// The `SysPath` of the company's link, empty when it has none.
QString linkedFolder(engine::Database &crmDb);

// The accounting companies the finder session reaches: on a server, every
// database that holds a table "PrintCon" (letter case ignored); locally,
// every registry file "Data" + N + ".con" of `rootFolder` (one trailing
// separator removed) whose data folder holds a database with "PrintCon", in
// the order of N. A local data folder without a database is left out
// unopened. The session is opened here; raises when it cannot be.
std::vector<Candidate> scanCandidates(engine::Session &finder, const QString &rootFolder);

// Opens the chosen company on the finder session and reads the `FileStub`
// of its first PrintCon row: the link's table prefix. Raises when the
// company cannot be opened, has no PrintCon table or no row there.
QString chosenCompanyCore(engine::Session &finder, const Candidate &chosen);

// The link row for the chosen company: the finder session's settings, the
// candidate's location as `RemoteDatabase` and `SysPath`, and `core`.
BorvaneLinkRow linkRowFor(const engine::Session &finder, const Candidate &chosen, const QString &core);

// Replaces the company's link table by a new one holding `row`, in one
// transaction: a failure keeps the old link as it was.
void writeLinkTable(engine::Database &crmDb, const BorvaneLinkRow &row);

// Points the data module's accounting side at the linked company, as Open
// Company does (AccountsFileCore := the row's core, AccountsLinkActive :=
// true), and names the ledger datasets after the new core: CustRecs,
// CustTrans and the FROM lines of the sales history and statistics queries.
void switchAccountingSide(TCRMDataModule &dm, const BorvaneLinkRow &row);

// Reads [SalesTax] 3T1, 2T1, 3T2, 2T2, DualTax and [Currency] Conv, Base,
// Description, Symbol, Home, Core, CoreDescription, CoreSymbol of
// `borvane` into the globals as start-up reads them, and writes the same
// thirteen keys with the globals' values into `tolva` (Conv as normalised).
void copySettings(const IniFile &borvane, IniFile &tolva);

// Finishing the wizard: the chosen company is checked first (an engine error
// raises and nothing has changed), then the link table is replaced, the
// accounting side switched (when `dm` is given) and the settings copied.
// Returns the written row.
BorvaneLinkRow finish(engine::Session &finder, engine::Database &crmDb, TCRMDataModule *dm,
                      const Candidate &chosen, const IniFile &borvane, IniFile &tolva);

}
