#pragma once
#include "sales/InvoiceTotals.h"
#include "sales/LedgerRates.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace engine {
class Database;
}

// Storing and deleting sales invoices without a window: the header (ST), its
// lines (SI), its receivable entry in the ledger transactions (RT), the two
// transaction counters (SF first row, RF second row) and the document number
// (`DocNums` second row), all inside one transaction on the accounting
// database. A failure rolls everything back and reaches the caller as the
// exception that caused it; nothing of the invoice is then stored and no
// counter has moved. The caller's own data (the lines it passed) is never
// consumed, so a failed save can be retried as it stands.
namespace Invoicing {

// What a save reads of the program's settings.
struct PostingSettings {
    QString core;                    // `AccountsFileCore`: prefix of the ledger tables
    bool dualTax = false;
    QString tax1Name = QStringLiteral("VAT");
    QString tax2Name = QStringLiteral("ST2");
    QString homeCurrency;            // `BaseCurrency`
    QString referenceCurrency = QStringLiteral("EUR");   // `CoreCurrency`
    double currencyRate = 1;         // `CurrencyRate`
    TaxRateTable taxRates{};         // by code, A..H, R, S
    QString incomeAccount = QStringLiteral("400000");
    QString ledgerAccount1, ledgerAccount2, ledgerAccount3;

    // The settings in force (TolvaVars), for the ledger tables under `core`.
    static PostingSettings current();
};

// The stored invoice being edited, as it was when editing began.
struct EditedInvoice {
    double headerTransaction = 0;    // ST `Transaction` (b x 100 + 1)
    double mainDate = 0;             // `Date` and `Transaction` of the main RT record
    double mainTransaction = 0;
    QString originalCurrency;        // the invoice's currency when editing began
    Ledger::Rates storedRates;       // its rates (Ledger::storedRates)
};

struct InvoiceDraft {
    QString invoice;                 // the invoice number
    QString customer;                // `Customer Number`
    QString salesPerson;
    QString reference;
    QString terms;
    QString currency;                // the account currency
    QDate date;
    std::vector<InvoiceLine> lines;  // buffer order
    std::optional<EditedInvoice> edited;   // nullopt for a new invoice
};

struct PostedInvoice {
    qint64 invoiceBase = 0;          // b
    qint64 entryBase = 0;            // m
    bool documentNumberAdvanced = false;
    Ledger::Rates rates;
    double invoiceTotal = 0;         // hundredths, account currency
    double tax1 = 0;
    double tax2 = 0;
    double customerIdentity = 0;     // the customer's `Status`
};

// The points a save passes, in order, for observers (progress, tests).
enum class PostingStep {
    Started,            // transaction started
    DocumentNumber,     // `DocNums` handled
    Numbers,            // counters drawn, or the old lines removed
    Line,               // one SI row posted (index = line index)
    Header,             // ST posted
    OldEntryRemoved,
    EntryRecord,        // one RT record posted (index = record sequence)
    BeforeCommit,
};
// Called at each point; an exception thrown by it fails the save as any
// other failure does.
using PostingObserver = std::function<void(PostingStep step, int index)>;

// Stores the invoice (new or edited) and commits. Raises std::invalid_argument
// for an empty invoice number (nothing is then started), and rethrows any
// failure after rolling back.
PostedInvoice postInvoice(engine::Database &db, const PostingSettings &settings, const InvoiceDraft &draft,
                          const PostingObserver &observer = {});

// A stored invoice as the window shows it: its shown main RT record.
struct StoredInvoiceRef {
    QString invoice;
    QString customer;
    double headerTransaction = 0;    // ST `Transaction`
    double mainDate = 0;
    double mainTransaction = 0;
};

// Whether any RT record of `customerInvoice` (customer code + invoice number)
// is a payment ("P").
bool hasPayment(engine::Database &db, const QString &core, const QString &customerInvoice);

// Deletes the invoice's SI lines, its ST header and its RT entry (the main
// record and the continuation records of its group) in one transaction, and
// commits. Rethrows any failure after rolling back, leaving all as it was.
// Refusing posted or paid invoices is the caller's business.
void deleteInvoice(engine::Database &db, const QString &core, const StoredInvoiceRef &ref,
                   const PostingObserver &observer = {});

// The stored lines of invoice base b (SI `Transaction` b x 100 + 1 .. + 99)
// in stored order, as the edit buffer takes them in the account currency.
std::vector<InvoiceLine> storedLines(engine::Database &db, const QString &core, qint64 invoiceBase);

}
