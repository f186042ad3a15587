/*
 * Checks how TCRMDataModule sets up its sessions: their defaults, the settings start-up applies to
 * the main and administration sessions, and the accounts session filled from a link row or copied
 * from the main one. Sessions are compared by flattening their type and remote settings into a
 * list of strings with remoteFields. No server is needed: serverSettings points at a loopback port
 * where nothing listens, so a remote main session is configured first and then fails to open,
 * which openAtStartup reports as false.
 */
#include "core/CRMData.h"
#include "core/NetSettings.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Session.h"
#include "tests/app/AppFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

// Lets ClientSettings travel in a QVariant, as the "settings" column of startupSettings needs. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ClientSettings)

namespace {

// The order is session type, host, address, user, password, port, encryption, encryption password,
// compression. The expected lists below depend on it, and a failing QCOMPARE names the first index
// that differs.
QStringList remoteFields(const engine::Session &s)
{
    const engine::RemoteSettings &r = s.remoteSettings();
    return {s.sessionType() == engine::SessionType::Remote ? "remote" : "local", r.host, r.address, r.user,
            r.password, QString::number(r.port), r.encryption ? "encrypt" : "-", r.encryptionPassword,
            QString::number(r.compression)};
}

// The encryption key and compression level are filled in while encryptAll and compression are left
// alone, so the cases can show that the values count only once those switches are set.
ClientSettings serverSettings()
{
    ClientSettings s;
    s.connection = 1;
    s.remoteHost = "127.0.0.1";
    s.remoteAddress = "127.0.0.1";
    s.remoteUser = "ann";
    s.remotePassword = "stored";
    s.mainPort = closedLoopbackPort();
    s.adminPort = s.mainPort;
    s.encryptPassword = "key";
    s.compressionLevel = 4;
    return s;
}

// Configures the sessions as start-up does; a remote main session finds no
// server, which is what these cases expect.
bool openAtStartup(TCRMDataModule &dm, engine::Session &admin, const ClientSettings &s,
                   const std::optional<QString> &typed)
{
    try {
        dm.OpenMainSessionAtStartup(s, admin, typed);
        return true;
    } catch (const EDBISAMEngineError &) {
        // Only engine errors count as "not opened"; an exception of another type goes on and fails
        // the test.
        return false;
    }
}

}

class TestCRMData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sessionsAndEngineSettings()
    {
        TCRMDataModule dm;
        QCOMPARE(dm.CRMSession->sessionName(), QStringLiteral("CRMSession"));
        QCOMPARE(dm.QZSession->sessionName(), QStringLiteral("QZSession"));
        // Sessions and databases are found whatever the case of the name: "crmsession" finds
        // CRMSession and "qz2db" finds QZ2DB.
        QCOMPARE(engine::Session::find("crmsession"), dm.CRMSession.get());
        QCOMPARE(dm.CRMSession->findDatabase("CRMDB"), dm.CRMDB.get());
        QCOMPARE(dm.QZSession->findDatabase("qz2db"), dm.QZ2DB.get());
        for (engine::Session *s : {dm.CRMSession.get(), dm.QZSession.get()}) {
            QVERIFY(s->isActive());
            QCOMPARE(s->lockRetryCount(), 15);
            QCOMPARE(s->lockWaitTime(), 100);
            QCOMPARE(s->remoteTimeout(), 300);
            QCOMPARE(s->progressSteps(), 20);
            QVERIFY(!s->remotePing());
            QCOMPARE(remoteFields(*s),
                     (QStringList{"local", "", "127.0.0.1", "", "", "12005", "-", "quendarowix", "0"}));
        }
        QVERIFY(!dm.QZ2DB->isConnected());
    }

    void namesFreedWithTheModule()
    {
        { TCRMDataModule first; }
        // Destroying the module has to take its sessions out of the lookup, or the second module
        // would meet names still in use.
        QVERIFY(!engine::Session::find("CRMSession"));
        TCRMDataModule second;   // the names can be registered again
        QVERIFY(engine::Session::find("QZSession"));
    }

    void startupSettings_data()
    {
        QTest::addColumn<ClientSettings>("settings");
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<QStringList>("main");
        QTest::addColumn<QStringList>("admin");
        // The rows are made from copies of this one value, so they share a single port number,
        // taken once.
        ClientSettings remote = serverSettings();
        const QString port = QString::number(remote.mainPort);
        // With encryptAll off, the main session keeps its default encryption password, while the
        // administration session takes the configured one. Compression stays 0 in both although
        // level 4 is configured.
        QTest::newRow("stored password")
            << remote << false
            << QStringList{"remote", "127.0.0.1", "127.0.0.1", "ann", "stored", port, "-", "quendarowix", "0"}
            << QStringList{"remote", "127.0.0.1", "127.0.0.1", "ann", "stored", port, "-", "key", "0"};
        // A typed password replaces the stored one in both sessions.
        QTest::newRow("password typed at start-up")
            << remote << true
            << QStringList{"remote", "127.0.0.1", "127.0.0.1", "ann", "typed", port, "-", "quendarowix", "0"}
            << QStringList{"remote", "127.0.0.1", "127.0.0.1", "ann", "typed", port, "-", "key", "0"};
        ClientSettings noPassword = remote;
        noPassword.remotePassword.clear();
        QTest::newRow("no password remembered: administration logs on as the main session")
            << noPassword << false
            << QStringList{"remote", "127.0.0.1", "127.0.0.1", "ann", "", port, "-", "quendarowix", "0"}
            << QStringList{"remote", "127.0.0.1", "127.0.0.1", "ann", "", port, "-", "key", "0"};
        QTest::newRow("no password remembered, one typed")
            << noPassword << true
            << QStringList{"remote", "127.0.0.1", "127.0.0.1", "ann", "typed", port, "-", "quendarowix", "0"}
            << QStringList{"remote", "127.0.0.1", "127.0.0.1", "ann", "typed", port, "-", "key", "0"};
        // With both switches on, the main session takes the configured encryption password too,
        // and level 4 reaches both sessions.
        ClientSettings secured = remote;
        secured.encryptAll = true;
        secured.compression = true;
        QTest::newRow("encryption and compression")
            << secured << false
            << QStringList{"remote", "127.0.0.1", "127.0.0.1", "ann", "stored", port, "encrypt", "key", "4"}
            << QStringList{"remote", "127.0.0.1", "127.0.0.1", "ann", "stored", port, "encrypt", "key", "4"};
        ClientSettings local = remote;
        local.connection = 0;
        QTest::newRow("local: settings applied but unused")
            << local << false
            << QStringList{"local", "127.0.0.1", "127.0.0.1", "ann", "stored", port, "-", "quendarowix", "0"}
            << QStringList{"local", "127.0.0.1", "127.0.0.1", "ann", "stored", port, "-", "key", "0"};
        // Only 1 means remote; 7 gives the same lists as 0.
        local.connection = 7;
        QTest::newRow("any other connection value is local")
            << local << false
            << QStringList{"local", "127.0.0.1", "127.0.0.1", "ann", "stored", port, "-", "quendarowix", "0"}
            << QStringList{"local", "127.0.0.1", "127.0.0.1", "ann", "stored", port, "-", "key", "0"};
    }
    void startupSettings()
    {
        QFETCH(ClientSettings, settings);
        QFETCH(bool, dialogShown);
        QFETCH(QStringList, main);
        QFETCH(QStringList, admin);
        AppFixture fixture;
        TCRMDataModule dm;
        engine::Session adminSession(QStringLiteral("CRMAdmin"));
        // These defaults turn encryption on, as adminSessionDefaults shows, so the "-" in the
        // expected lists proves that start-up switched it off again.
        applySessionDefaults(adminSession, true, adminEncryptionPassword());
        // Opened here so that the check below shows start-up closing it.
        dm.QZSession->open();
        const bool local = settings.connection != 1;
        const bool opened =
            openAtStartup(dm, adminSession, settings, dialogShown ? std::optional<QString>("typed") : std::nullopt);
        QCOMPARE(opened, local);
        QCOMPARE(dm.CRMSession->isActive(), local);
        QVERIFY(!dm.QZSession->isActive());
        QVERIFY(!adminSession.isActive());
        // The fields are compared in the remote rows too, because the settings must be in place
        // even though opening failed.
        QCOMPARE(remoteFields(*dm.CRMSession), main);
        QCOMPARE(remoteFields(adminSession), admin);
    }

    void adminSessionDefaults()
    {
        engine::Session admin(QStringLiteral("CRMAdmin"));
        applySessionDefaults(admin, true, adminEncryptionPassword());
        QCOMPARE(remoteFields(admin), (QStringList{"local", "", "127.0.0.1", "", "", "12005", "encrypt", "plomvirest", "0"}));
    }

    void accountsFromLink_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QStringList>("session");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("serverDatabase");
        // A remote link fills the server database and leaves the folder empty; a local link does
        // the reverse.
        QTest::newRow("remote link")
            << true << QStringList{"remote", "acc-host", "10.0.0.7", "bob", "pw", "12010", "encrypt", "ek", "5"}
            << "" << "Accounts";
        // A local link leaves the remote settings as they were.
        QTest::newRow("local link") << false
                                    << QStringList{"local", "", "127.0.0.1", "", "", "12005", "-", "quendarowix", "0"}
                                    << "/data/borvane" << "";
    }
    void accountsFromLink()
    {
        QFETCH(bool, remote);
        QFETCH(QStringList, session);
        QFETCH(QString, folder);
        QFETCH(QString, serverDatabase);
        AppFixture fixture;
        TCRMDataModule dm;
        dm.QZSession->open();   // in use: the settings must still change
        // The row is the same for both cases except for its first value, the session type. The
        // local case therefore shows that remote values which are present get ignored.
        BorvaneLinkRow link{remote ? 1 : 0, "acc-host", "10.0.0.7", "bob", "pw", 12010, true, "ek", true, 5,
                            "Accounts", "/data/borvane", "QZ01"};
        dm.ConfigureAccountsFromLink(link);
        QCOMPARE(remoteFields(*dm.QZSession), session);
        QCOMPARE(dm.QZ2DB->directory(), folder);
        QCOMPARE(dm.QZ2DB->remoteDatabase(), serverDatabase);
        QCOMPARE(TolvaVars::AccountsFileCore, QStringLiteral("QZ01"));
    }

    void accountsFromLinkWithoutCompression()
    {
        AppFixture fixture;
        TCRMDataModule dm;
        BorvaneLinkRow link;
        link.SessionType = 1;
        link.RemoteCompression = false;
        // The factor is set although compression is off; 0 rather than 9 must reach the session.
        link.RemoteCompressionFactor = 9;
        dm.ConfigureAccountsFromLink(link);
        QCOMPARE(dm.QZSession->remoteSettings().compression, 0);
    }

    void copyMainToAccounts()
    {
        AppFixture fixture;
        TCRMDataModule dm;
        // The main session is active from construction, so it is closed before its type and remote
        // settings change. It is not opened again, and "main-host" is never contacted.
        dm.CRMSession->close();
        engine::RemoteSettings r;
        r.host = "main-host";
        r.address = "10.1.1.1";
        r.user = "ann";
        r.password = "pw";
        r.port = 5555;
        r.encryption = true;
        r.encryptionPassword = "k";
        r.compression = 3;
        dm.CRMSession->setSessionType(engine::SessionType::Remote);
        dm.CRMSession->setRemoteSettings(r);
        dm.CRMDB->setDirectory("/data/company");
        dm.CRMDB->setRemoteDatabase("Company One");
        TolvaVars::CurrentFileStub = "CRMData3";
        // A value different from CurrentFileStub, so the last check proves that the copy replaced
        // "QZ01" with "CRMData3".
        TolvaVars::AccountsFileCore = "QZ01";
        // The accounts session is in use when the copy starts, and the new settings must still
        // reach it.
        dm.QZSession->open();
        dm.CopyMainToAccounts();
        QCOMPARE(remoteFields(*dm.QZSession), remoteFields(*dm.CRMSession));
        QCOMPARE(dm.QZ2DB->directory(), QStringLiteral("/data/company"));
        QCOMPARE(dm.QZ2DB->remoteDatabase(), QStringLiteral("Company One"));
        QCOMPARE(TolvaVars::AccountsFileCore, QStringLiteral("CRMData3"));
    }
};

VANTORELL_TEST(TestCRMData)
#include "tst_CRMData.moc"
