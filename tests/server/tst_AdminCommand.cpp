#include "engine/Catalog.h"
#include "engine/ServerAdmin.h"
#include "engine/postgres/PgConnection.h"
#include "tests/server/ServerFixture.h"
#include "tests/support/TestMain.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace engine;

// vantorell-admin prepares a PostgreSQL server from nothing: a firm's first
// administrator runs it before the first company is created there.
class TestAdminCommand : public QObject
{
    Q_OBJECT

    QString m_pgDatabase;   // a PostgreSQL database of this test's own

    struct Run {
        int status = -1;
        QString out;
        QString err;
    };
    Run admin(const QStringList &arguments, const QString &user = QString())
    {
        const RemoteSettings s = testserver::settings();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTORELL_PG_DATABASE"), m_pgDatabase);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VANTORELL_ADMIN_PATH),
                QStringList{QStringLiteral("--host"), s.host, QStringLiteral("--port"), QString::number(s.port),
                            QStringLiteral("--user"), user.isEmpty() ? s.user : user}
                    + arguments);
        Run r;
        if (!p.waitForFinished(60000))
            return r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        SKIP_WITHOUT_SERVER();
        m_pgDatabase = testserver::uniqueName(QStringLiteral("vantorell_admintest"));
    }

    void cleanupTestCase()
    {
        if (m_pgDatabase.isEmpty())
            return;
        try {
            auto s = PgConnection::open(testserver::settings(), QStringLiteral("postgres"));
            s->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdentifier(m_pgDatabase)));
        } catch (const EDBISAMEngineError &e) {
            qWarning("leaving %s behind: %s", qPrintable(m_pgDatabase), qPrintable(e.Message));
        }
    }

    void preparesAServerAndItsDatabases()
    {
        Run r = admin({QStringLiteral("setup")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        r = admin({QStringLiteral("add"), QStringLiteral("PFX"), QStringLiteral("\\vantorell\\PFX"),
                   QStringLiteral("new companies")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        r = admin({QStringLiteral("add"), QStringLiteral("pfx"), QStringLiteral("\\elsewhere")});
        QCOMPARE(r.status, 1);   // the name is taken, in any case
        QVERIFY(r.err.contains(QLatin1String("9729")));
        r = admin({QStringLiteral("list")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("PFX\t\\vantorell\\PFX\tnew companies\n"));

        // The program finds PFX and its path, and can keep tables there.
        qputenv("VANTORELL_PG_DATABASE", m_pgDatabase.toUtf8());
        ENGINE_GUARD({
            QCOMPARE(ServerAdmin(testserver::settings()).databasePath(QStringLiteral("PFX")),
                     QStringLiteral("\\vantorell\\PFX"));
            auto c = openServerDatabase(testserver::settings(), QStringLiteral("PFX"));
            c->exec(QStringLiteral("CREATE TABLE probe (n integer)"));
        });
        qunsetenv("VANTORELL_PG_DATABASE");

        r = admin({QStringLiteral("set-path"), QStringLiteral("PFX"), QStringLiteral("\\srv\\PFX")});
        QCOMPARE(r.status, 0);
        r = admin({QStringLiteral("remove"), QStringLiteral("PFX"), QStringLiteral("--drop-data")});
        QCOMPARE(r.status, 0);
        QCOMPARE(admin({QStringLiteral("list")}).out, QString());
    }

    // A role made an administrator may administer; before, it is refused,
    // and so it is while it is only a user of the program.
    void grantsAdministration()
    {
        QCOMPARE(admin({QStringLiteral("setup")}).status, 0);
        testserver::ScratchRole role(QStringLiteral("admincmd"));
        Run r = admin({QStringLiteral("list")}, role.name);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QLatin1String("11289")), qPrintable(r.err));
        QCOMPARE(admin({QStringLiteral("grant"), role.name}).status, 0);
        r = admin({QStringLiteral("list")}, role.name);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QLatin1String("11289")), qPrintable(r.err));
        QCOMPARE(admin({QStringLiteral("grant"), QStringLiteral("--admin"), role.name}).status, 0);
        r = admin({QStringLiteral("add"), QStringLiteral("CRM1"), QStringLiteral("\\vantorell\\CRM1")}, role.name);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(admin({QStringLiteral("remove"), QStringLiteral("CRM1")}, role.name).status, 0);
    }

    void wrongUseShowsHowToUseIt_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")};
        QTest::newRow("add without a path") << QStringList{QStringLiteral("add"), QStringLiteral("PFX")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--colour"), QStringLiteral("list")};
    }
    void wrongUseShowsHowToUseIt()
    {
        QFETCH(QStringList, arguments);
        const Run r = admin(arguments);
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.contains(QLatin1String("usage: vantorell-admin")));
    }
};

VANTORELL_TEST(TestAdminCommand)
#include "tst_AdminCommand.moc"
