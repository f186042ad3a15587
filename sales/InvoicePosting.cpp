/*
 * Writes, rewrites, deletes and reads back a sales invoice, which is spread over line records, one
 * header and a ledger entry. Two numbers tie these together: the invoice base keys the lines and
 * the header, the entry base keys the ledger records, and each stored Transaction combines a base
 * with a sequence. Posting goes from rates to document number, bases, lines, header and ledger
 * entry, each step using results of earlier ones. Posting and deleting each run in one transaction
 * with a single commit at the end, and an optional observer is told of each stage.
 */
#include "sales/InvoicePosting.h"
#include "sales/LedgerCounters.h"
#include "sales/LedgerDates.h"
#include "sales/LedgerFlags.h"
#include "sales/LedgerInvoiceEntry.h"
#include "sales/LedgerMoney.h"
#include "sales/LedgerNumbers.h"
#include "sales/LedgerRateLookup.h"

#include "core/CompanyTables.h"
#include "core/TolvaVars.h"
#include "engine/Catalog.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Query.h"
#include "engine/Table.h"

#include <stdexcept>

namespace Invoicing {

namespace Suffix = CompanyTables::Suffix;

// Copies the global settings into one value, so that postInvoice works from its argument and reads
// no globals itself. The length of the tax rate array in the settings decides how many rates are
// copied.
PostingSettings PostingSettings::current()
{
    PostingSettings s;
    s.core = TolvaVars::AccountsFileCore;
    s.dualTax = TolvaVars::UseDualTax;
    s.tax1Name = TolvaVars::Tax1Name;
    s.tax2Name = TolvaVars::Tax2Name;
    s.homeCurrency = TolvaVars::BaseCurrency;
    s.referenceCurrency = TolvaVars::CoreCurrency;
    s.currencyRate = TolvaVars::CurrencyRate;
    for (size_t i = 0; i < s.taxRates.size(); ++i)
        s.taxRates[i] = TolvaVars::TaxRates[i];
    s.incomeAccount = TolvaVars::IncomeAccount;
    s.ledgerAccount1 = TolvaVars::LedgerAccount1;
    s.ledgerAccount2 = TolvaVars::LedgerAccount2;
    s.ledgerAccount3 = TolvaVars::LedgerAccount3;
    return s;
}

namespace {

const QString fTransaction = QStringLiteral("Transaction");

void set(engine::Dataset &d, const QString &field, const QVariant &value)
{
    d.fieldByName(field).setValue(value);
}

// The observer may be empty. It is called inside the transaction, so an exception it throws leaves
// the posting or deletion before its commit.
void notify(const PostingObserver &observer, PostingStep step, int index = 0)
{
    if (observer)
        observer(step, index);
}

// A live query over the stored lines of invoice base b.
void openLinesOf(engine::Query &lines, const QString &core, qint64 b)
{
    lines.setSql({QStringLiteral("Select * "), QStringLiteral("From ") + engine::quoteIdentifier(core + Suffix::InvoiceLines),
                  QStringLiteral("as SDetail"), QStringLiteral("where"),
                  QStringLiteral("SDetail.\"Transaction\" > :Index1 and"),
                  QStringLiteral("SDetail.\"Transaction\" < :Index2")});
    // A base owns the hundred numbers from b * 100. For base 123 the query takes 12301 to 12399;
    // both ends are excluded, so 12300 and the next base's 12400 stay out.
    lines.params().setValue(QStringLiteral("Index1"), double(b * 100));
    lines.params().setValue(QStringLiteral("Index2"), double(b * 100 + 100));
    // deleteAll removes records through this same query, which needs a result that can be changed;
    // storedLines only reads it.
    lines.setRequestLive(true);
    lines.open();
}

void deleteAll(engine::Dataset &d)
{
    // There is no step to a next record: each deletion shrinks the set, and the loop ends when
    // nothing is left. The dataset must therefore be limited to the doomed records beforehand, as
    // openLinesOf does.
    d.first();
    while (!d.isEmpty())
        d.deleteRecord();
}

// Deletes the RT records of one entry: the record at (date, transaction) and
// the records that follow it in its group.
void deleteEntry(engine::Database &db, const QString &core, double date, double transaction)
{
    engine::Table rt(db, core + Suffix::LedgerTransactions);
    // findKey takes its two values in this order, and the order also places the records of one
    // entry side by side, which the loop below depends on.
    rt.setIndexFieldNames(QStringLiteral("Date;Transaction"));
    rt.open();
    // An entry that isn't there counts as already deleted and raises no error.
    if (!rt.findKey({date, transaction}))
        return;
    // Taken before the first deletion, since afterwards the cursor no longer stands on the record
    // that was found.
    const qint64 group = Ledger::transactionGroup(rt.fieldByName(fTransaction).asFloat());
    // Each deletion is expected to bring up the following record. Both end tests come before the
    // field reads, and the date is compared as well as the group, so the loop stops at a
    // neighbouring entry that shares only one of them.
    while (!rt.eof() && !rt.isEmpty()
           && Ledger::transactionGroup(rt.fieldByName(fTransaction).asFloat()) == group
           && rt.fieldByName(QStringLiteral("Date")).asFloat() == date)
        rt.deleteRecord();
}

// A ledger record carries several journal lines side by side in numbered columns; k, counted from
// 1, picks the set of column names. The amount goes in three times: in the account, home and
// reference currency.
void writeJournalLine(engine::Dataset &rt, int k, const Ledger::JournalLine &line)
{
    const Ledger::JournalFieldNames names = Ledger::journalFieldNames(k);
    set(rt, names.department, line.department);
    set(rt, names.description, line.description);
    set(rt, names.glAccount, line.glAccount);
    set(rt, names.debitOrCredit, line.debitOrCredit);
    set(rt, names.amount, line.amount.account);
    set(rt, names.baseAmount, line.amount.home);
    set(rt, names.eurAmount, line.amount.reference);
}

// All records of one entry get the same header and differ here only in their transaction number.
// The Customer/Invoice value written here is the column hasPayment searches, so its form must
// match what is passed there.
void writeEntryHeader(engine::Dataset &rt, const Ledger::EntryHeader &h, qint64 transaction)
{
    set(rt, QStringLiteral("Date"), h.date);
    set(rt, fTransaction, double(transaction));
    set(rt, QStringLiteral("Customer"), h.customer);
    set(rt, QStringLiteral("Customer/Invoice"), h.customerInvoice());
    set(rt, QStringLiteral("Invoice"), h.invoice);
    set(rt, QStringLiteral("Status"), Ledger::NewRecordStatus);
    set(rt, QStringLiteral("Transaction Type"), h.transactionType);
    set(rt, QStringLiteral("Due Date"), h.dueDate);
    set(rt, QStringLiteral("Discount Percent"), 0.0);
    set(rt, QStringLiteral("Discount Date"), 0.0);
    set(rt, QStringLiteral("Reference"), h.reference);
    set(rt, QStringLiteral("Void Posted"), h.voidPosted);
    set(rt, QStringLiteral("Posted or Freq"), h.postedOrFreq);
    set(rt, QStringLiteral("BaseRate"), h.rates.baseRate);
    set(rt, QStringLiteral("ThisRate"), h.rates.thisRate);
    set(rt, QStringLiteral("Currency"), h.currency);
}

void writeAmounts(engine::Dataset &st, const QString &plain, const QString &base, const QString &euro,
                  const Ledger::Amounts &a)
{
    set(st, plain, a.account);
    set(st, base, a.home);
    set(st, euro, a.reference);
}

}

// Posts a new invoice when draft.edited is empty and otherwise replaces the stored one under its
// old numbers. An edit deletes and rewrites the lines and the ledger entry, but changes the header
// in place, because the header holds cash amounts that the draft doesn't supply.
PostedInvoice postInvoice(engine::Database &db, const PostingSettings &settings, const InvoiceDraft &draft,
                          const PostingObserver &observer)
{
    // Tested before the transaction starts, so a missing number leaves the database untouched.
    if (draft.invoice.isEmpty())
        throw std::invalid_argument("An invoice number is required");
    const QString &core = settings.core;
    const bool adding = !draft.edited.has_value();
    const bool currencyChanged = !adding && draft.edited->originalCurrency != draft.currency;
    PostedInvoice posted;

    engine::TransactionGuard transaction(db, true);
    // The tables the posting opens, held for it in one round trip.
    db.holdTables({core + Suffix::Currencies, QStringLiteral("DocNums"), core + Suffix::SalesCounters,
                   core + Suffix::TransactionCounters, core + Suffix::InvoiceLines, core + Suffix::LedgerCustomers,
                   core + Suffix::InvoiceHeaders, core + Suffix::LedgerTransactions});
    notify(observer, PostingStep::Started);

    // The rates: looked up again for a new invoice or a changed currency.
    if (adding || currencyChanged) {
        engine::Table currencies(db, core + Suffix::Currencies);
        currencies.open();
        posted.rates = Ledger::currentRates(Ledger::findConversionRate(currencies, draft.currency),
                                            settings.currencyRate);
    } else {
        // An edit in the same currency keeps the rates it was first posted with, so correcting a
        // text doesn't revalue the invoice at today's rate.
        posted.rates = draft.edited->storedRates;
    }
    const Ledger::CurrencyContext currency = Ledger::currencyContext(
        draft.currency, settings.homeCurrency, settings.referenceCurrency, posted.rates);

    // The document number advances when the invoice took the proposed one.
    {
        engine::Table docNums(db, QStringLiteral("DocNums"));
        docNums.open();
        // The row is found by position: the second one, as in the invoice settings dialog.
        docNums.first();
        docNums.next();
        {
            const auto next = Ledger::advancedDocumentNumber(draft.invoice,
                                                             docNums.fieldByName(QStringLiteral("Prefix")).asString(),
                                                             docNums.fieldByName(QStringLiteral("Number")).asString());
            // An empty result means the draft's number calls for no advance; the row then stays
            // unedited and the flag keeps its default.
            if (next) {
                docNums.edit();
                set(docNums, QStringLiteral("Number"), *next);
                docNums.post();
                posted.documentNumberAdvanced = true;
            }
        }
    }
    notify(observer, PostingStep::DocumentNumber);

    // Numbers: drawn for a new invoice, kept by an edited one (whose stored
    // lines go, to be written again).
    if (adding) {
        // Lines and header share one counter's number, the ledger entry takes another, so the two
        // bases of an invoice need not be equal.
        engine::Table sf(db, core + Suffix::SalesCounters);
        engine::Table rf(db, core + Suffix::TransactionCounters);
        posted.invoiceBase = Ledger::drawSalesNumber(sf);
        posted.entryBase = Ledger::drawReceivablesNumber(rf);
    } else {
        // The bases are recovered from the stored transaction numbers by dropping the sequence
        // part, so no counter is drawn on an edit.
        posted.invoiceBase = Ledger::transactionGroup(draft.edited->headerTransaction);
        posted.entryBase = Ledger::transactionGroup(draft.edited->mainTransaction);
        engine::Query old(db);
        // The old lines must go before new ones are appended: they use the same base, so
        // openLinesOf could no longer tell old from new.
        openLinesOf(old, core, posted.invoiceBase);
        deleteAll(old);
    }
    notify(observer, PostingStep::Numbers);
    const qint64 b = posted.invoiceBase;
    const qint64 m = posted.entryBase;

    // Lines.
    {
        engine::Table si(db, core + Suffix::InvoiceLines);
        si.open();
        const double income = Ledger::lenientAccountNumber(settings.incomeAccount);
        int index = 0;
        for (const InvoiceLine &line : draft.lines) {
            const Ledger::InvoiceLineMoney money = Ledger::invoiceLineMoney(line.unitCost, line.totalCost, currency);
            // The stored number must lie strictly between b * 100 and b * 100 + 100, or
            // openLinesOf won't find the line at the next edit or deletion. A line with quantity
            // 0, such as a pure text line, gets income account 0.
            si.append();
            set(si, fTransaction, double(Ledger::invoiceLineTransaction(b, line.line)));
            set(si, QStringLiteral("Description"), line.description);
            set(si, QStringLiteral("Quantity"), line.quantity);
            set(si, QStringLiteral("Income Account"), line.quantity != 0 ? income : 0.0);
            set(si, QStringLiteral("VAT Code"), line.vat);
            set(si, QStringLiteral("T2"), line.t2);
            set(si, QStringLiteral("Unit Price"), money.unitPrice.account);
            set(si, QStringLiteral("Total Income"), money.totalIncome.account);
            set(si, QStringLiteral("Euro Unit Price"), money.unitPrice.reference);
            set(si, QStringLiteral("Euro Total Income"), money.totalIncome.reference);
            set(si, QStringLiteral("Base Unit Price"), money.unitPrice.home);
            set(si, QStringLiteral("Base Total Income"), money.totalIncome.home);
            set(si, QStringLiteral("Invoice"), draft.invoice);
            si.post();
            // The index counts lines written from 0 and is independent of the line's own number.
            notify(observer, PostingStep::Line, index++);
        }
    }

    // The customer's due days and identity.
    double dueDays = 0;
    {
        engine::Table ra(db, core + Suffix::LedgerCustomers);
        ra.open();
        const QVariant found = ra.lookup(QStringLiteral("Customer"), draft.customer,
                                         QStringLiteral("Due Days;Status"));
        const QVariantList values = found.toList();
        // The lookup asks for two fields, so a found customer yields two values. Any other result
        // leaves the due days at 0 and the identity at its default, and the posting goes on.
        if (values.size() == 2) {
            dueDays = values.at(0).toDouble();
            posted.customerIdentity = values.at(1).toDouble();
        }
    }

    // Header.
    const double day = Ledger::dayNumber(draft.date);
    InvoiceTotals totals;
    {
        engine::Table st(db, core + Suffix::InvoiceHeaders);
        st.open();
        Ledger::Amounts received;
        if (adding) {
            // The posting marks and Status are set only on a new header; an edited one keeps
            // whatever it has.
            st.append();
            set(st, fTransaction, double(Ledger::invoiceHeaderTransaction(b)));
            set(st, QStringLiteral("Void Posted"), QString(Ledger::InvoiceHeaderVoidPosted));
            set(st, QStringLiteral("T2Posted"), Ledger::InvoiceHeaderT2Posted);
            set(st, QStringLiteral("Posted"), QString(Ledger::InvoiceHeaderPosted));
            set(st, QStringLiteral("Status"), Ledger::NewRecordStatus);
        } else {
            // Without its header an edited invoice can't be updated. The throw comes after the old
            // lines were deleted and new ones written, but before the commit.
            if (!st.locate(fTransaction, draft.edited->headerTransaction))
                throw EDBISAMEngineError(engine::RecordChanged,
                                         QStringLiteral("The invoice header %1 no longer exists").arg(draft.invoice));
            st.edit();
            // Cash figures already on the header, in the three currencies, go into the totals
            // together with the lines. A new invoice passes the default amounts.
            received = {st.fieldByName(QStringLiteral("DR Amount Cash")).asFloat(),
                        st.fieldByName(QStringLiteral("DR Amount Cash Base")).asFloat(),
                        st.fieldByName(QStringLiteral("DR Amount Cash Euro")).asFloat()};
        }
        totals = invoiceTotals(draft.lines, currency, settings.taxRates, settings.dualTax, received);
        set(st, QStringLiteral("Invoice"), draft.invoice);
        set(st, QStringLiteral("Customer Number"), draft.customer);
        set(st, QStringLiteral("Sales Person"), draft.salesPerson);
        set(st, QStringLiteral("Reference"), draft.reference);
        set(st, QStringLiteral("Terms"), draft.terms);
        set(st, QStringLiteral("Date"), day);
        set(st, QStringLiteral("Date Shipped"), day);
        set(st, QStringLiteral("BaseRate"), posted.rates.baseRate);
        set(st, QStringLiteral("ThisRate"), posted.rates.thisRate);
        set(st, QStringLiteral("Currency"), draft.currency);
        writeAmounts(st, QStringLiteral("Invoice Total"), QStringLiteral("Base Invoice Total"),
                     QStringLiteral("Euro Invoice Total"), totals.invoiceTotal);
        // The column names don't follow the tax order: the first tax goes to the Tax2 columns and
        // the second to the T2 columns.
        writeAmounts(st, QStringLiteral("CR Amount Tax2"), QStringLiteral("CR Amount Tax2 Base"),
                     QStringLiteral("CR Amount Tax2 Euro"), totals.firstTax);
        writeAmounts(st, QStringLiteral("T2 Amount"), QStringLiteral("Base T2 Amount"),
                     QStringLiteral("Euro T2 Amount"), totals.secondTax);
        writeAmounts(st, QStringLiteral("DR Amount AR"), QStringLiteral("DR Amount AR Base"),
                     QStringLiteral("DR Amount AR Euro"), totals.balance);
        st.post();
        posted.invoiceTotal = totals.invoiceTotal.account;
        posted.tax1 = totals.firstTax.account;
        posted.tax2 = totals.secondTax.account;
    }
    notify(observer, PostingStep::Header);

    // The receivable entry: an edited invoice's old entry goes first.
    if (!adding) {
        // The old entry is sought under its stored date, not the draft's, because the edit may
        // have changed the date. The new records reuse the same entry base.
        deleteEntry(db, core, draft.edited->mainDate, draft.edited->mainTransaction);
        notify(observer, PostingStep::OldEntryRemoved);
    }
    Ledger::InvoiceEntry entry;
    entry.invoice = draft.invoice;
    for (const InvoiceLine &line : draft.lines)
        entry.lines.push_back({line.description, line.totalCost});
    entry.totals = {totals.invoiceTotal, totals.firstTax, totals.secondTax};
    entry.dualTax = settings.dualTax;
    entry.tax1Name = settings.tax1Name;
    entry.tax2Name = settings.tax2Name;
    entry.accounts.receivable = Ledger::lenientAccountNumber(settings.ledgerAccount1);
    entry.accounts.firstTax = Ledger::lenientAccountNumber(settings.ledgerAccount2);
    entry.accounts.secondTax = Ledger::lenientAccountNumber(settings.ledgerAccount3);
    entry.accounts.income = Ledger::lenientAccountNumber(settings.incomeAccount);
    entry.currency = currency;
    // Decides how many records the entry needs and gives each its sequence and three journal
    // lines; the loop below only stores them.
    const std::vector<Ledger::EntryRecord> records = Ledger::invoiceEntryRecords(entry);
    const Ledger::EntryHeader header = Ledger::invoiceEntryHeader(day, draft.customer, draft.invoice, dueDays,
                                                                  draft.currency, posted.rates);
    {
        engine::Table rt(db, core + Suffix::LedgerTransactions);
        rt.open();
        for (const Ledger::EntryRecord &record : records) {
            rt.append();
            writeEntryHeader(rt, header, Ledger::entryTransaction(m, record.sequence));
            // Column sets count from 1 and the array from 0: k = 3 writes lines[2].
            for (int k = 1; k <= 3; ++k)
                writeJournalLine(rt, k, record.lines[size_t(k - 1)]);
            rt.post();
            notify(observer, PostingStep::EntryRecord, record.sequence);
        }
    }

    // The last point at which an observer's exception still prevents the commit.
    notify(observer, PostingStep::BeforeCommit);
    transaction.commit();
    return posted;
}

// Type 'P' marks the payment records, and one match is enough. The text is bound as a parameter
// and must be the combined customer and invoice value that writeEntryHeader stores.
bool hasPayment(engine::Database &db, const QString &core, const QString &customerInvoice)
{
    engine::Query paid(db);
    paid.setSql({QStringLiteral("Select \"Transaction\" from ") + engine::quoteIdentifier(core + Suffix::LedgerTransactions),
                 QStringLiteral("where (\"Customer/Invoice\" = :CI) and (\"Transaction Type\" = 'P')")});
    paid.params().setValue(QStringLiteral("CI"), customerInvoice);
    paid.open();
    return !paid.isEmpty();
}

// Removes lines, header and ledger entry in one transaction. Parts already missing are passed
// over, unlike an edit in postInvoice, which fails without its header. hasPayment isn't consulted
// here, so that question has to be settled before the call.
void deleteInvoice(engine::Database &db, const QString &core, const StoredInvoiceRef &ref,
                   const PostingObserver &observer)
{
    engine::TransactionGuard transaction(db, true);
    notify(observer, PostingStep::Started);
    {
        engine::Query lines(db);
        // The header and its lines share a base, so the header's number is enough to find the
        // lines.
        openLinesOf(lines, core, Ledger::transactionGroup(ref.headerTransaction));
        deleteAll(lines);
    }
    notify(observer, PostingStep::Line);
    {
        engine::Table st(db, core + Suffix::InvoiceHeaders);
        st.open();
        if (st.locate(fTransaction, ref.headerTransaction))
            st.deleteRecord();
    }
    notify(observer, PostingStep::Header);
    deleteEntry(db, core, ref.mainDate, ref.mainTransaction);
    notify(observer, PostingStep::OldEntryRemoved);
    notify(observer, PostingStep::BeforeCommit);
    transaction.commit();
}

std::vector<InvoiceLine> storedLines(engine::Database &db, const QString &core, qint64 invoiceBase)
{
    engine::Query q(db);
    openLinesOf(q, core, invoiceBase);
    std::vector<InvoiceLine> lines;
    // The query sets no order, so the lines come as the database delivers them; each carries its
    // own number for sorting.
    for (q.first(); !q.eof(); q.next()) {
        InvoiceLine l;
        l.line = Ledger::transactionSequence(q.fieldByName(fTransaction).asFloat());
        l.description = q.fieldByName(QStringLiteral("Description")).asString();
        l.quantity = q.fieldByName(QStringLiteral("Quantity")).asFloat();
        l.vat = q.fieldByName(QStringLiteral("VAT Code")).asString();
        l.t2 = q.fieldByName(QStringLiteral("T2")).asString();
        // whole thousandths and hundredths: exact amounts again
        l.unitCost = engine::Currency::fromDouble(q.fieldByName(QStringLiteral("Unit Price")).asFloat() / 1000.0L)
                         .value_or(engine::Currency());
        l.totalCost = engine::Currency::fromDouble(q.fieldByName(QStringLiteral("Total Income")).asFloat() / 100.0L)
                          .value_or(engine::Currency());
        lines.push_back(l);
    }
    return lines;
}

}
