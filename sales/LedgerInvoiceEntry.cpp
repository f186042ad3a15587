/*
 * Builds the receivable entry of an invoice in two steps. invoiceEntryLayout decides from the line
 * count and the tax mode alone which slot holds what; invoiceEntryRecords then walks that plan and
 * fills each slot through receivableLine, taxLine or incomeLine. Header totals are copied as
 * given, while income amounts are converted line by line from the entry's currency context.
 */
#include "sales/LedgerInvoiceEntry.h"

#include <stdexcept>

namespace Ledger {

std::vector<EntryRecordLayout> invoiceEntryLayout(int lineCount, bool dualTax)
{
    if (lineCount < 0)
        throw std::invalid_argument("An invoice cannot have a negative number of lines");
    if (!dualTax && lineCount == 0)
        throw std::invalid_argument("A single-tax invoice entry needs at least one invoice line");

    std::vector<EntryRecordLayout> records;
    EntryRecordLayout main;
    main.slots[0] = {SlotContent::Receivable};
    main.slots[1] = {SlotContent::FirstTax};
    // Index of the next invoice line to place. Both the main record and the continuation loop
    // advance it, so no line is placed twice or skipped.
    int next = 0;
    if (dualTax)
        main.slots[2] = {SlotContent::SecondTax};
    else
        main.slots[2] = {SlotContent::Income, next++};
    records.push_back(main);

    // Incremented before use, so the first continuation record gets 2. composeTransaction accepts
    // sequences up to 99, which a single-tax entry reaches with 293 to 295 lines.
    int sequence = 1;
    while (next < lineCount) {
        EntryRecordLayout continuation;
        continuation.sequence = ++sequence;
        for (JournalSlot &slot : continuation.slots) {
            // Once the lines run out, the remaining slots keep their default Empty content.
            if (next < lineCount)
                slot = {SlotContent::Income, next++};
        }
        records.push_back(continuation);
    }
    return records;
}

JournalLine receivableLine(const QString &invoice, const Amounts &invoiceTotal, double account)
{
    JournalLine l;
    l.description = QStringLiteral("INV: ") + invoice;
    l.glAccount = account;
    l.debitOrCredit = Debit;
    l.amount = invoiceTotal;
    return l;
}

JournalLine taxLine(const QString &taxName, const QString &invoice, const Amounts &tax, double account)
{
    // A tax name "GST" and invoice "123" give "GST ON INV: 123". The search text is fixed, so a
    // match is certain and replace gets a valid position.
    QString text = QStringLiteral("VAT ON INV: ");
    const qsizetype at = text.indexOf(QLatin1StringView("VAT"), 0, Qt::CaseInsensitive);
    text.replace(at, 3, taxName);
    JournalLine l;
    l.description = text + invoice;
    l.glAccount = account;
    l.debitOrCredit = Credit;
    l.amount = tax;
    return l;
}

JournalLine incomeLine(const InvoiceEntryLine &line, double account, const CurrencyContext &currency)
{
    JournalLine l;
    l.description = line.description;
    l.glAccount = account;
    l.debitOrCredit = Credit;
    l.amount = convertAmount(line.total, currency);
    return l;
}

std::vector<EntryRecord> invoiceEntryRecords(const InvoiceEntry &entry)
{
    // The layout is made from the size of entry.lines, which keeps every Income slot's index
    // within that vector.
    const auto layout = invoiceEntryLayout(int(entry.lines.size()), entry.dualTax);
    std::vector<EntryRecord> records;
    records.reserve(layout.size());
    for (const EntryRecordLayout &place : layout) {
        EntryRecord record;
        record.sequence = place.sequence;
        for (int k = 0; k < 3; ++k) {
            const JournalSlot &slot = place.slots[k];
            JournalLine &line = record.lines[k];
            switch (slot.content) {
            // The default-constructed line already is an empty journal line.
            case SlotContent::Empty:
                break;
            case SlotContent::Receivable:
                line = receivableLine(entry.invoice, entry.totals.invoiceTotal, entry.accounts.receivable);
                break;
            case SlotContent::FirstTax:
                line = taxLine(entry.tax1Name, entry.invoice, entry.totals.firstTax, entry.accounts.firstTax);
                break;
            case SlotContent::SecondTax:
                line = taxLine(entry.tax2Name, entry.invoice, entry.totals.secondTax, entry.accounts.secondTax);
                break;
            case SlotContent::Income:
                line = incomeLine(entry.lines[size_t(slot.line)], entry.accounts.income, entry.currency);
                break;
            }
        }
        records.push_back(record);
    }
    return records;
}

}
