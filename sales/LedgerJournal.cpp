/*
 * Supplies the field names of a numbered journal line and the header shared by the records of an
 * invoice entry, plus the test for an unused line.
 */
#include "sales/LedgerJournal.h"
#include "sales/LedgerDates.h"
#include "sales/LedgerFlags.h"

#include <stdexcept>

namespace Ledger {

bool JournalLine::isEmpty() const
{
    // A debit or credit mark alone makes a line count as used, even when its amounts are zero.
    return department.isEmpty() && description.isEmpty() && glAccount == 0 && debitOrCredit.isEmpty()
        && amount == Amounts{};
}

JournalFieldNames journalFieldNames(int k)
{
    if (k < 1 || k > 3)
        throw std::out_of_range("A ledger record has journal lines 1 to 3");
    const QString n = QString::number(k);
    return JournalFieldNames{
        QStringLiteral("Department") + n,
        QStringLiteral("Description") + n,
        QStringLiteral("GL Account") + n,
        QStringLiteral("Debit or Credit") + n,
        QStringLiteral("Amount") + n,
        QStringLiteral("BaseAmount") + n,
        QStringLiteral("EurAmount") + n,
    };
}

EntryHeader invoiceEntryHeader(double date, const QString &customer, const QString &invoice, double dueDays,
                               const QString &currency, const Rates &rates)
{
    EntryHeader h;
    h.date = date;
    h.customer = customer;
    h.invoice = invoice;
    h.transactionType = TypeInvoice;
    // Day 154863 with 30 due days gives 154893; no calendar lookup is involved.
    h.dueDate = dueDate(date, dueDays);
    // The invoice number is stored twice, as invoice and as reference.
    h.reference = invoice;
    h.voidPosted = WrittenBySystem;
    h.postedOrFreq = NotPosted;
    h.currency = currency;
    h.rates = rates;
    return h;
}

}
