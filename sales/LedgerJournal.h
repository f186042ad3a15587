#pragma once
#include "sales/LedgerCurrency.h"
#include "sales/LedgerNumbers.h"

#include <QString>
#include <array>

// Ledger transaction records (RT): the header fields every record of an
// entry repeats, and the three journal lines k = 1, 2, 3 a record carries.
// An entry that needs more than three lines continues in continuation
// records (m x 100 + 2, + 3, ...) that repeat the main record's header.
namespace Ledger {

// One journal line: `Department`k, `Description`k, `GL Account`k,
// `Debit or Credit`k, `Amount`k, `BaseAmount`k and `EurAmount`k. A line that
// carries nothing has empty texts (also an empty mark) and zero amounts,
// which is what a default-constructed line holds.
struct JournalLine {
    QString department;      // written empty
    QString description;
    double glAccount = 0;
    QString debitOrCredit;   // "D", "C", or empty on an empty line
    Amounts amount;          // hundredths in account, home and reference currency

    bool isEmpty() const;
    friend bool operator==(const JournalLine &, const JournalLine &) = default;
};
using JournalLines = std::array<JournalLine, 3>;

// The field names of journal line k (1 to 3) in an RT record.
struct JournalFieldNames {
    QString department;
    QString description;
    QString glAccount;
    QString debitOrCredit;
    QString amount;
    QString baseAmount;
    QString eurAmount;
};
// Raises std::out_of_range for k outside 1 to 3.
JournalFieldNames journalFieldNames(int k);

// The header fields written with every record of an entry (besides
// `Transaction`); `Status`, `Discount Percent` and `Discount Date` are 0.
struct EntryHeader {
    double date = 0;               // ledger day number
    QString customer;              // customer code
    QString invoice;
    QString transactionType;       // see LedgerFlags.h
    double dueDate = 0;
    QString reference;
    QString voidPosted;
    QString postedOrFreq;
    QString currency;              // the account currency
    Rates rates;                   // ThisRate, BaseRate

    QString customerInvoice() const { return customerInvoiceKey(customer, invoice); }
    friend bool operator==(const EntryHeader &, const EntryHeader &) = default;
};

// The header of an invoice's receivable entry: type "I", reference = the
// invoice number, due date = date + the customer's `Due Days`, written by
// this system ("S") and not yet posted ("N").
EntryHeader invoiceEntryHeader(double date, const QString &customer, const QString &invoice, double dueDays,
                               const QString &currency, const Rates &rates);

// One RT record of an entry: `Transaction` = m x 100 + sequence.
struct EntryRecord {
    int sequence = 1;
    JournalLines lines;

    bool isMain() const { return sequence == 1; }
    friend bool operator==(const EntryRecord &, const EntryRecord &) = default;
};

}
