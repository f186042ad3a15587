/*
 * Reads the accounting product's company registry files and the card-type and clearing sections of
 * its settings file, and writes the card types back. Callers pass in the root folder or an open
 * IniFile; only loadClearing touches shared state, copying what readClearing returns into
 * TolvaVars.
 */
#include "sales/AccountsSettings.h"

#include "core/TolvaVars.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace AccountsSettings {

QString registryFileName(const QString &rootFolder, int number)
{
    return QDir(rootFolder).filePath(QStringLiteral("Data%1.con").arg(number));
}

std::vector<RegisteredCompany> registeredCompanies(const QString &rootFolder)
{
    std::vector<RegisteredCompany> companies;
    // All 999 numbers are tried, so a gap such as Data1 and Data3 without Data2 does not end the
    // search.
    for (int n = 1; n <= 999; ++n) {
        QFile file(registryFileName(rootFolder, n));
        if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&file);
        QStringList lines;
        while (lines.size() < 3 && !in.atEnd())
            lines << in.readLine();
        // Padding to three lines keeps the indexing below valid: a file with two lines gives an
        // empty company name.
        while (lines.size() < 3)
            lines << QString();
        companies.push_back({n, lines[0].trimmed(), lines[1].trimmed(), lines[2].trimmed()});
    }
    return companies;
}

QStringList readCardTypes(const IniFile &ini, const QString &section)
{
    return ini.readSection(section);
}

void writeCardTypes(IniFile &ini, const QString &section, const QStringList &types)
{
    // The list {"A", "B"} is written as A=0 and B=1.
    for (qsizetype i = 0; i < types.size(); ++i)
        ini.writeInteger(section, types[i], int(i));
}

Clearing readClearing(const IniFile &ini)
{
    const QString section = QStringLiteral("CLEARING");
    // The order is that of Clearing::flags: the key at index i fills flag i, so both must change
    // together. A missing key reads as false.
    static const char *const keys[] = {"Cash", "Cheque", "Credit", "Debit", "Voucher", "EFT"};
    Clearing c;
    c.uncleared = ini.readString(section, QStringLiteral("Uncleared"));
    c.postdated = ini.readString(section, QStringLiteral("Postdated"));
    for (std::size_t i = 0; i < c.flags.size(); ++i)
        c.flags[i] = ini.readBool(section, QString::fromLatin1(keys[i]), false);
    return c;
}

void loadClearing(const IniFile &ini)
{
    const Clearing c = readClearing(ini);
    TolvaVars::ClearingAccount1 = c.uncleared;
    TolvaVars::ClearingAccount2 = c.postdated;
    for (std::size_t i = 0; i < c.flags.size(); ++i)
        TolvaVars::ClearingFlags[i] = c.flags[i];
}

}
