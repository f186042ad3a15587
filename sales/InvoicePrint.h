#pragma once
#include "sales/InvoiceTotals.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace engine {
class Database;
}
namespace reports {
class JitPipeline;
class Report;
}

// Printing and mailing a sales invoice, the parts that need no window: which
// layout an invoice prints with and where it is loaded from, the tax analysis
// as a report pipeline, the captions, company header and logo put into the
// layout, the filler lines and dunning message below the lines, and the file
// an invoice is mailed as.
namespace InvoicePrinting {

// Layout files lie in the start-up folder as <name> + this extension.
inline const QString LayoutExtension = QStringLiteral(".vrl");

// Where a layout comes from: a row of the linked company's `RBTemplates`
// (by `Report Name`) or a file.
struct LayoutSource {
    enum Kind { Stored, File };
    Kind kind = File;
    QString name;        // Stored: the report name; File: the full path
    bool useLogo = false;

    friend bool operator==(const LayoutSource &, const LayoutSource &) = default;
};

// The layout an invoice prints with. `layoutTables`: the linked company has
// both `RBTemplates` and `MyLayouts`; `setting`: the `Setting` of its
// "Invoice" row (none: the row is missing); `preprinted`: [INVOICING]
// "Preprinted" is not 0; `customFileExists`: CUSTINVS is in the start-up
// folder; `previousFile`: the layout file used last (kept for an unknown
// setting). Layouts for two taxes carry the suffix "T2".
LayoutSource chooseLayout(bool layoutTables, std::optional<int> setting, bool dualTax, bool preprinted,
                          bool customFileExists, const QString &startupDir, const QString &previousFile = QString());

// The file of a layout name in the start-up folder (letter case as found).
QString layoutFile(const QString &startupDir, const QString &name);

// Reads the `Setting` of the "Invoice" row of `MyLayouts` (none when there is
// no such row) and whether both layout tables exist, on the accounting database.
struct LayoutSettings {
    bool layoutTables = false;
    std::optional<int> setting;
};
LayoutSettings readLayoutSettings(engine::Database &db);

// Loads the chosen layout with the fallbacks: a stored layout that cannot be
// loaded falls back to the file QZSINVF (+T2); a layout file that cannot be
// loaded to SASINVF (+T2). Each failed file is named to `tell` as "Cannot find
// report template: " + its name before the fallback is tried; a failure of
// the last attempt is raised (reports::ReportError).
std::unique_ptr<reports::Report> loadLayout(const LayoutSource &source, engine::Database *db, bool dualTax,
                                            const QString &startupDir,
                                            const std::function<void(const QString &)> &tell);

// The stored layout named `name` in `RBTemplates` of `db`; raises when there
// is no such row or its text is not a layout.
std::unique_ptr<reports::Report> loadStoredLayout(engine::Database &db, const QString &name);

// The "VATSummary" rows as text fields (ten characters in the layouts): "VATCODE",
// "VATRATE", "NETAMOUNT", "VATAMOUNT", "NETT2AMOUNT", "T2AMOUNT"; amounts in
// the money format (an empty text for 0); any other field an empty text.
QString analysisField(const Invoicing::TVATSummaryItem &row, const QString &field, const QString &moneySymbol);
std::unique_ptr<reports::JitPipeline> analysisPipeline(const std::vector<Invoicing::TVATSummaryItem> *rows,
                                                       const QString *moneySymbol);

// The second row of `Dunning`, when there is one with a message.
struct DunningMessage {
    QString message;
    int colour = 0;      // the platform's colour number (red in the low byte)
    int lines = 0;       // lines the message takes
};
std::optional<DunningMessage> readDunningMessage(engine::Database &db);
QColor colourOf(int platformColour);

// What goes below the printed lines: the memo's lines, and whether the
// message was placed (the memo then moves under the description column in
// the message's colour). 25 lines make a page.
struct Filler {
    QStringList lines;
    bool messagePlaced = false;
};
Filler fillerLines(int printedLines, const std::optional<DunningMessage> &dunning);

// What the command puts into a loaded layout.
struct InvoiceCaptions {
    QString displayCurrency;      // the code of the currency shown
    QString moneySymbol;
    QString net, tax1, tax2, total, received, balance;   // the window's total texts
    bool dualTax = false;
    QString tax1Name, tax2Name, tax1Abbrev, tax2Abbrev;
    bool serviceInvoice = false;  // `Invoice Type` "S": no item numbers
    // The company header without an accounts link: `Company` row fields
    // CoName, Address1..4, Phone, Fax, eMailFull, VatNum; none with a link.
    std::optional<QStringList> companyHeader;
    QString logoFile;             // empty or "NONE": no logo
};
// Bindings, captions, the column layout of a service invoice, the company
// header and the logo (steps the command takes after loading a layout).
// Components a layout lacks are passed over; a logo that cannot be read
// leaves the picture hidden and is logged.
void prepareLayout(reports::Report &report, const InvoiceCaptions &captions);
// Puts the filler into the layout's memo.
void applyFiller(reports::Report &report, const Filler &filler, const std::optional<DunningMessage> &dunning);

// The file name an invoice number is mailed as: path separators, characters
// a file name cannot hold and a leading dot become "_"; ".TIF" or ".PDF".
QString attachmentFileName(const QString &invoiceNumber, bool tiff);
// A folder only this user can read, removed when the program ends, for the
// files being mailed (they must last until the composer sends them).
QString privateMailFolder();
// The attachment list's caption: name + " (" + size in KB, two decimals + "KB)".
QString attachmentCaption(const QString &fileName, qint64 size);

}
