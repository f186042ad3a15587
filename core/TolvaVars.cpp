/*
 * Defines the process-wide variables with their start values, which ClearVars assigns again in the
 * same grouping. Each start value therefore stands twice, and a new or changed variable needs both
 * places kept in step, or a cleared state differs from a fresh start.
 */
#include "core/TolvaVars.h"

namespace TolvaVars {

int UserResourceID = 0;
QString LogonUserID;
QString UserFullName;
QString OrganizationName;

// Black is given explicitly because a default-constructed QColor is invalid.
QColor GradientStartColor = QColor(Qt::black);
QColor GradientEndColor = QColor(Qt::black);
bool ThemesDisabled = false;

bool AccountsLinkActive = false;
QString CurrentFileStub;
QString CompanyDatabase;
QString AccountsFileCore;
QString CompanyName;

// Until the settings are read the names are empty, and TaxNames then leaves its words in captions
// unchanged.
bool UseDualTax = false;
QString Tax1Name;
QString Tax2Name;
QString Tax1Abbrev;
QString Tax2Abbrev;

QString CurrencyRateText;
double CurrencyRate = 0.0;
QString BaseCurrency;
QString BaseCurrencyName;
QString BaseCurrencySymbol;
bool UseHomeCurrency = false;
QString CoreCurrency;
QString CoreCurrencyName;
QString CoreCurrencySymbol;
bool RecalcOnEdit = false;

bool ShowSalesValues = false;
QString StartupDir;

QString UserMailAddress;
QString UserReplyAddress;
QString CompanyMailServer;
QString CompanyMailDomain;
QString UserPOPServer;
QString UserPOPUserName;
QString UserPOPPassword;
int UserPOPPort = 0;
int UserSMTPPort = 0;
QString UserSMTPServer;
QString UserSMTPUserName;
QString UserSMTPPassword;
bool UserSMTPAuth = false;

// The empty braces set every rate to 0. Rates are whole tenths of a percent, so 17.5% is held as
// 175.
std::array<int, TaxCodeCount> TaxRates{};
// Set at run time before main, so a static initialiser in another source file cannot rely on it.
QString IncomeAccount = QStringLiteral("400000");
QString LedgerAccount1;
QString LedgerAccount2;
QString LedgerAccount3;
QString ClearingAccount1;
QString ClearingAccount2;
std::array<bool, TenderTypeCount> ClearingFlags{};
QString MailToAddress;

// Changes memory only, so values that came from settings or the log-on must be loaded again
// afterwards. The rights held by UserRights are kept separately and stay as they are.
void ClearVars()
{
    UserResourceID = 0;
    LogonUserID.clear();
    UserFullName.clear();
    OrganizationName.clear();

    GradientStartColor = QColor(Qt::black);
    GradientEndColor = QColor(Qt::black);
    ThemesDisabled = false;

    AccountsLinkActive = false;
    CurrentFileStub.clear();
    CompanyDatabase.clear();
    AccountsFileCore.clear();
    CompanyName.clear();

    UseDualTax = false;
    Tax1Name.clear();
    Tax2Name.clear();
    Tax1Abbrev.clear();
    Tax2Abbrev.clear();

    CurrencyRateText.clear();
    CurrencyRate = 0.0;
    BaseCurrency.clear();
    BaseCurrencyName.clear();
    BaseCurrencySymbol.clear();
    UseHomeCurrency = false;
    CoreCurrency.clear();
    CoreCurrencyName.clear();
    CoreCurrencySymbol.clear();
    RecalcOnEdit = false;

    ShowSalesValues = false;
    StartupDir.clear();

    UserMailAddress.clear();
    UserReplyAddress.clear();
    CompanyMailServer.clear();
    CompanyMailDomain.clear();
    UserPOPServer.clear();
    UserPOPUserName.clear();
    UserPOPPassword.clear();
    UserPOPPort = 0;
    UserSMTPPort = 0;
    UserSMTPServer.clear();
    UserSMTPUserName.clear();
    UserSMTPPassword.clear();
    UserSMTPAuth = false;

    // The array keeps its fixed size, so its elements are overwritten rather than removed.
    TaxRates.fill(0);
    IncomeAccount = QStringLiteral("400000");
    LedgerAccount1.clear();
    LedgerAccount2.clear();
    LedgerAccount3.clear();
    ClearingAccount1.clear();
    ClearingAccount2.clear();
    ClearingFlags.fill(false);
    MailToAddress.clear();
}

}
