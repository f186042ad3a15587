#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class IniFile;

// What this program keeps of the accounting product outside its databases:
// its company registry files and the sections of its settings file
// "Borvane.Ini" that the sales windows read and write.
namespace AccountsSettings {

// One company registry file "Data" + N + ".con" of the accounting product:
// three lines, data folder, table-name prefix and company name.
struct RegisteredCompany {
    int number = 0;          // N
    QString dataFolder;
    QString prefix;
    QString companyName;

    friend bool operator==(const RegisteredCompany &, const RegisteredCompany &) = default;
};

// The registry files "Data1.con" .. "Data999.con" in `rootFolder`, by
// number (gaps allowed). Lines missing from a short file read as empty; a
// file that cannot be read is left out. Never written by this program.
std::vector<RegisteredCompany> registeredCompanies(const QString &rootFolder);
// The file name of company N in `rootFolder`.
QString registryFileName(const QString &rootFolder, int number);

// Card types: sections [CREDIT CARDS] and [DEBIT CARDS], each type a key
// whose value is its 0-based place in the list.
inline const QString CreditCardsSection = QStringLiteral("CREDIT CARDS");
inline const QString DebitCardsSection = QStringLiteral("DEBIT CARDS");
// The key names of the section in file order.
QStringList readCardTypes(const IniFile &ini, const QString &section);
// Writes every type as type=position (0, 1, 2, ...). Raises IniFileError
// when the file cannot be written.
void writeCardTypes(IniFile &ini, const QString &section, const QStringList &types);

// [CLEARING]: the clearing accounts and, per tender type (cash, cheque,
// credit card, debit card, voucher, EFT), whether it clears.
struct Clearing {
    QString uncleared;   // "Uncleared"
    QString postdated;   // "Postdated"
    std::array<bool, 6> flags{};   // "Cash", "Cheque", "Credit", "Debit", "Voucher", "EFT"
};
Clearing readClearing(const IniFile &ini);
// The same into the global settings (ClearingAccount1, ClearingAccount2, ClearingFlags).
void loadClearing(const IniFile &ini);

}
