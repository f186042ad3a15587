#include "planner/BackgroundAlerts.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTest>
#include <QTimer>
#include <limits>

class TestBackgroundAlerts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void interval_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("ms");
        QTest::newRow("no settings file") << QByteArray() << 60000;
        QTest::newRow("no key") << QByteArray("[ALERTCHECK]\n") << 60000;
        QTest::newRow("five seconds") << QByteArray("[alertcheck]\ninterval=5\n") << 5000;
        QTest::newRow("two minutes") << QByteArray("[ALERTCHECK]\nInterval=120\n") << 120000;
        QTest::newRow("zero would spin") << QByteArray("[ALERTCHECK]\nInterval=0\n") << 60000;
        QTest::newRow("negative") << QByteArray("[ALERTCHECK]\nInterval=-5\n") << 60000;
        QTest::newRow("not a number") << QByteArray("[ALERTCHECK]\nInterval=soon\n") << 60000;
        QTest::newRow("longer than a timer holds")
            << QByteArray("[ALERTCHECK]\nInterval=99999999\n") << std::numeric_limits<int>::max() / 1000 * 1000;
    }
    void interval()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, ms);
        TempFolders folders;
        if (!ini.isNull()) {
            QFile f(folders.iniDir() + "/Tolva.Ini");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        TBackgroundAlerts alerts;
        QCOMPARE(alerts.Timer1->interval(), ms);
        QVERIFY(!alerts.Timer1->isActive());
    }

    void hiddenWindowOwnedByTheMainWindow()
    {
        TempFolders folders;
        QWidget owner;
        auto *alerts = new TBackgroundAlerts(&owner);
        BackgroundAlerts = alerts;
        owner.show();
        QVERIFY(alerts->isWindow());
        QVERIFY(alerts->isHidden());
        delete alerts;
        QVERIFY(!BackgroundAlerts);
    }

    void setChecking()
    {
        TempFolders folders;
        TBackgroundAlerts alerts;
        alerts.SetChecking(true);
        QVERIFY(alerts.Timer1->isActive());
        const int id = alerts.Timer1->timerId();
        alerts.SetChecking(true);   // already on: the running tick is kept
        QCOMPARE(alerts.Timer1->timerId(), id);
        alerts.SetChecking(false);
        QVERIFY(!alerts.Timer1->isActive());
        alerts.Timer1->setInterval(5000);   // the cycle moved on meanwhile
        alerts.SetChecking(true);
        QVERIFY(alerts.Timer1->isActive());
        QCOMPARE(alerts.Timer1->interval(), 5000);
    }
};

VANTORELL_TEST(TestBackgroundAlerts)
#include "tst_BackgroundAlerts.moc"
