#pragma once
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

struct ClientSettings;

namespace engine {
class Database;
class Session;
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
// session with the company database, and the accounting session with the
// database of the ledger-format tables (the linked accounting company, else
// the open company).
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

    std::unique_ptr<engine::Session> CRMSession;   // "CRMSession": the company's own data
    std::unique_ptr<engine::Session> QZSession;    // "QZSession": the ledger-format tables
    std::unique_ptr<engine::Database> CRMDB;       // "CRMDB" on CRMSession: the open company
    std::unique_ptr<engine::Database> QZ2DB;       // "QZ2DB" on QZSession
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
