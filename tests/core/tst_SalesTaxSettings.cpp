/*
 * Checks how the names and abbreviations of two sales taxes and the dual-tax flag travel between a
 * settings file, the global variables and a choice offered to the user. Reading fills the globals,
 * the prefill builds a proposal from them, and storing writes an answer to both globals and file,
 * filling emptied fields with defaults. The start-up routine joins these steps and asks through a
 * callback, which may return no choice to stand for cancelling. The prefill works on the globals,
 * so a read has to come before it.
 */
#include "core/SalesTaxSettings.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "platform/IniFile.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

// Needed for carrying these types in test data columns; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(SalesTaxChoice)
Q_DECLARE_METATYPE(SalesTaxChoiceUse)

namespace {

// The arguments go name, abbreviation, name, abbreviation, the order that the lists below share.
SalesTaxChoice choice(const QString &t1, const QString &a1, const QString &t2, const QString &a2, bool dual)
{
    return SalesTaxChoice{t1, a1, t2, a2, dual};
}

// Turns a choice into plain texts, so that it can be compared with the same kind of list as the
// globals and the file, and a failure shows readable values.
QStringList fields(const SalesTaxChoice &c)
{
    return {c.tax1Name, c.tax1Abbrev, c.tax2Name, c.tax2Abbrev, c.dualTax ? "dual" : "single"};
}

QStringList globals()
{
    using namespace TolvaVars;
    return {Tax1Name, Tax1Abbrev, Tax2Name, Tax2Abbrev, UseDualTax ? "dual" : "single"};
}

QStringList stored(const QString &file)
{
    const IniFile ini(file);
    const QString s = QStringLiteral("SalesTax");
    return {ini.readString(s, "3T1", "<none>"), ini.readString(s, "2T1", "<none>"),
            ini.readString(s, "3T2", "<none>"), ini.readString(s, "2T2", "<none>"),
            ini.readBool(s, "DualTax") ? "dual" : "single"};
}

}

class TestSalesTaxSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no section") << QByteArray("[Currency]\r\nCore=EUR\r\n")
                                    << QStringList{"", "", "", "", "single"};
        QTest::newRow("dual model")
            << QByteArray("[SalesTax]\r\n3T1=GST\r\n2T1=G1\r\n3T2=PST\r\n2T2=P2\r\nDualTax=1\r\n")
            << QStringList{"GST", "G1", "PST", "P2", "dual"};
        QTest::newRow("single model") << QByteArray("[SalesTax]\r\n3T1=TVA\r\nDualTax=0\r\n")
                                      << QStringList{"TVA", "", "", "", "single"};
    }
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        CoreFixture fixture;
        QVERIFY(fixture.writeIni(SettingsFiles::tolvaIni(), file));
        TolvaVars::Tax2Name = QStringLiteral("old");   // what the file does not hold is emptied
        readSalesTaxSettings(IniFile(SettingsFiles::tolvaIni()));
        QCOMPARE(globals(), expected);
        // Only the name of tax 1 decides whether the user has to be asked; the other fields and
        // the flag play no part.
        QCOMPARE(salesTaxChoiceNeeded(), expected.first().isEmpty());
    }

    // Empty fields are filled one by one with VAT, %1, ST1 and %2, while stored ones are kept.
    void prefill_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<SalesTaxChoiceUse>("use");
        QTest::addColumn<QStringList>("expected");
        const auto first = SalesTaxChoiceUse::FirstRun;
        const auto setup = SalesTaxChoiceUse::Setup;
        QTest::newRow("first start, nothing stored") << QByteArray() << first
                                                     << QStringList{"VAT", "%1", "ST1", "%2", "single"};
        // GST in the second place does not move up: tax 1 still gets VAT as its name and keeps its
        // stored abbreviation T1.
        QTest::newRow("GST as tax 2, tax 1 empty, T1 stored")
            << QByteArray("[SalesTax]\r\n2T1=T1\r\n3T2=GST\r\n") << first
            << QStringList{"VAT", "T1", "GST", "%2", "single"};
        QTest::newRow("GST as tax 2, no abbreviation") << QByteArray("[SalesTax]\r\n3T2=GST\r\n") << first
                                                       << QStringList{"VAT", "%1", "GST", "%2", "single"};
        // The flag is the one stored value the first run does not take over; the setup row below
        // shows it as stored.
        QTest::newRow("first start ignores a stored dual flag") << QByteArray("[SalesTax]\r\nDualTax=1\r\n") << first
                                                                << QStringList{"VAT", "%1", "ST1", "%2", "single"};
        QTest::newRow("setup shows the stored dual model")
            << QByteArray("[SalesTax]\r\n3T1=GST\r\n2T1=G1\r\n3T2=PST\r\n2T2=P2\r\nDualTax=1\r\n") << setup
            << QStringList{"GST", "G1", "PST", "P2", "dual"};
        QTest::newRow("setup, single model") << QByteArray("[SalesTax]\r\n3T1=TVA\r\nDualTax=0\r\n") << setup
                                             << QStringList{"TVA", "%1", "ST1", "%2", "single"};
    }
    void prefill()
    {
        QFETCH(QByteArray, file);
        QFETCH(SalesTaxChoiceUse, use);
        QFETCH(QStringList, expected);
        CoreFixture fixture;
        QVERIFY(fixture.writeIni(SettingsFiles::tolvaIni(), file));
        // Loads the globals that the prefill is built from; without this the row's file would have
        // no effect.
        readSalesTaxSettings(IniFile(SettingsFiles::tolvaIni()));
        QCOMPARE(fields(salesTaxPrefill(use)), expected);
    }

    // The defaults for emptied fields match those of the prefill except for the name of tax 2,
    // which becomes ST2 here and ST1 there.
    void store_data()
    {
        QTest::addColumn<SalesTaxChoice>("given");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all four emptied") << choice("", "", "", "", false)
                                          << QStringList{"VAT", "%1", "ST2", "%2", "single"};
        QTest::newRow("as typed, dual") << choice("GST", "G1", "PST", "P2", true)
                                        << QStringList{"GST", "G1", "PST", "P2", "dual"};
        QTest::newRow("tax 2 name emptied takes ST2, not ST1") << choice("GST", "G1", "", "P2", true)
                                                               << QStringList{"GST", "G1", "ST2", "P2", "dual"};
        // The single model does not blank the second tax. ST1 was given as text and is not empty,
        // so it is stored as it is and not changed to ST2.
        QTest::newRow("single model keeps the other boxes") << choice("TVA", "%1", "ST1", "%2", false)
                                                            << QStringList{"TVA", "%1", "ST1", "%2", "single"};
    }
    void store()
    {
        QFETCH(SalesTaxChoice, given);
        QFETCH(QStringList, expected);
        CoreFixture fixture;
        // An earlier choice is overwritten key by key.
        QVERIFY(fixture.writeIni(SettingsFiles::tolvaIni(),
                                 "[SalesTax]\r\n3T1=OLD\r\n2T1=O1\r\n3T2=OL2\r\n2T2=O2\r\nDualTax=1\r\n"));
        IniFile ini(SettingsFiles::tolvaIni());
        readSalesTaxSettings(ini);
        storeSalesTaxChoice(given, ini);
        QCOMPARE(globals(), expected);
        // Read while the writing object is still alive, so the values have to be in the file as
        // soon as the call returns.
        QCOMPARE(stored(SettingsFiles::tolvaIni()), expected);
    }

    // The file starts without a [SalesTax] section, so the order of its keys is the order of
    // writing.
    void storeWritesKeysInDialogOrder()
    {
        CoreFixture fixture;
        QVERIFY(fixture.writeIni(SettingsFiles::tolvaIni(), "[Currency]\r\nCore=EUR\r\n"));
        IniFile ini(SettingsFiles::tolvaIni());
        // The three empty texts get defaults before writing, so their keys appear in the section
        // as well.
        storeSalesTaxChoice(choice("GST", "", "", "", false), ini);
        QCOMPARE(IniFile(SettingsFiles::tolvaIni()).readSection("SalesTax"),
                 QStringList({"3T1", "2T1", "3T2", "2T2", "DualTax"}));
        // The flag is written as a digit, also when it is false, and not left out.
        QCOMPARE(IniFile(SettingsFiles::tolvaIni()).readString("SalesTax", "DualTax"), QStringLiteral("0"));
    }

    void setupWritesToTheLinkedAccountsFile_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("untouched");
        QTest::newRow("accounts link active") << true << SettingsFiles::borvaneIni() << SettingsFiles::tolvaIni();
        QTest::newRow("no accounts link") << false << SettingsFiles::tolvaIni() << SettingsFiles::borvaneIni();
    }
    void setupWritesToTheLinkedAccountsFile()
    {
        QFETCH(bool, linked);
        QFETCH(QString, target);
        QFETCH(QString, untouched);
        CoreFixture fixture;
        const QByteArray before = "[SalesTax]\r\n3T1=VAT\r\n";
        // Only the file that must stay alone is prepared; the target gets its section from the
        // store.
        QVERIFY(fixture.writeIni(untouched, before));
        TolvaVars::AccountsLinkActive = linked;

        // The name follows AccountsLinkActive at the moment of the call, so the flag has to be set
        // first.
        QCOMPARE(salesTaxSetupFileName(), target);
        IniFile ini(salesTaxSetupFileName());
        storeSalesTaxChoice(choice("GST", "G1", "PST", "P2", true), ini);
        QCOMPARE(stored(target), QStringList({"GST", "G1", "PST", "P2", "dual"}));
        // Compared byte by byte with what was written, so even saving the same values again in
        // another layout would count as touching the file.
        QFile other(fixture.iniPath(untouched));
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), before);
    }

    void firstStartAsksOnlyWithoutTaxName_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("asked");
        QTest::newRow("no file") << QByteArray() << true;
        // A stored name for tax 2 does not stop the question; the empty name of tax 1 is enough to
        // ask.
        QTest::newRow("empty tax 1 name") << QByteArray("[SalesTax]\r\n3T1=\r\n3T2=GST\r\n") << true;
        QTest::newRow("tax 1 name stored") << QByteArray("[SalesTax]\r\n3T1=GST\r\n") << false;
    }
    void firstStartAsksOnlyWithoutTaxName()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, asked);
        CoreFixture fixture;
        QVERIFY(fixture.writeIni(SettingsFiles::tolvaIni(), file));
        int calls = 0;
        IniFile ini(SettingsFiles::tolvaIni());
        // The callback stands in for the dialog: it counts how often it is asked and returns an
        // empty optional, which means cancelled.
        readSalesTaxAtStartup(ini, [&](const SalesTaxChoice &) {
            ++calls;
            return std::optional<SalesTaxChoice>();
        });
        QCOMPARE(calls, asked ? 1 : 0);
    }

    void firstStartConfirmedStoresChoice()
    {
        CoreFixture fixture;
        IniFile ini(SettingsFiles::tolvaIni());
        // Keeps a copy of what the user would have seen, since the prefill is passed to the
        // callback by reference.
        SalesTaxChoice shown;
        readSalesTaxAtStartup(ini, [&](const SalesTaxChoice &prefill) {
            shown = prefill;
            return std::optional<SalesTaxChoice>(choice("", "", "", "", false));   // OK with all emptied
        });
        // The two defaults for tax 2 meet here: the dialog offers ST1, but once the box is emptied
        // and confirmed, ST2 is stored.
        QCOMPARE(fields(shown), QStringList({"VAT", "%1", "ST1", "%2", "single"}));
        QCOMPARE(globals(), QStringList({"VAT", "%1", "ST2", "%2", "single"}));
        QCOMPARE(stored(SettingsFiles::tolvaIni()), QStringList({"VAT", "%1", "ST2", "%2", "single"}));
    }

    void firstStartCancelledWritesNothing()
    {
        CoreFixture fixture;
        QVERIFY(fixture.writeIni(SettingsFiles::tolvaIni(), "[SalesTax]\r\n3T2=GST\r\n"));
        const auto cancel = [](const SalesTaxChoice &) { return std::optional<SalesTaxChoice>(); };
        {
            // The block ends the IniFile before the file is compared, so anything written at its
            // destruction would be caught as well.
            IniFile ini(SettingsFiles::tolvaIni());
            readSalesTaxAtStartup(ini, cancel);
        }
        // The proposal VAT is not taken over on cancelling. The globals hold just what was read,
        // an empty tax 1 and GST as tax 2.
        QVERIFY(TolvaVars::Tax1Name.isEmpty());
        QCOMPARE(TolvaVars::Tax2Name, QStringLiteral("GST"));
        QFile f(fixture.iniPath(SettingsFiles::tolvaIni()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("[SalesTax]\r\n3T2=GST\r\n"));

        // The next start asks again.
        TolvaVars::ClearVars();
        int calls = 0;
        IniFile ini(SettingsFiles::tolvaIni());
        // The cancelled answer left no mark in the file, so reading it into cleared globals finds
        // tax 1 empty and asks once more.
        readSalesTaxAtStartup(ini, [&](const SalesTaxChoice &) {
            ++calls;
            return std::optional<SalesTaxChoice>();
        });
        QCOMPARE(calls, 1);
    }
};

VANTORELL_TEST(TestSalesTaxSettings)
#include "tst_SalesTaxSettings.moc"
