/*
 * Keeps the sales tax names, abbreviations and dual-tax flag in the TolvaVars globals in step with
 * a section of an ini file. At startup the file is read into the globals; if the first tax then
 * has no name, a callback receives a prefilled choice, and its answer goes to both places.
 */
#include "core/SalesTaxSettings.h"

#include "core/CRMPrjConst.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "platform/IniFile.h"

namespace {

QString section()
{
    return QStringLiteral("SalesTax");
}

QString orDefault(const QString &value, CRMPrjConst::Id fallback)
{
    return value.isEmpty() ? CRMPrjConst::text(fallback) : value;
}

// Sets the global and the file entry together, so reading the file again gives the value already
// in use.
void store(IniFile &ini, const QString &key, QString &global, const QString &value)
{
    global = value;
    ini.writeString(section(), key, value);
}

}

void readSalesTaxSettings(const IniFile &ini)
{
    using namespace TolvaVars;
    Tax1Name = ini.readString(section(), QStringLiteral("3T1"));
    Tax1Abbrev = ini.readString(section(), QStringLiteral("2T1"));
    Tax2Name = ini.readString(section(), QStringLiteral("3T2"));
    Tax2Abbrev = ini.readString(section(), QStringLiteral("2T2"));
    UseDualTax = ini.readBool(section(), QStringLiteral("DualTax"), false);
}

// Judges by the global, so readSalesTaxSettings has to run first.
bool salesTaxChoiceNeeded()
{
    return TolvaVars::Tax1Name.isEmpty();
}

SalesTaxChoice salesTaxPrefill(SalesTaxChoiceUse use)
{
    using namespace TolvaVars;
    SalesTaxChoice c;
    c.tax1Name = orDefault(Tax1Name, CRMPrjConst::VAT);
    c.tax1Abbrev = orDefault(Tax1Abbrev, CRMPrjConst::Tax1AbbrevDefault);
    c.tax2Name = orDefault(Tax2Name, CRMPrjConst::ST1);
    c.tax2Abbrev = orDefault(Tax2Abbrev, CRMPrjConst::Tax2AbbrevDefault);
    // A first run starts with false whatever the global holds; setup shows the current setting.
    c.dualTax = use == SalesTaxChoiceUse::Setup && UseDualTax;
    return c;
}

void storeSalesTaxChoice(const SalesTaxChoice &choice, IniFile &ini)
{
    using namespace TolvaVars;
    store(ini, QStringLiteral("3T1"), Tax1Name, orDefault(choice.tax1Name, CRMPrjConst::VAT));
    store(ini, QStringLiteral("2T1"), Tax1Abbrev, orDefault(choice.tax1Abbrev, CRMPrjConst::Tax1AbbrevDefault));
    store(ini, QStringLiteral("3T2"), Tax2Name, orDefault(choice.tax2Name, CRMPrjConst::ST2));
    store(ini, QStringLiteral("2T2"), Tax2Abbrev, orDefault(choice.tax2Abbrev, CRMPrjConst::Tax2AbbrevDefault));
    UseDualTax = choice.dualTax;
    ini.writeBool(section(), QStringLiteral("DualTax"), choice.dualTax);
}

QString salesTaxSetupFileName()
{
    return TolvaVars::AccountsLinkActive ? SettingsFiles::borvaneIni() : SettingsFiles::tolvaIni();
}

void readSalesTaxAtStartup(IniFile &ini, const AskSalesTaxChoice &ask)
{
    readSalesTaxSettings(ini);
    if (!salesTaxChoiceNeeded() || !ask)
        return;
    // Without an answer nothing is written, so the name stays empty and the next start asks again.
    if (const std::optional<SalesTaxChoice> choice = ask(salesTaxPrefill(SalesTaxChoiceUse::FirstRun)))
        storeSalesTaxChoice(*choice, ini);
}
