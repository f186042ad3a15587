/*
 * Checks how connection settings pass between the ini file, a ClientSettings value and the
 * TNetLogOn dialog, and how host names and addresses are derived from each other. The storage
 * tests fill the dialog from settings, change its boxes, write it out and read the ini file back;
 * the other dialog tests drive the OK check, the exit handlers and the keyboard. Tests that use
 * SettingsFiles::tolvaIni() create an AppFixture first. Host look-ups are answered by
 * TableLookups, except in systemLookups(), which asks the real resolver.
 */
#include "core/NetSettings.h"
#include "core/SettingsFiles.h"
#include "platform/IniFile.h"
#include "tests/app/AppFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

namespace {

// Used to read single keys back raw, where going through ClientSettings would hide a missing key
// or leave out one it does not carry, such as Session Type.
const QString section = QStringLiteral("Client Settings");

// Flattens the settings so that one QCOMPARE covers them all and reports the first index that
// differs. The order must match the literal lists in readDefaults() and readStored(). A flag that
// is off becomes "-", so its position tells which one it is. A field added to ClientSettings goes
// unchecked until it is added here too.
QStringList fields(const ClientSettings &s)
{
    return {QString::number(s.connection), s.remoteHost, s.remoteAddress, QString::number(s.mainPort),
            QString::number(s.adminPort), s.remoteUser, s.remotePassword, s.savePassword ? "save" : "-",
            s.showNetLogon ? "show" : "-", s.encryptAll ? "encrypt" : "-", s.encryptPassword,
            s.compression ? "compress" : "-", QString::number(s.compressionLevel)};
}

// Look-ups that answer from a table and count their calls.
struct TableLookups {
    // Keyed by what is asked: names maps host to address, addresses maps address to host. A key
    // that is absent yields an empty string, which stands for a look-up that failed.
    QHash<QString, QString> names, addresses;
    int calls = 0;
    // The returned functions capture this table by pointer, so it must outlive them and must not
    // be moved. Both kinds of look-up add to the same counter.
    HostLookups lookups()
    {
        HostLookups l;
        l.resolveName = [this](const QString &name) { ++calls; return names.value(name); };
        l.reverseLookup = [this](const QString &address) { ++calls; return addresses.value(address); };
        return l;
    }
};

}

// Qt Test runs a private slot that has a matching _data slot once per row, so each row builds its
// own fixture and dialog and nothing carries over from the row before.
class TestNetSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readDefaults()
    {
        AppFixture fixture;
        // No ini content is written first, so these are the built-in defaults: connection 1, ports
        // 12005 and 12006, and the start-up dialog shown.
        const ClientSettings s = readClientSettings(IniFile(SettingsFiles::tolvaIni()));
        QCOMPARE(fields(s), (QStringList{"1", "", "", "12005", "12006", "", "", "-", "show", "-", "", "-", "0"}));
    }

    void readStored()
    {
        AppFixture fixture;
        // Each value differs from its default in readDefaults(), so a key that is not picked up
        // shows as its default. The section name and some keys vary in letter case, so the read
        // succeeds only if names are matched without regard to case.
        fixture.writeIni(SettingsFiles::tolvaIni(),
                         "[client settings]\nconnection=0\nRemote Host=db\nREMOTE ADDRESS=10.0.0.5\nMain Port=5432\n"
                         "Admin Port=5433\nRemote User=ann\nRemote Password=pw\nSave Password=1\nShow Net Logon=0\n"
                         "Encrypt All=1\nEncrypt Password=k\nCompression=1\nCompression Level=6\n");
        const ClientSettings s = readClientSettings(IniFile(SettingsFiles::tolvaIni()));
        QCOMPARE(fields(s), (QStringList{"0", "db", "10.0.0.5", "5432", "5433", "ann", "pw", "save", "-",
                                         "encrypt", "k", "compress", "6"}));
    }

    void fillThenWriteKeepsEverything()
    {
        AppFixture fixture;
        ClientSettings in;
        in.connection = 0;
        in.remoteHost = "db";
        in.remoteAddress = "10.0.0.5";
        in.mainPort = 5432;
        in.adminPort = 5433;
        in.remoteUser = "ann";
        in.remotePassword = "pw";
        in.savePassword = true;
        in.encryptAll = true;
        in.encryptPassword = "k";
        in.compression = true;
        in.compressionLevel = 6;
        TNetLogOn dialog;
        dialog.fill(in);
        QCOMPARE(dialog.Edit7->text(), QStringLiteral("5432"));
        QCOMPARE(dialog.CompressionTrackBar->value(), 6);
        // The only change made in the dialog itself; the expected value follows it below, while
        // the other fields must come through fill() and write() untouched.
        dialog.CheckBox2->setChecked(false);
        IniFile ini(SettingsFiles::tolvaIni());
        dialog.write(ini);
        in.showNetLogon = false;
        QCOMPARE(fields(readClientSettings(ini)), fields(in));
        // fields() does not cover Session Type, so it is read directly. It is "Remote" even though
        // the connection index stored here is 0.
        QCOMPARE(ini.readString(section, "Session Type"), QStringLiteral("Remote"));
    }

    // What OK stores when a check box is off: the password is forgotten; the
    // encryption password and compression level stay as stored.
    void writeWithOptionsOff_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("password forgotten") << "Remote Password" << "";
        QTest::newRow("save password off") << "Save Password" << "0";
        QTest::newRow("start-up dialog off") << "Show Net Logon" << "0";
        QTest::newRow("encryption password kept") << "Encrypt Password" << "stored-key";
        QTest::newRow("encryption off") << "Encrypt All" << "0";
        QTest::newRow("compression level kept") << "Compression Level" << "7";
        QTest::newRow("compression off") << "Compression" << "0";
        QTest::newRow("connection index") << "Connection" << "1";
    }
    void writeWithOptionsOff()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        AppFixture fixture;
        fixture.writeIni(SettingsFiles::tolvaIni(),
                         "[Client Settings]\nRemote Password=old\nSave Password=1\nEncrypt Password=stored-key\n"
                         "Compression Level=7\n");
        TNetLogOn dialog;
        dialog.fill(readClientSettings(IniFile(SettingsFiles::tolvaIni())));
        // The values typed differ from the stored ones ("typed" against "old", "new-key" against
        // "stored-key", 2 against 7), so the result tells whether write() stored the new value,
        // kept the old one or cleared it. With the options off, the password must end up empty,
        // while the key and level stay "stored-key" and 7.
        dialog.Edit3->setText("typed");
        dialog.Edit5->setText("new-key");
        dialog.CompressionTrackBar->setValue(2);
        dialog.CheckBox1->setChecked(false);
        dialog.CheckBox3->setChecked(false);
        dialog.CheckBox4->setChecked(false);
        IniFile ini(SettingsFiles::tolvaIni());
        dialog.write(ini);
        // The fallback separates a key that is absent from one stored empty: the forgotten
        // password must be present with an empty value, not "<missing>".
        QCOMPARE(ini.readString(section, key, "<missing>"), expected);
    }

    void okCheck_data()
    {
        QTest::addColumn<int>("connection");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mainPort");
        // Empty means OK must accept; otherwise it is a piece of text the error message must
        // contain.
        QTest::addColumn<QString>("refusal");
        const QString noServer = QStringLiteral("Cannot locate a database server!");
        QTest::newRow("complete") << 1 << "db" << "10.0.0.5" << "12005" << QString();
        QTest::newRow("no host") << 1 << "" << "10.0.0.5" << "12005" << noServer;
        QTest::newRow("no address") << 1 << "db" << "" << "12005" << noServer;
        QTest::newRow("unresolved address") << 1 << "db" << "0.0.0.0" << "12005" << noServer;
        QTest::newRow("local connection needs no server") << 0 << "" << "" << "12005" << QString();
        // A local connection skips the port check as well: the main port is empty here and OK
        // still accepts.
        QTest::newRow("local connection, unresolved address") << 0 << "" << "0.0.0.0" << "" << QString();
        // With no type chosen (-1) the server is required, just as for the remote type; only index
        // 0 is excused.
        QTest::newRow("no connection type chosen") << -1 << "" << "" << "12005" << noServer;
        QTest::newRow("empty port") << 1 << "db" << "10.0.0.5" << "" << "port";
        QTest::newRow("port 0") << 1 << "db" << "10.0.0.5" << "0" << "port";
        // 70000 is a number, but above 65535, the highest TCP port.
        QTest::newRow("port out of range") << 1 << "db" << "10.0.0.5" << "70000" << "port";
    }
    void okCheck()
    {
        QFETCH(int, connection);
        QFETCH(QString, host);
        QFETCH(QString, address);
        QFETCH(QString, mainPort);
        QFETCH(QString, refusal);
        AppFixture fixture;
        TNetLogOn dialog;
        dialog.setConnectionType(connection);
        dialog.Edit1->setText(host);
        dialog.Edit4->setText(address);
        dialog.Edit7->setText(mainPort);
        // Valid in each row, so a refusal that mentions a port can only come from the main port.
        dialog.Edit6->setText("12006");
        // Starts on the second page so that the jump is visible: a refusal must bring page 0
        // forward, and an accepted dialog must stay on page 1.
        dialog.PageControl1->setCurrentIndex(1);
        // The answer has to be scripted before the click, because the message box is modal and
        // would otherwise wait for a user.
        ScriptedDialogs dialogs;
        if (!refusal.isEmpty())
            dialogs.message(mtError, mrOk).textContains(refusal).buttons(mbOK);
        dialog.BitBtn1Click();
        QCOMPARE(dialog.result() == QDialog::Accepted, refusal.isEmpty());
        QCOMPARE(dialog.PageControl1->currentIndex(), refusal.isEmpty() ? 1 : 0);
    }

    void addressForHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<QString>("expected");
        // Tells a refused host from a failed look-up, which both give an empty address: "1.2.3" is
        // rejected with 0 calls, "nowhere" is asked for once. Text that starts with a digit is
        // judged as a dotted address and is not looked up.
        QTest::addColumn<int>("lookUps");
        QTest::newRow("empty host") << "" << "" << "0.0.0.0" << 0;
        QTest::newRow("dotted address kept") << "192.168.1.10" << "" << "192.168.1.10" << 0;
        QTest::newRow("three numbers") << "1.2.3" << "" << "" << 0;
        QTest::newRow("number above 255") << "300.1.1.1" << "" << "" << 0;
        QTest::newRow("digit then letters") << "1stserver" << "" << "" << 0;
        QTest::newRow("trailing dot") << "10.0.0.5." << "" << "" << 0;
        QTest::newRow("name resolved") << "dbserver" << "10.0.0.5" << "10.0.0.5" << 1;
        QTest::newRow("name unresolved") << "nowhere" << "" << "" << 1;
    }
    void addressForHost()
    {
        QFETCH(QString, host);
        QFETCH(QString, resolved);
        QFETCH(QString, expected);
        QFETCH(int, lookUps);
        TableLookups table;
        table.names.insert(host, resolved);
        QCOMPARE(table.lookups().addressForHost(host), expected);
        QCOMPARE(table.calls, lookUps);
    }

    void hostForAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name found") << "10.0.0.5" << "dbserver" << "dbserver";
        QTest::newRow("no name: the address stands for the host") << "10.0.0.6" << "" << "10.0.0.6";
        // This row and the next two register a name that must not come back, so an answer taken
        // from the table would show as "zero" or "x" instead of empty.
        QTest::newRow("unresolved marker") << "0.0.0.0" << "zero" << "";
        QTest::newRow("not an address") << "dbserver" << "x" << "";
        QTest::newRow("empty") << "" << "x" << "";
    }
    void hostForAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, registered);
        QFETCH(QString, expected);
        TableLookups table;
        table.addresses.insert(address, registered);
        QCOMPARE(table.lookups().hostForAddress(address), expected);
    }

    // The system resolver, on names the hosts file gives (no query leaves the machine).
    void systemLookups()
    {
        // Default-constructed, with neither function replaced, so the system answers. The expected
        // address is IPv4; a resolver giving "::1" would fail the test.
        const HostLookups system;
        QCOMPARE(system.addressForHost(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
        QCOMPARE(system.hostForAddress(QStringLiteral("127.0.0.1")), QStringLiteral("localhost"));
    }

    void leavingTheHostBox_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("focusToMainPort");
        QTest::newRow("empty host") << "" << "0.0.0.0" << false;
        QTest::newRow("typed address") << "192.168.1.10" << "192.168.1.10" << true;
        // A failed look-up clears the address but still moves the focus on; only an empty host
        // leaves the focus where it is.
        QTest::newRow("unresolved name") << "nowhere" << "" << true;
        QTest::newRow("resolved name") << "dbserver" << "10.0.0.5" << true;
    }
    void leavingTheHostBox()
    {
        QFETCH(QString, host);
        QFETCH(QString, address);
        QFETCH(bool, focusToMainPort);
        AppFixture fixture;
        TNetLogOn dialog;
        TableLookups table;
        table.names.insert("dbserver", "10.0.0.5");
        dialog.setHostLookups(table.lookups());
        dialog.show();
        // Keyboard focus is only given inside an active window, so without this wait the
        // hasFocus() check below could fail for no fault of the dialog.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.Edit1->setFocus();
        // Must be overwritten in each row; for "nowhere" the expected address is empty, which an
        // untouched box could otherwise satisfy.
        dialog.Edit4->setText("stale");
        dialog.Edit1->setText(host);
        dialog.Edit1Exit();
        QCOMPARE(dialog.Edit4->text(), address);
        QCOMPARE(dialog.Edit7->hasFocus(), focusToMainPort);
    }

    // Tabbing out of a box runs its exit handler: the host box finds the
    // address, the address and port boxes find the host's name.
    void focusLeavingBoxes()
    {
        AppFixture fixture;
        TNetLogOn dialog;
        TableLookups table;
        table.names.insert("dbserver", "10.0.0.5");
        table.addresses.insert("10.0.0.9", "other");
        dialog.setHostLookups(table.lookups());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.Edit1->setFocus();
        dialog.Edit1->setText("dbserver");
        // Moving the focus away is what runs the host box's handler; setText() alone does not.
        dialog.Edit2->setFocus();
        QCOMPARE(dialog.Edit4->text(), QStringLiteral("10.0.0.5"));
        dialog.Edit6->setFocus();
        dialog.Edit4->setText("10.0.0.9");
        dialog.Edit2->setFocus();
        QCOMPARE(dialog.Edit1->text(), QStringLiteral("other"));
    }

    // A user of the embedded database opens the dialog as a fresh start shows
    // it (local connection, no server), and saves it with the keyboard alone;
    // choosing the remote type with the mouse brings the server check back.
    void localConnectionSavesWithoutServer()
    {
        AppFixture fixture;
        TNetLogOn dialog;
        ClientSettings fresh;
        fresh.connection = 0;
        dialog.fill(fresh);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Sent to whichever widget has the focus, not to the OK button, so this also proves that
        // Return works from the dialog's initial focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.isHidden());

        TNetLogOn remote;
        remote.fill(fresh);
        remote.show();
        QVERIFY(QTest::qWaitForWindowActive(&remote));
        // Clicks near the left edge, on the button's indicator; the middle of a wide radio button
        // can lie beyond its clickable text.
        QTest::mouseClick(remote.ConTypeRemote, Qt::LeftButton, {}, QPoint(6, remote.ConTypeRemote->height() / 2));
        QCOMPARE(remote.connectionType(), 1);
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).text(QStringLiteral("Cannot locate a database server!")).buttons(mbOK);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Zero left over means the error message did appear and was answered.
            QCOMPARE(dialogs.remaining(), 0);
        }
        QVERIFY(remote.isVisible());
        // After the refusal the user is put in the host box, ready to fill in what is missing.
        QCOMPARE(QApplication::focusWidget(), remote.Edit1);
        remote.reject();
    }

    void portBoxesTakeDigitsOnly()
    {
        TNetLogOn dialog;
        dialog.Edit7->clear();
        // Real key presses, since a line edit's validator filters typing but not setText(). The
        // letter and the dash are dropped: "12a0-05" becomes "12005".
        QTest::keyClicks(dialog.Edit7, "12a0-05");
        QCOMPARE(dialog.Edit7->text(), QStringLiteral("12005"));
    }
};

VANTORELL_TEST(TestNetSettings)
#include "tst_NetSettings.moc"
