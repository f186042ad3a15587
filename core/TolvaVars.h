#pragma once
#include <QColor>
#include <QString>
#include <array>

// The process-wide settings that many windows read: the open company, the
// logged-on user and his mail settings, the look, the sales-tax model and
// names, the currency settings, and a few values the sales windows keep
// between uses. Everything runs on the user-interface thread, so the
// variables are plain globals.
//
// Colours are kept as QColor; settings and form descriptions that give them
// as 0x00BBGGRR numbers go through WinColor (widgets/WinColor.h).
namespace TolvaVars {

// The logged-on user.
extern int UserResourceID;            // Staff.Access of the user; owner of the records written
extern QString LogonUserID;           // user ID typed at log-on; also the diary schedule name
extern QString UserFullName;
extern QString OrganizationName;      // Company.CoName

// The look.
extern QColor GradientStartColor;
extern QColor GradientEndColor;
extern bool ThemesDisabled;           // forms show plain panels instead of gradients

// The open company.
extern bool AccountsLinkActive;
extern QString CurrentFileStub;
extern QString CompanyDatabase;       // folder (local) or server database name (remote)
extern QString AccountsFileCore;      // table-name prefix of the ledger-format tables
extern QString CompanyName;

// The sales-tax model ([SalesTax]).
extern bool UseDualTax;
extern QString Tax1Name;              // three letters, replaces "VAT" in captions
extern QString Tax2Name;              // three letters, replaces "ST2" in captions
extern QString Tax1Abbrev;            // two letters
extern QString Tax2Abbrev;

// The currency settings ([Currency]).
extern QString CurrencyRateText;      // Conv as read, decimal separator normalised
extern double CurrencyRate;           // home units per reference unit
extern QString BaseCurrency;
extern QString BaseCurrencyName;
extern QString BaseCurrencySymbol;
extern bool UseHomeCurrency;
extern QString CoreCurrency;
extern QString CoreCurrencyName;
extern QString CoreCurrencySymbol;
extern bool RecalcOnEdit;

extern bool ShowSalesValues;          // the user's ShowMoney right
extern QString StartupDir;            // without trailing separator

// The logged-on user's mail settings.
extern QString UserMailAddress;
extern QString UserReplyAddress;
extern QString CompanyMailServer;     // Company.CommsServer
extern QString CompanyMailDomain;     // Company.eMailStub
extern QString UserPOPServer;
extern QString UserPOPUserName;
extern QString UserPOPPassword;
extern int UserPOPPort;
extern int UserSMTPPort;
extern QString UserSMTPServer;
extern QString UserSMTPUserName;
extern QString UserSMTPPassword;
extern bool UserSMTPAuth;

// Values of the sales windows.
enum TaxCodeIndex { TaxCodeA, TaxCodeB, TaxCodeC, TaxCodeD, TaxCodeE, TaxCodeF, TaxCodeG, TaxCodeH,
                    TaxCodeR, TaxCodeS, TaxCodeCount };
extern std::array<int, TaxCodeCount> TaxRates;   // tenths of a percent
extern QString IncomeAccount;
extern QString LedgerAccount1;
extern QString LedgerAccount2;
extern QString LedgerAccount3;
extern QString ClearingAccount1;
extern QString ClearingAccount2;
enum TenderType { TenderCash, TenderCheque, TenderCreditCard, TenderDebitCard, TenderVoucher, TenderEFT,
                  TenderTypeCount };
extern std::array<bool, TenderTypeCount> ClearingFlags;
extern QString MailToAddress;

// Puts every variable back to its start value (texts empty, numbers 0,
// flags false, except IncomeAccount "400000"). Called at program end and
// by tests between cases; writes nothing.
void ClearVars();

}
