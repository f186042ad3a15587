#pragma once
#include "sales/LedgerFlags.h"
#include "sales/LedgerJournal.h"

#include <vector>

// The receivable entry of a sales invoice: which journal line goes to which
// record and slot, and the values of those lines.
//
// The main record holds the receivable (line 1, debit) and the first tax
// (line 2, credit); with dual tax line 3 holds the second tax, else the
// first invoice line as an income line. The remaining invoice lines follow
// as income lines in continuation records, three to a record, and the
// unused slots of the last record are empty.
namespace Ledger {

enum class SlotContent { Empty, Receivable, FirstTax, SecondTax, Income };

struct JournalSlot {
    SlotContent content = SlotContent::Empty;
    int line = -1;   // Income: index of the invoice line (0-based, in buffer order)

    friend bool operator==(const JournalSlot &, const JournalSlot &) = default;
};

struct EntryRecordLayout {
    int sequence = 1;   // 1 = main record
    std::array<JournalSlot, 3> slots;
};

// The records of an invoice entry with `lineCount` invoice lines. Raises
// std::invalid_argument for a single-tax invoice without lines (its main
// record needs the first line) and for a negative count.
std::vector<EntryRecordLayout> invoiceEntryLayout(int lineCount, bool dualTax);

// One invoice line as the entry reads it: `Item/Description` and
// `Total Cost` in account-currency units (text lines have total 0 and still
// give an income line).
struct InvoiceEntryLine {
    QString description;
    engine::Currency total;
};

// The invoice header's totals in hundredths: `Invoice Total`,
// `CR Amount Tax2` (the first tax) and `T2 Amount` (the second tax), each
// with its `Base` and `Euro` twins.
struct InvoiceEntryTotals {
    Amounts invoiceTotal;
    Amounts firstTax;
    Amounts secondTax;
};

// Account numbers of the lines: receivable, first and second tax (from the
// `LedgerAccount1`-`3` settings, read leniently) and income.
struct InvoiceEntryAccounts {
    double receivable = 0;
    double firstTax = 0;
    double secondTax = 0;
    double income = DefaultIncomeAccount;
};

struct InvoiceEntry {
    QString invoice;
    std::vector<InvoiceEntryLine> lines;
    InvoiceEntryTotals totals;
    bool dualTax = false;
    QString tax1Name;   // replaces "VAT" in the first tax line's description
    QString tax2Name;   // and in the second's
    InvoiceEntryAccounts accounts;
    CurrencyContext currency;
};

// The lines themselves.
JournalLine receivableLine(const QString &invoice, const Amounts &invoiceTotal, double account);
// "VAT ON INV: " with its first "VAT" (any case) replaced by the tax name,
// then the invoice number.
JournalLine taxLine(const QString &taxName, const QString &invoice, const Amounts &tax, double account);
JournalLine incomeLine(const InvoiceEntryLine &line, double account, const CurrencyContext &currency);

// Every record of the entry, main record first; raises as invoiceEntryLayout.
std::vector<EntryRecord> invoiceEntryRecords(const InvoiceEntry &entry);

}
