/*
 * Checks how the sales side recognises an accounting company and reads its set-up. The database
 * tests build a company on each back end, then ask for its table prefix, counters and cash and
 * bank accounts. The others need no database: they write registry and settings files into a
 * temporary folder and read them back, or pass a list of accounts in directly. The clearing test
 * also changes program-wide globals, which it resets at its end.
 */
#include "sales/AccountsCompany.h"
#include "sales/AccountsSettings.h"
#include "sales/LedgerCounters.h"
#include "tests/support/AccountingCompany.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/TestMain.h"

#include "core/CompanySchema.h"
#include "core/TolvaVars.h"
#include "engine/Table.h"
#include "platform/IniFile.h"

#include <QTemporaryDir>
#include <QTest>

class TestAccountsCompany : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anAccountingCompanyIsMarkedAndNamesItsPrefix_data() { CompanyTestDb::addBackendRows(); }
    void anAccountingCompanyIsMarkedAndNamesItsPrefix()
    {
        COMPANY_TEST_DB(t);
        // A CRM company alone is not an accounting company.
        CompanySchema::createCompanyTables(t->db(), QStringLiteral("CRMData1"), QStringLiteral("CRMData1"), {});
        QVERIFY(!AccountsCompany::isAccountingCompany(t->db()));

        AccountingCompany::build(t->db());
        QVERIFY(AccountsCompany::isAccountingCompany(t->db()));
        // The prefix is not passed in: it is read from the PrintCon row that the build wrote.
        QCOMPARE(AccountsCompany::accountingFileStub(t->db()), AccountingCompany::core);
        // Every table the sales side reads or writes under the prefix.
        for (const char *suffix : {"RA", "RT", "RF", "SF", "SI", "ST", "EU", "VAT", "CA", "CT", "CF", "SH"})
            QVERIFY2(t->db().tableExists(AccountingCompany::core + QLatin1String(suffix)), suffix);

        // The cash-book counter starts at 0 in its first row; a number drawn
        // inside a transaction that is rolled back is not kept.
        engine::Table cf(t->db(), AccountingCompany::core + QStringLiteral("CF"));
        cf.open();
        QCOMPARE(Ledger::readCounter(cf, 0), 0);
        // The draw returns 1 inside the transaction, and the rollback puts the stored counter back
        // to 0. The table stayed open throughout, so it is refreshed before the counter is read
        // again. The next draw gives 1 once more, so a cancelled entry leaves no gap in the
        // numbers.
        t->db().startTransaction();
        QCOMPARE(Ledger::drawCounter(cf, 0), 1);
        t->db().rollback();
        cf.refresh();
        QCOMPARE(Ledger::readCounter(cf, 0), 0);
        QCOMPARE(Ledger::drawCounter(cf, 0), 1);

        // Building again over it adds nothing.
        AccountsCompany::createAccountingCompany(t->db(), AccountingCompany::core);
        // The build already wrote one row here, so a count of 1 shows that the second call did not
        // append another. The table is opened under a lower-case name, which must find the same
        // table as "PrintCon".
        engine::Table printCon(t->db(), QStringLiteral("printcon"));
        printCon.open();
        QCOMPARE(printCon.recordCount(), 1);
    }

    void aPrintConWithoutRowsGivesNoPrefix_data() { CompanyTestDb::addBackendRows(); }
    void aPrintConWithoutRowsGivesNoPrefix()
    {
        COMPANY_TEST_DB(t);
        AccountingCompany::build(t->db());
        engine::Table printCon(t->db(), AccountsCompany::PrintConTable);
        printCon.open();
        printCon.first();
        // Deleting the only row leaves the table itself in place. The database therefore still
        // counts as an accounting company while its prefix comes back empty, and a caller has to
        // check both.
        printCon.deleteRecord();
        printCon.close();
        QVERIFY(AccountsCompany::isAccountingCompany(t->db()));
        QCOMPARE(AccountsCompany::accountingFileStub(t->db()), QString());
    }

    void cashAndBankAccountsInTableOrder_data() { CompanyTestDb::addBackendRows(); }
    void cashAndBankAccountsInTableOrder()
    {
        COMPANY_TEST_DB(t);
        AccountingCompany::build(t->db());
        const auto accounts = AccountsCompany::cashBankAccounts(t->db(), AccountingCompany::core);
        // The sizes are compared first because a failed QCOMPARE leaves the function, so the loop
        // cannot index past the end of the fixture's array. The loop then compares position by
        // position, which makes a change of order fail too.
        QCOMPARE(accounts.size(), std::size(AccountingCompany::accounts));
        for (std::size_t i = 0; i < accounts.size(); ++i) {
            const AccountingCompany::Account &want = AccountingCompany::accounts[i];
            QCOMPARE(accounts[i].accountNo, QString::fromLatin1(want.accountNo));
            QCOMPARE(accounts[i].group, QString::fromLatin1(want.group));
            QCOMPARE(accounts[i].currency, QString::fromLatin1(want.currency));
            QCOMPARE(accounts[i].nlAccount, want.nlAccount);
        }
    }

    void defaultAccountOfATender_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("account");
        QTest::newRow("cash in euro passes over petty cash") << "C" << "EUR" << "CASH-EUR";
        QTest::newRow("cash in pounds") << "C" << "GBP" << "CASH-GBP";
        QTest::newRow("bank in dollars") << "B" << "USD" << "BANK-USD";
        // An empty account stands for no match: a bank account in another currency is not offered
        // instead.
        QTest::newRow("no bank in pounds") << "B" << "GBP" << "";
        QTest::newRow("codes compared exactly") << "C" << "eur" << "";
    }
    void defaultAccountOfATender()
    {
        QFETCH(QString, group);
        QFETCH(QString, currency);
        QFETCH(QString, account);
        std::vector<AccountsCompany::CashBankAccount> accounts;
        // Petty cash first, as in the fixture's table.
        accounts.push_back({AccountsCompany::PettyCash, "C", "EUR", 1210});
        for (const auto &a : AccountingCompany::accounts)
            accounts.push_back({a.accountNo, a.group, a.currency, a.nlAccount});
        // For group C and EUR the petty cash entry at the front matches both values, yet the
        // result must be CASH-EUR further down. Taking the first match alone would fail the first
        // row of the data.
        QCOMPARE(AccountsCompany::defaultAccount(accounts, group, currency), account);
    }

    void registryFilesByNumberWithGaps()
    {
        QTemporaryDir root;
        // The files are written as 7, 2, 999, so the expected order 2, 7, 999 can only come from
        // sorting or scanning by number. Numbers run from 1 to 999; 0 and 1000 lie just outside
        // and are left out.
        QVERIFY(AccountingCompany::writeRegistryFile(root.path(), 7, {"C:\\Borvane\\Data7", "ACM", "Acme Ltd"}));
        QVERIFY(AccountingCompany::writeRegistryFile(root.path(), 2, {"/srv/borvane/two", "TWO", "Two Co"}));
        // This file holds one entry, which becomes the location; the prefix and the name are then
        // empty and the company is still listed.
        QVERIFY(AccountingCompany::writeRegistryFile(root.path(), 999, {"last"}));   // short file
        QVERIFY(AccountingCompany::writeRegistryFile(root.path(), 1000, {"x", "X", "out of range"}));
        QVERIFY(AccountingCompany::writeRegistryFile(root.path(), 0, {"x", "X", "out of range"}));
        const auto companies = AccountsSettings::registeredCompanies(root.path());
        const std::vector<AccountsSettings::RegisteredCompany> expected{
            {2, "/srv/borvane/two", "TWO", "Two Co"},
            {7, "C:\\Borvane\\Data7", "ACM", "Acme Ltd"},
            {999, "last", "", ""},
        };
        QCOMPARE(companies, expected);
    }

    void cardTypesKeepTheirPositions()
    {
        QTemporaryDir dir;
        IniFile ini(dir.filePath(QStringLiteral("Borvane.Ini")));
        // The names are deliberately not in alphabetical order, so a reader that returned the keys
        // sorted would put Amex first and fail.
        AccountsSettings::writeCardTypes(ini, AccountsSettings::CreditCardsSection, {"Visa", "Amex", "Diners Club"});
        QCOMPARE(AccountsSettings::readCardTypes(ini, AccountsSettings::CreditCardsSection),
                 QStringList({"Visa", "Amex", "Diners Club"}));
        // Each card name is a key whose value is its position from 0, so the third one holds 2.
        // The default of -1 keeps a missing key apart from position 0.
        QCOMPARE(ini.readInteger(QStringLiteral("CREDIT CARDS"), QStringLiteral("Diners Club"), -1), 2);
        QVERIFY(AccountsSettings::readCardTypes(ini, AccountsSettings::DebitCardsSection).isEmpty());
    }

    void clearingSettingsReachTheGlobals()
    {
        QTemporaryDir dir;
        IniFile ini(dir.filePath(QStringLiteral("Borvane.Ini")));
        ini.writeString(QStringLiteral("CLEARING"), QStringLiteral("Uncleared"), QStringLiteral("1190"));
        ini.writeString(QStringLiteral("CLEARING"), QStringLiteral("Postdated"), QStringLiteral("1195"));
        ini.writeBool(QStringLiteral("CLEARING"), QStringLiteral("Cheque"), true);
        ini.writeBool(QStringLiteral("CLEARING"), QStringLiteral("EFT"), true);
        // Loading must write all six flags, not just those found in the file. The two keys set
        // above turn on positions 1 and 5, and the other four have to fall back from true to
        // false.
        TolvaVars::ClearingFlags.fill(true);   // stale values from an earlier save
        AccountsSettings::loadClearing(ini);
        QCOMPARE(TolvaVars::ClearingAccount1, QStringLiteral("1190"));
        QCOMPARE(TolvaVars::ClearingAccount2, QStringLiteral("1195"));
        const std::array<bool, 6> flags{false, true, false, false, false, true};
        QCOMPARE(TolvaVars::ClearingFlags, flags);
        // The globals are shared by the whole test program, so they are reset for whatever runs
        // next.
        TolvaVars::ClearVars();
    }
};

// The class is declared in a source file, so its generated meta-object code has to be included
// below it for the slots to be found and run.
VANTORELL_TEST(TestAccountsCompany)
#include "tst_AccountsCompany.moc"
