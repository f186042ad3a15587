#pragma once
#include <QString>
#include <QStringList>

namespace engine {
class Session;
}

// The company registry files of folder companies and the company lists built
// from them. Each folder company has one text file "CRMData" + n + ".con"
// (n = 1 to 999) in the start-up directory, three lines each ended by CR LF:
// the company's data folder, its table-name stub and its name. Readers use
// lines 1 and 3. File names are matched without regard to letter case, as the
// desktop platform does.
namespace CompanyRegistry {

// The company lists read registry files for these numbers only; a new company
// never gets a number above the last one ("CRMData" + 3 digits also fills the
// 10 characters of Company.FileStub).
inline constexpr int FirstCompanyNumber = 1;
inline constexpr int LastCompanyNumber = 999;

// "CRMData" + n: the stub and the folder name of company n.
QString companyStub(int n);
// "CRMData" + n + ".con".
QString registryFileName(int n);
// The registry file of company n in folder dir: an existing file of that name
// in any letter case, else the name as the program writes it.
QString registryFilePath(const QString &dir, int n);
// The data folder of a new company n: folder + "/CRMData" + n, without a
// trailing separator.
QString companyFolder(const QString &folder, int n);

// One run's company list: parallel lists of databases (folder paths, or
// server database names) and, for folder companies, display names.
struct CompanyList {
    QStringList databases;
    QStringList names;
    qsizetype count() const { return databases.size(); }
};

// Reads the registry files 1 to 999 of dir in number order: line 1 into the
// databases, line 3 into the names (line 2 is read past). Gaps in the
// numbering are skipped; a file with fewer lines gives empty entries. Line
// ends may be CR LF, LF or CR. A file that exists but cannot be read raises
// std::runtime_error naming it.
CompanyList scanLocalCompanies(const QString &dir);

// Writes the registry file of company n in dir (replacing a file of that name
// in any letter case): folder, stub and name, each ended by CR LF, as UTF-8.
// Raises std::runtime_error when the file cannot be written completely; a
// file left half-written is removed.
void writeRegistryFile(const QString &dir, int n, const QString &folder, const QString &stub,
                       const QString &name);

// Whether a file or folder exists at path, its last part matched without
// regard to letter case.
bool existsIgnoringCase(const QString &path);

// The number of a new folder company: from listedCompanies + 1 up to the
// first number whose data folder (under programDir) and registry file (in
// startupDir) both do not exist yet. 0 when that number would exceed
// LastCompanyNumber.
int nextLocalCompanyNumber(qsizetype listedCompanies, const QString &programDir, const QString &startupDir);

// Whether a database of the session holds a table "Company" (letter case
// ignored). A database that cannot be reached (a missing folder, an unknown
// server database) is no company database.
bool isCompanyDatabase(engine::Session &session, const QString &database);

// Keeps the company databases of the list, removing the other entries from
// the last to the first (and the names at the same positions, when the list
// has names). Databases that are there but whose tables this user may not
// read are removed too, and named in an error box (the causes are logged).
void keepCompanyDatabases(engine::Session &session, CompanyList &list);

// The company list of the session: for a remote session every database the
// server offers (no names), for a local one the registry files of startupDir.
// Entries are not yet filtered by keepCompanyDatabases.
CompanyList listCompanies(engine::Session &session, const QString &startupDir);

}
