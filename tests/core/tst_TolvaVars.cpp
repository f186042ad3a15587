/*
 * Checks that ClearVars puts the global variables of TolvaVars back to their start values after a
 * session has changed them. A helper first fills the variables, ClearVars runs, and the test then
 * compares them grouped by type. The helper and the checks cover the same variables, so one added
 * to TolvaVars needs an entry in both places to be tested.
 */
#include "core/TolvaVars.h"
#include "tests/support/TestMain.h"

#include <QTest>

// Gives every variable a value a session could leave behind.
static void fillAsAfterASession()
{
    using namespace TolvaVars;
    // Every value set here has to differ from the start value checked below; with an equal one the
    // check would pass even if ClearVars left the variable out.
    UserResourceID = 7;
    LogonUserID = QStringLiteral("ANNE");
    UserFullName = QStringLiteral("Anne Smith");
    OrganizationName = QStringLiteral("Smith Ltd");
    // Neither colour may be black, which is the start value of both.
    GradientStartColor = QColor(Qt::blue);
    GradientEndColor = QColor(Qt::white);
    ThemesDisabled = true;
    AccountsLinkActive = true;
    CurrentFileStub = QStringLiteral("CRMData1");
    CompanyDatabase = QStringLiteral("/data/one");
    AccountsFileCore = QStringLiteral("Data1");
    CompanyName = QStringLiteral("Smith Ltd");
    UseDualTax = true;
    Tax1Name = QStringLiteral("GST");
    Tax2Name = QStringLiteral("PST");
    Tax1Abbrev = QStringLiteral("G1");
    Tax2Abbrev = QStringLiteral("P2");
    CurrencyRateText = QStringLiteral("0.85");
    CurrencyRate = 0.85;
    BaseCurrency = QStringLiteral("GBP");
    BaseCurrencyName = QStringLiteral("Pound");
    BaseCurrencySymbol = QStringLiteral("\u00A3");
    UseHomeCurrency = true;
    CoreCurrency = QStringLiteral("EUR");
    CoreCurrencyName = QStringLiteral("Euro");
    CoreCurrencySymbol = QStringLiteral("\u20AC");
    RecalcOnEdit = true;
    ShowSalesValues = true;
    StartupDir = QStringLiteral("/home/anne");
    UserMailAddress = QStringLiteral("anne@example.org");
    UserReplyAddress = QStringLiteral("sales@example.org");
    CompanyMailServer = QStringLiteral("mail");
    CompanyMailDomain = QStringLiteral("example.org");
    UserPOPServer = QStringLiteral("pop");
    UserPOPUserName = QStringLiteral("anne");
    UserPOPPassword = QStringLiteral("secret");
    UserPOPPort = 110;
    UserSMTPPort = 25;
    UserSMTPServer = QStringLiteral("smtp");
    UserSMTPUserName = QStringLiteral("anne");
    UserSMTPPassword = QStringLiteral("secret");
    UserSMTPAuth = true;
    // Filling the whole array lets the loop in the test notice a single element that was not
    // reset.
    TaxRates.fill(175);
    // Differs from the start value 400000, which is not an empty text.
    IncomeAccount = QStringLiteral("410000");
    LedgerAccount1 = QStringLiteral("1100");
    LedgerAccount2 = QStringLiteral("2200");
    LedgerAccount3 = QStringLiteral("2210");
    ClearingAccount1 = QStringLiteral("1230");
    ClearingAccount2 = QStringLiteral("1240");
    ClearingFlags.fill(true);
    MailToAddress = QStringLiteral("buyer@example.org");
}

class TestTolvaVars : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clearVarsRestoresStartValues()
    {
        // Without this step the test would only see the values the program starts with, and would
        // pass if ClearVars did nothing.
        fillAsAfterASession();
        TolvaVars::ClearVars();

        using namespace TolvaVars;
        QCOMPARE(UserResourceID, 0);
        QCOMPARE(UserPOPPort, 0);
        QCOMPARE(UserSMTPPort, 0);
        // QCOMPARE allows doubles a tolerance relative to the smaller value, which is none at all
        // against 0.0, so only an exact zero passes.
        QCOMPARE(CurrencyRate, 0.0);
        // Black has to be set explicitly: a default-constructed QColor is invalid and does not
        // equal QColor(Qt::black).
        QCOMPARE(GradientStartColor, QColor(Qt::black));
        QCOMPARE(GradientEndColor, QColor(Qt::black));
        // The list copies the flags at this point, so it has to stand after ClearVars.
        for (bool flag : {ThemesDisabled, AccountsLinkActive, UseDualTax, UseHomeCurrency, RecalcOnEdit,
                          ShowSalesValues, UserSMTPAuth})
            QVERIFY(!flag);
        // Pointers let the loop read the variables themselves without copying them.
        const QString *texts[] = {&LogonUserID, &UserFullName, &OrganizationName, &CurrentFileStub,
                                  &CompanyDatabase, &AccountsFileCore, &CompanyName, &Tax1Name, &Tax2Name,
                                  &Tax1Abbrev, &Tax2Abbrev, &CurrencyRateText, &BaseCurrency, &BaseCurrencyName,
                                  &BaseCurrencySymbol, &CoreCurrency, &CoreCurrencyName, &CoreCurrencySymbol,
                                  &StartupDir, &UserMailAddress, &UserReplyAddress, &CompanyMailServer,
                                  &CompanyMailDomain, &UserPOPServer, &UserPOPUserName, &UserPOPPassword,
                                  &UserSMTPServer, &UserSMTPUserName, &UserSMTPPassword, &LedgerAccount1,
                                  &LedgerAccount2, &LedgerAccount3, &ClearingAccount1, &ClearingAccount2,
                                  &MailToAddress};
        // A failure prints the text left over, which leads back to the line in the helper that set
        // it.
        for (const QString *text : texts)
            QVERIFY2(text->isEmpty(), qPrintable(*text));
        for (int rate : TaxRates)
            QCOMPARE(rate, 0);
        for (bool flag : ClearingFlags)
            QVERIFY(!flag);
        // The one text that does not start out empty, hence its absence from the list above.
        QCOMPARE(IncomeAccount, QStringLiteral("400000"));
    }
};

VANTORELL_TEST(TestTolvaVars)
#include "tst_TolvaVars.moc"
