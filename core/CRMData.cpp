/*
 * Builds the two engine sessions with their databases and switches them between local and remote
 * operation. The constructor opens both sessions with local defaults; OpenMainSessionAtStartup
 * later closes them, configures the main one and the administration session, and reopens the main
 * one alone. The accounting side is then set by ConfigureAccountsFromLink or CopyMainToAccounts,
 * which close its session without reopening it. Both also set the table prefix in TolvaVars, so
 * session, database and prefix change together.
 */
#include "core/CRMData.h"

#include "core/ClientSettings.h"
#include "core/TolvaVars.h"
#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/Query.h"
#include "engine/Session.h"
#include "engine/Table.h"

TCRMDataModule *CRMDataModule = nullptr;

QString engineDefaultPassword()
{
    return QStringLiteral("quendarowix");
}

QString adminEncryptionPassword()
{
    return QStringLiteral("plomvirest");
}

void applySessionDefaults(engine::Session &session, bool encryption, const QString &encryptionPassword)
{
    session.close();
    session.setLockProtocol(engine::LockProtocol::Pessimistic);
    session.setLockRetryCount(15);
    session.setLockWaitTime(100);
    session.setProgressSteps(20);
    session.setRemoteTimeout(300);
    session.setRemotePing(false);
    session.setRemotePingInterval(60);
    session.setRemoteTrace(false);
    session.setSessionType(engine::SessionType::Local);
    // Starts from a fresh RemoteSettings, so a host, user or password set earlier is replaced by
    // that type's defaults as well.
    engine::RemoteSettings remote;
    remote.address = QStringLiteral("127.0.0.1");
    remote.port = 12005;
    remote.encryption = encryption;
    remote.encryptionPassword = encryptionPassword;
    remote.compression = 0;
    session.setRemoteSettings(remote);
}

TCRMDataModule::TCRMDataModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("CRMDataModule"));
    // Each database takes a reference to its session, so the sessions are made first. The datasets
    // come last because they refer to sessions and databases by the names given here.
    CRMSession = std::make_unique<engine::Session>(QStringLiteral("CRMSession"));
    QZSession = std::make_unique<engine::Session>(QStringLiteral("QZSession"));
    CRMDB = std::make_unique<engine::Database>(*CRMSession, QStringLiteral("CRMDB"));
    QZ2DB = std::make_unique<engine::Database>(*QZSession, QStringLiteral("QZ2DB"));
    for (engine::Session *s : {CRMSession.get(), QZSession.get()}) {
        applySessionDefaults(*s, false, engineDefaultPassword());
        s->open();   // local until start-up configures it: cannot fail
    }
    // QZ2DB is not connected here: Open Company and Create Company set its
    // folder or server database before any ledger table is used.
    CreateDatasets();
}

TCRMDataModule::~TCRMDataModule()
{
    // Destroying a module that is not the current one leaves the global pointer alone.
    if (CRMDataModule == this)
        CRMDataModule = nullptr;
    DestroyDatasets();
    // Databases before their sessions.
    QZ2DB.reset();
    CRMDB.reset();
    QZSession.reset();
    CRMSession.reset();
}

void TCRMDataModule::OpenMainSessionAtStartup(const ClientSettings &s, engine::Session &admin,
                                              const std::optional<QString> &startupDialogPassword)
{
    CRMSession->close();
    admin.close();
    QZSession->close();

    const engine::SessionType type = s.connection == 1 ? engine::SessionType::Remote : engine::SessionType::Local;
    CRMSession->setSessionType(type);
    admin.setSessionType(type);

    // Works on a copy of the present settings, so what is not assigned stays: without Encrypt All
    // the earlier encryption password remains, and without compression the earlier level does.
    engine::RemoteSettings main = CRMSession->remoteSettings();
    main.host = s.remoteHost;
    main.address = s.remoteAddress;
    main.user = s.remoteUser;
    // A password from the dialog wins even when it is empty; only an absent one falls back to the
    // stored password.
    main.password = startupDialogPassword ? *startupDialogPassword : s.remotePassword;
    main.port = s.mainPort;
    main.encryption = s.encryptAll;
    if (s.encryptAll)
        main.encryptionPassword = s.encryptPassword;
    if (s.compression)
        main.compression = s.compressionLevel;
    CRMSession->setRemoteSettings(main);

    engine::RemoteSettings adm = admin.remoteSettings();
    adm.host = s.remoteHost;
    adm.address = s.remoteAddress;
    adm.user = s.remoteUser;
    // The administration session logs on as this run logged on: the same
    // user with the same password (typed at start-up, or remembered).
    adm.password = main.password;
    adm.port = s.adminPort;
    // On the database server encryption is the connection's TLS, which the
    // server must offer: the administration connection asks for it when the
    // main one does (Encrypt All), and keeps the stored encryption password.
    adm.encryption = s.encryptAll;
    adm.encryptionPassword = s.encryptPassword;
    if (s.compression)
        adm.compression = s.compressionLevel;
    admin.setRemoteSettings(adm);

    // The administration session is left configured but closed, and the accounting session closed
    // with its settings unchanged.
    CRMSession->open();
}

void TCRMDataModule::ConfigureAccountsFromLink(const BorvaneLinkRow &link)
{
    QZSession->close();
    if (link.SessionType == 1) {
        QZSession->setSessionType(engine::SessionType::Remote);
        engine::RemoteSettings r = QZSession->remoteSettings();
        r.host = link.RemoteHost;
        r.address = link.RemoteAddress;
        r.user = link.RemoteUser;
        r.password = link.RemotePassword;
        r.port = link.RemotePort;
        r.encryption = link.RemoteEncryption;
        r.encryptionPassword = link.RemoteEncryptionPassword;
        if (link.RemoteCompression)
            r.compression = link.RemoteCompressionFactor;
        QZSession->setRemoteSettings(r);
        // Only the place that fits the session type is set, here the server database and below the
        // folder; the other keeps its earlier value.
        QZ2DB->setRemoteDatabase(link.RemoteDatabase);
    } else {
        QZSession->setSessionType(engine::SessionType::Local);
        QZ2DB->setDirectory(link.SysPath);
    }
    TolvaVars::AccountsFileCore = link.Filecore;
}

void TCRMDataModule::CopyMainToAccounts()
{
    QZSession->close();
    QZSession->setSessionType(CRMSession->sessionType());
    QZSession->setRemoteSettings(CRMSession->remoteSettings());
    // Folder and server database are both copied whatever the session type, so CRMDB must already
    // point at the open company.
    QZ2DB->setDirectory(CRMDB->directory());
    QZ2DB->setRemoteDatabase(CRMDB->remoteDatabase());
    // Takes the value of this moment: CurrentFileStub has to be set for the company before the
    // call, and a later change does not carry over.
    TolvaVars::AccountsFileCore = TolvaVars::CurrentFileStub;
}
