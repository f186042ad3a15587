#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct ClientSettings;

namespace engine {
class DataSource;
class Database;
class Dataset;
class Field;
class Query;
class Session;
class Table;
}

// The accounts-link row of a company (its `BorvaneLink` table): where the
// linked accounting company's ledger tables lie.
struct BorvaneLinkRow {
    int SessionType = 0;                 // 1 remote, anything else local
    QString RemoteHost;
    QString RemoteAddress;
    QString RemoteUser;
    QString RemotePassword;
    int RemotePort = 12005;
    bool RemoteEncryption = false;
    QString RemoteEncryptionPassword;
    bool RemoteCompression = false;
    int RemoteCompressionFactor = 0;
    QString RemoteDatabase;              // server database (remote)
    QString SysPath;                     // folder (local)
    QString Filecore;                    // table-name prefix of the ledger-format tables
};

// The shared data module: lives as long as the program and owns the main
// session with the company database, the accounting session with the
// database of the ledger-format tables (the linked accounting company, else
// the open company), and the tables and queries that several windows share.
//
// Until a company is opened or created the per-company datasets carry
// placeholder names without a company prefix and must not be opened;
// RepointCompany names them. Windows open and close the datasets they use.
class TCRMDataModule : public QObject
{
    Q_OBJECT

public:
    explicit TCRMDataModule(QObject *parent = nullptr);
    ~TCRMDataModule() override;

    // Start-up: closes the main, administration and accounting sessions,
    // configures the main and administration sessions from [Client Settings]
    // and opens the main session. The main session's password is the start-up
    // network dialog's password box when that dialog was shown, else the
    // stored Remote Password. Raises when the session cannot be opened.
    void OpenMainSessionAtStartup(const ClientSettings &settings, engine::Session &adminSession,
                                  const std::optional<QString> &startupDialogPassword);

    // Points the accounting side at the linked company of the link row and
    // sets AccountsFileCore. The accounting session is closed first, so its
    // settings may change while ledger tables were in use.
    void ConfigureAccountsFromLink(const BorvaneLinkRow &link);
    // Points the accounting side at the open company: the main session's
    // settings, the company database's folder and server database, and
    // AccountsFileCore := CurrentFileStub.
    void CopyMainToAccounts();

    // Reads the link row of the open company (QZ2Link, opened and closed
    // again here). Raises when the table cannot be opened or holds no row.
    BorvaneLinkRow ReadLinkRow();

    // Points the datasets and SQL lines at a company: CRM tables by `stub`,
    // ledger-format tables by `core`. `creating` (Create Company) also names
    // the access-flags table, which Open Company leaves to the rights pass.
    // Every re-pointed dataset is closed; each query keeps its number of lines.
    void RepointCompany(const QString &stub, const QString &core, bool creating);
    // AccessFlags := stub + "UD" (closed first when open).
    void SetAccessFlagsTable(const QString &stub);

    // Event handlers, bound to their datasets' hooks when the module is made
    // (onCalcFields, Followup's onGetText, MailUsers' onNewRecord). A window
    // that sets one of those hooks itself calls the handler from its own.
    void CampaignDataCalcFields(engine::Dataset &DataSet);
    void EventsQueryCalcFields(engine::Dataset &DataSet);
    QString EventsQueryFollowupGetText(const engine::Field &Sender) const;
    void SalesHistoryQryCalcFields(engine::Dataset &DataSet);
    void CustRecsCalcFields(engine::Dataset &DataSet);
    // A new mail-settings row starts with AllowRelay and SMTPAuth true.
    void MailUsersNewRecord(engine::Dataset &DataSet);

    std::unique_ptr<engine::Session> CRMSession;   // "CRMSession": the company's own data
    std::unique_ptr<engine::Session> QZSession;    // "QZSession": the ledger-format tables
    std::unique_ptr<engine::Database> CRMDB;       // "CRMDB" on CRMSession: the open company
    std::unique_ptr<engine::Database> QZ2DB;       // "QZ2DB" on QZSession

    // On CRMSession / CRMDB.
    std::unique_ptr<engine::Table> Company;        // Company
    std::unique_ptr<engine::Table> Staff;          // Staff
    std::unique_ptr<engine::Table> AccessFlags;    // stub + UD, named by the rights pass
    std::unique_ptr<engine::Table> MailUsers;      // stub + MU
    std::unique_ptr<engine::Table> VpResources;    // stub + VR
    std::unique_ptr<engine::Table> VpEvents;       // stub + VE
    std::unique_ptr<engine::Table> VpContacts;     // stub + CO
    std::unique_ptr<engine::Table> VpTasks;        // stub + TK
    std::unique_ptr<engine::Query> VpContactsQuery;     // live: the contact list
    std::unique_ptr<engine::Table> IMessage;       // stub + IM
    std::unique_ptr<engine::Table> CampaignData;   // stub + MC; calculated Duration
    std::unique_ptr<engine::Table> Events;         // stub + EV; lookups Person, Customer Code, Customer Name;
                                                   // the table's EValue is hidden
    std::unique_ptr<engine::Query> EventsQuery;    // one customer's activities (:CustCo); calculated Contact,
                                                   // Contact Type, Category; lookup Owner
    std::unique_ptr<engine::Query> EventsContactsQry;   // live: one customer company's contacts (:CustCo)
    std::unique_ptr<engine::Query> ContactStatsQry;     // activity statistics, detail of DataSource1 (:Status)
    std::unique_ptr<engine::Table> QZ2Link;        // BorvaneLink
    std::unique_ptr<engine::Query> NeedApptsQuery;      // one schedule's appointments in a date range
    std::unique_ptr<engine::Query> GetApptQuery;        // live: one appointment
    std::unique_ptr<engine::Query> ApptSchedulesQuery;  // live: the schedules of one appointment
    std::unique_ptr<engine::Query> DeleteApptQuery;     // statement
    std::unique_ptr<engine::Query> DeleteApptLinkQuery; // statement

    // On QZSession / QZ2DB.
    std::unique_ptr<engine::Table> CustRecs;       // core + RA; calculated Balance, EBalance, Limit, ELimit
    std::unique_ptr<engine::Table> CustTrans;      // core + RT, in Customer order
    std::unique_ptr<engine::Query> SalesHistoryQry;     // detail of DataSource1 (:Customer)
    std::unique_ptr<engine::Query> SalesStatsQry;       // detail of DataSource1 (:Customer)

    // CustRecs: master of the three statistics queries.
    std::unique_ptr<engine::DataSource> DataSource1;

private:
    void CreateDatasets();
    void DestroyDatasets();
    // Display settings of declared fields, applied whenever a dataset opens.
    void SetUpFieldsOnOpen(engine::Dataset &dataset, std::function<void(engine::Dataset &)> setUp);

    std::vector<std::unique_ptr<engine::DataSource>> m_fieldSetUps;
};

// The one data module of the program (set by whoever creates it).
extern TCRMDataModule *CRMDataModule;

// The engine settings every session of the program starts with: pessimistic
// locks retried 15 times 100 ms apart, 20 progress steps, a 300-second remote
// time-out, no ping (interval 60) or trace, address 127.0.0.1 and port 12005,
// local; remote encryption as given with its password, no compression.
void applySessionDefaults(engine::Session &session, bool encryption, const QString &encryptionPassword);

// The engine's default password: the remote encryption password of the main
// and accounting sessions, and the administration session's log-on password
// when none is stored.
QString engineDefaultPassword();
// The administration session's encryption password until start-up replaces it.
QString adminEncryptionPassword();
