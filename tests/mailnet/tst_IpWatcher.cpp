// The IP watcher's online flag and its history file.
#include "messaging/net/IpWatcher.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

class TestIpWatcher : public QObject
{
    Q_OBJECT

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    // The addresses the machine takes, one check each: the online flag, the
    // history kept in the start-up directory's "iphist.dat", and a second
    // watcher reading back what the first wrote.
    void historyRoundTrip_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<int>("maxEntries");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<bool>("online");
        QTest::newRow("one address") << QStringList{"10.0.0.5"} << 25 << QStringList{"10.0.0.5"} << true;
        QTest::newRow("offline adds nothing")
            << QStringList{"127.0.0.1", "127.0.0.1"} << 25 << QStringList{} << false;
        QTest::newRow("repeat of the newest not added")
            << QStringList{"10.0.0.5", "127.0.0.1", "10.0.0.5", "192.168.1.9", "192.168.1.9"} << 25
            << QStringList{"10.0.0.5", "192.168.1.9"} << true;
        QTest::newRow("oldest dropped beyond the limit")
            << QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"} << 3
            << QStringList{"10.0.0.3", "10.0.0.4", "10.0.0.5"} << true;
        QTest::newRow("goes offline") << QStringList{"10.0.0.1", "127.0.0.1"} << 25 << QStringList{"10.0.0.1"}
                                      << false;
    }
    void historyRoundTrip()
    {
        QFETCH(QStringList, addresses);
        QFETCH(int, maxEntries);
        QFETCH(QStringList, history);
        QFETCH(bool, online);
        TempFolders folders;
        QString now = addresses.value(0);
        {
            IpWatcher watcher;
            watcher.maxHistoryEntries = maxEntries;
            watcher.interval = 60000; // the test checks by hand
            watcher.addressSource = [&] { return now; };
            watcher.setActive(true);
            for (const QString &a : addresses) {
                now = a;
                watcher.check();
            }
            QCOMPARE(watcher.isOnline(), online);
            QCOMPARE(watcher.currentIp(), addresses.last());
            QCOMPARE(watcher.ipHistory(), history);
        }
        const QString file = folders.startupDir() + QStringLiteral("/iphist.dat");
        QCOMPARE(QFile::exists(file), !history.isEmpty());

        IpWatcher reader;
        reader.maxHistoryEntries = maxEntries;
        reader.loadHistory();
        QCOMPARE(reader.ipHistory(), history);
    }

    // A file written by hand: blank lines, LF or CR LF ends, blanks around
    // an address and lines that are not addresses.
    void readsAHandWrittenFile()
    {
        TempFolders folders;
        QFile f(folders.startupDir() + QStringLiteral("/iphist.dat"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("10.1.1.1\r\n\n  10.1.1.2 \nnot an address\n::1\n10.1.1.3");
        f.close();
        IpWatcher w;
        w.loadHistory();
        QCOMPARE(w.ipHistory(), (QStringList{"10.1.1.1", "10.1.1.2", "::1", "10.1.1.3"}));

        // A new address is added after what was read, and the file rewritten
        // in the watcher's own form.
        QString now = QStringLiteral("10.1.1.4");
        w.addressSource = [&] { return now; };
        w.interval = 60000;
        w.setActive(true);
        QCOMPARE(readFile(f.fileName()), QByteArray("10.1.1.1\r\n10.1.1.2\r\n::1\r\n10.1.1.3\r\n10.1.1.4\r\n"));
    }

    // The status signal comes with the first check after activation and at
    // every change of the online state, not at every change of address.
    void statusSignal()
    {
        TempFolders folders;
        QString now = QStringLiteral("127.0.0.1");
        IpWatcher w;
        w.historyEnabled = false;
        w.addressSource = [&] { return now; };
        w.interval = 60000;
        QSignalSpy spy(&w, &IpWatcher::statusChanged);
        w.setActive(true);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), false);
        now = QStringLiteral("10.0.0.1");
        w.check();
        now = QStringLiteral("10.0.0.2");
        w.check();
        now = QStringLiteral("127.0.0.1");
        w.check();
        QCOMPARE(spy.size(), 3);
        QCOMPARE(spy.at(1).at(0).toBool(), true);
        QCOMPARE(spy.at(2).at(0).toBool(), false);
        QCOMPARE(spy.at(2).at(1).toString(), QStringLiteral("10.0.0.2"));
        QVERIFY(!QFile::exists(folders.startupDir() + QStringLiteral("/iphist.dat")));
    }

    // The timer polls on its own once active.
    void pollsOnItsTimer()
    {
        TempFolders folders;
        QString now = QStringLiteral("127.0.0.1");
        IpWatcher w;
        w.addressSource = [&] { return now; };
        w.interval = 10;
        w.setActive(true);
        QVERIFY(!w.isOnline());
        now = QStringLiteral("10.9.9.9");
        QTRY_VERIFY(w.isOnline());
        w.setActive(false);
        now = QStringLiteral("127.0.0.1");
        QTest::qWait(50);
        QVERIFY(w.isOnline());
    }
};

VANTORELL_TEST(TestIpWatcher)
#include "tst_IpWatcher.moc"
