#pragma once
#include <QString>
#include <functional>
#include <optional>

class IniFile;

// The sales-tax model of [SalesTax]: the names and abbreviations of one or
// two taxes and the dual-tax flag, global for all companies on the machine.

// What the sales-tax selection dialog shows and gives back.
struct SalesTaxChoice {
    QString tax1Name;     // three letters
    QString tax1Abbrev;   // two letters
    QString tax2Name;
    QString tax2Abbrev;
    bool dualTax = false;
};

// Who shows the selection dialog: the main window at the first start (no tax
// name stored yet) or the Sales Tax Setup command.
enum class SalesTaxChoiceUse { FirstRun, Setup };

// Reads 3T1, 2T1, 3T2, 2T2 (default empty) and DualTax (default false) into
// Tax1Name, Tax1Abbrev, Tax2Name, Tax2Abbrev and UseDualTax.
void readSalesTaxSettings(const IniFile &ini);

// True when no tax name is stored, so start-up must ask for the model.
bool salesTaxChoiceNeeded();

// The dialog's boxes as filled from the globals: Tax1Name or "VAT",
// Tax1Abbrev or "%1", Tax2Name or "ST1", Tax2Abbrev or "%2". The dual-tax
// button follows UseDualTax for Sales Tax Setup; at the first start the
// single-tax button is checked.
SalesTaxChoice salesTaxPrefill(SalesTaxChoiceUse use);

// Stores a confirmed choice: each text, in the order tax 1 name, tax 1
// abbreviation, tax 2 name, tax 2 abbreviation, takes its default when empty
// ("VAT", "%1", "ST2", "%2"), is stored in its global and written to its key;
// then UseDualTax and DualTax.
void storeSalesTaxChoice(const SalesTaxChoice &choice, IniFile &ini);

// The file Sales Tax Setup writes to: "Borvane.Ini" while the open company
// has an active accounts link, else "Tolva.Ini".
QString salesTaxSetupFileName();

// Start-up's reading of [SalesTax] from the open "Tolva.Ini": reads the keys
// and, when no tax name is stored, asks for the model with the first-run
// prefill. ask returns the confirmed choice, or nothing when the user
// cancelled; then nothing is written and the question comes again at the
// next start.
using AskSalesTaxChoice = std::function<std::optional<SalesTaxChoice>(const SalesTaxChoice &prefill)>;
void readSalesTaxAtStartup(IniFile &ini, const AskSalesTaxChoice &ask);
