/*
 * Writes customer payments into a ledger: new ones from chosen invoices and tenders, and changes,
 * deletions and reversals of recorded ones. A payment touches up to three places, which have to
 * agree: its ledger record with three journal lines, a debit and credit pair in the cash book when
 * the accounts link is on, and the invoice header, where money moves between the balance and the
 * cash received. The writing functions work inside one TransactionGuard and commit as their last
 * step, so an exception on the way leaves nothing half posted. Editing, deleting and reversing
 * first pass through takeChosen, which locks the record and compares it with what the caller was
 * shown. Payment records and headers hold hundredths, while the cash book holds whole currency
 * units.
 */
#include "sales/PaymentPosting.h"
#include "sales/LedgerCounters.h"
#include "sales/LedgerDates.h"
#include "sales/LedgerFlags.h"
#include "sales/LedgerMoney.h"
#include "sales/LedgerNumbers.h"
#include "sales/PaymentAccount.h"
#include "sales/PaymentTables.h"

#include "core/CRMPrjConst.h"
#include "core/CompanyTables.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "platform/IniFile.h"

#include <array>
#include <optional>
#include <stdexcept>

namespace Payments {

namespace Suffix = CompanyTables::Suffix;

namespace {

// Indexed by tender type. These texts are stored in the records' "Reference" and the headers'
// "Payment Method", and tenderTypeOf reads them back, so changing a text or the order changes what
// existing records mean.
const char *const methodTexts[Tender::TypeCount] = {"Cash", "Cheq", "CCrd", "DCrd", "Vouc", "EFT"};

}

// A type outside the table gives a null string, so the bounds test has to come before the array is
// read.
QString methodText(int tenderType)
{
    if (tenderType < 0 || tenderType >= Tender::TypeCount)
        return QString();
    return QString::fromLatin1(methodTexts[tenderType]);
}

// The match is exact, upper and lower case included. An unknown text gives -1, which methodText
// turns into an empty string and clearingAccount treats as a type that does not clear.
int tenderTypeOf(const QString &text)
{
    for (int i = 0; i < Tender::TypeCount; ++i) {
        if (text == QLatin1String(methodTexts[i]))
            return i;
    }
    return -1;
}

// Collects the program-wide values and the clearing setup at the moment of the call. The posting
// functions work from this object, so one posting uses the same rate and accounts from start to
// end.
PaymentSettings PaymentSettings::current()
{
    PaymentSettings s;
    s.core = TolvaVars::AccountsFileCore;
    s.accountsLink = TolvaVars::AccountsLinkActive;
    s.referenceCurrency = TolvaVars::CoreCurrency;
    s.homeCurrency = TolvaVars::BaseCurrency;
    s.currencyRate = TolvaVars::CurrencyRate;
    s.receivablesAccount = TolvaVars::LedgerAccount1;
    const IniFile ini(SettingsFiles::borvaneIni());
    AccountsSettings::loadClearing(ini);
    s.clearing = AccountsSettings::readClearing(ini);
    return s;
}

qint64 clearingAccount(const PaymentSettings &settings, int tenderType, const QDate &payDate, const QDate &today)
{
    // The lower bound is tested before the cast to size_t, because -1 would become a huge index.
    // Types beyond the stored flags count as not clearing.
    const bool clears = tenderType >= 0 && tenderType < int(settings.clearing.flags.size())
                        && settings.clearing.flags[size_t(tenderType)];
    const QString text = !clears ? settings.receivablesAccount
                         : payDate > today ? settings.clearing.postdated
                                           : settings.clearing.uncleared;
    // An account left blank in the settings is written as 0 and does not reach the number parser.
    if (text.trimmed().isEmpty())
        return 0;
    return Ledger::strictAccountNumber(text);
}

// The message is fixed when the exception is made; the reason is kept beside it so that a caller
// can tell the cases apart without comparing texts.
PaymentRefused::PaymentRefused(Reason reason) : std::runtime_error(refusalText(reason).toStdString()), m_reason(reason)
{
}

// Two texts serve here: any reason other than AlreadyReversed reads as a payment that changed
// since it was chosen.
QString refusalText(PaymentRefused::Reason reason)
{
    return CRMPrjConst::text(reason == PaymentRefused::AlreadyReversed ? CRMPrjConst::PaymentAlreadyReversed
                                                                       : CRMPrjConst::PaymentChangedSinceChosen);
}

// Gives the first chosen invoice that is no longer due for at least the amount shown when it was
// chosen, or an empty string when they all still are. A balance that has grown since is accepted.
// An invoice missing from the account, or now in another currency, counts as changed.
QString changedInvoice(const CustomerAccount &now, const std::vector<SelectedInvoice> &chosen)
{
    for (const SelectedInvoice &line : chosen) {
        bool due = false;
        for (const OpenItem &item : now.items) {
            // Both sides are rounded to whole hundredths, so binary fractions cannot make equal
            // amounts differ. Chosen at 50.00 and now 49.99 compares 4999 with 5000 and reports
            // the invoice.
            if (item.invoice == line.invoice && item.currency == line.currency)
                due = Ledger::round(static_cast<long double>(item.balance) * 100)
                      >= Ledger::round(static_cast<long double>(line.balanceDue) * 100);
        }
        if (!due)
            return line.invoice;
    }
    return QString();
}

namespace {

const QString fTransaction = QStringLiteral("Transaction");

// Changes the field in the current edit only; the callers open it with edit() or append() and
// write it with post().
void set(engine::Dataset &d, const QString &field, const QVariant &value)
{
    d.fieldByName(field).setValue(value);
}

double num(engine::Dataset &d, const QString &field)
{
    return d.fieldByName(field).asFloat();
}

// The observer runs inside the open transaction and its exceptions are not caught here, so one
// that throws before the commit stops the whole operation.
void notify(const PaymentObserver &observer, PaymentStep step, int index = 0)
{
    if (observer)
        observer(step, index);
}

// Currency units, as the cash book and the rate conversions want them; scaled(2) is used where
// hundredths are needed.
long double units(engine::Currency c)
{
    return c.scaled(0);
}

// The cash or bank account a tender went into (its row of core + CA).
struct TenderAccount {
    double nlAccount = 0;
    QString accountNo;
    QString currency;
};

// The values are copied out of the shared table, so a later lookup for another tender cannot
// change them. With the link on, an unknown account raises an error instead of posting to account
// 0.
TenderAccount tenderAccount(PaymentTables &l, const PaymentSettings &settings, const Tender::TenderRow &tender)
{
    TenderAccount a;
    if (!settings.accountsLink)
        return a;
    engine::Table &ca = l.ca();
    if (!ca.findKey({tender.account}))
        throw EDBISAMEngineError(engine::RecordChanged,
                                 QStringLiteral("The cash-book account \"%1\" does not exist").arg(tender.account));
    a.nlAccount = num(ca, QStringLiteral("N/L Account"));
    a.accountNo = ca.fieldByName(QStringLiteral("Account No.")).asString();
    a.currency = ca.fieldByName(QStringLiteral("Currency")).asString();
    return a;
}

// The money of one payment record: journal lines 1 and 3 carry the same
// amounts (hundredths).
struct RecordMoney {
    // In the tender's currency, while the next two are the same money in the reference and the
    // home currency.
    double account = 0;
    double reference = 0;
    double home = 0;
};

// Appends (or, with `rewrite`, rewrites the current record of) a payment record.
void writePaymentRecord(engine::Table &rt, bool rewrite, double payDate, qint64 transaction, const QString &customer,
                        const QString &invoice, const Tender::TenderRow &tender, std::optional<qint64> glAccount1,
                        double glAccount3, const RecordMoney &money)
{
    // A rewrite changes the record the table stands on, so the caller must have found it just
    // before. Its transaction number is left alone, which keeps the link to its cash-book records.
    if (rewrite) {
        rt.edit();
    } else {
        rt.append();
        set(rt, fTransaction, double(transaction));
    }
    const QString description = QStringLiteral("Payment - Inv: ") + invoice;
    set(rt, QStringLiteral("Date"), payDate);
    set(rt, QStringLiteral("Customer"), customer);
    set(rt, QStringLiteral("Customer/Invoice"), Ledger::customerInvoiceKey(customer, invoice));
    set(rt, QStringLiteral("Invoice"), invoice);
    set(rt, QStringLiteral("Status"), Ledger::NewRecordStatus);
    set(rt, QStringLiteral("Transaction Type"), QString(Ledger::TypePayment));
    set(rt, QStringLiteral("Due Date"), payDate);
    set(rt, QStringLiteral("Discount Date"), payDate);
    set(rt, QStringLiteral("Discount Percent"), 0.0);
    set(rt, QStringLiteral("Reference"), methodText(tender.type));
    set(rt, QStringLiteral("Void Posted"), QString(Ledger::NotVoid));
    set(rt, QStringLiteral("Posted or Freq"), QString(Ledger::NotPosted));
    set(rt, QStringLiteral("Description1"), description);
    // A new payment without the accounts link passes no account, and the field is then not written
    // at all, which is not the same as writing 0.
    if (glAccount1)
        set(rt, QStringLiteral("GL Account1"), double(*glAccount1));
    set(rt, QStringLiteral("Debit or Credit1"), QString(Ledger::Credit));
    set(rt, QStringLiteral("Amount1"), money.account);
    set(rt, QStringLiteral("EurAmount1"), money.reference);
    set(rt, QStringLiteral("BaseAmount1"), money.home);
    set(rt, QStringLiteral("Description2"), QString());
    set(rt, QStringLiteral("GL Account2"), 0.0);
    set(rt, QStringLiteral("Debit or Credit2"), QString());
    set(rt, QStringLiteral("Amount2"), 0.0);
    // A rewritten record keeps what it holds in these two fields; a new one starts them at 0.
    if (!rewrite) {
        set(rt, QStringLiteral("EurAmount2"), 0.0);
        set(rt, QStringLiteral("BaseAmount2"), 0.0);
    }
    set(rt, QStringLiteral("Description3"), description);
    set(rt, QStringLiteral("GL Account3"), glAccount3);
    set(rt, QStringLiteral("Debit or Credit3"), QString(Ledger::Debit));
    set(rt, QStringLiteral("Amount3"), money.account);
    set(rt, QStringLiteral("EurAmount3"), money.reference);
    set(rt, QStringLiteral("BaseAmount3"), money.home);
    set(rt, QStringLiteral("Currency"), tender.currency);
    rt.post();
}

// The cash-book amounts (currency units) of one record.
struct CashBookMoney {
    // Units, not hundredths as in RecordMoney. The two totals differ when the account is kept in
    // another currency than the tender: the debit is what arrives in the account, the credit what
    // the customer handed over.
    double debitTotal = 0;    // in the account's currency
    double creditTotal = 0;   // in the tender's currency
    double reference = 0;
    double home = 0;
};

// Ties a cash-book record to its payment: group 123 and part 1 give "S1231". removeCashBook
// searches for exactly this text, so writing and removing must both build it here.
QString sourceKey(qint64 m, int k)
{
    return QStringLiteral("S%1%2").arg(m).arg(k);
}

// n: the cash-book number drawn for the pair.
void writeCashBookPair(PaymentTables &l, const PaymentSettings &settings, const Tender::TenderRow &tender,
                       const TenderAccount &account, double payDate, const QDate &today, qint64 recordTransaction,
                       const QString &invoice, const CashBookMoney &money, qint64 n)
{
    // The same grouping as in removeCashBook, so that the pair can be found again from the
    // payment's transaction number alone.
    const qint64 m = Ledger::transactionGroup(double(recordTransaction));
    const int type = tender.type;
    // Cash, cheques and vouchers go under category "C" with type 3 and count as reconciled at
    // once; the other types go under "B" with type 1 and start unreconciled.
    const bool cashLike = type == Tender::Cash || type == Tender::Cheque || type == Tender::Voucher;
    // The same test as in clearingAccount. The two must stay in step, or the "Cleared" state below
    // would not fit the account the credit goes to.
    const bool clears = type >= 0 && type < int(settings.clearing.flags.size()) && settings.clearing.flags[size_t(type)];
    // Strictly later than today: a tender dated today is not postdated.
    const bool postdated = tender.date > today;
    const QString reference = methodText(type);
    const QString description = CashBookText + invoice;
    engine::Table &ct = l.ct();

    // The debit half, on the cash or bank account. Both halves share the drawn number and differ
    // in the last two digits: number 57 gives transactions 5701 and 5702.
    ct.append();
    set(ct, QStringLiteral("Date"), payDate);
    set(ct, fTransaction, double(n * 100 + 1));
    set(ct, QStringLiteral("Reference"), reference);
    set(ct, QStringLiteral("Source Transaction"), sourceKey(m, 1));
    set(ct, QStringLiteral("DebitOrCredit"), QString(Ledger::Debit));
    set(ct, QStringLiteral("Driver"), QStringLiteral("S"));
    set(ct, QStringLiteral("Posted"), true);
    set(ct, QStringLiteral("Description"), description);
    set(ct, QStringLiteral("NLAccount"), account.nlAccount);
    set(ct, QStringLiteral("CBAccount"), account.accountNo);
    set(ct, QStringLiteral("Currency"), account.currency);
    set(ct, QStringLiteral("Total Amount"), money.debitTotal);
    set(ct, QStringLiteral("Total Amount Euro"), money.reference);
    set(ct, QStringLiteral("Total Amount Base"), money.home);
    set(ct, QStringLiteral("Reconciled"), cashLike);
    set(ct, QStringLiteral("Category"), cashLike ? QStringLiteral("C") : QStringLiteral("B"));
    set(ct, QStringLiteral("Transaction Type"), cashLike ? 3 : 1);
    // The field has three states: true when the tender type needs no clearing, null while the
    // tender is postdated, and false when it is due but not cleared yet.
    if (!clears)
        set(ct, QStringLiteral("Cleared"), true);
    else if (postdated)
        ct.fieldByName(QStringLiteral("Cleared")).clear();
    else
        set(ct, QStringLiteral("Cleared"), false);
    ct.post();

    // The credit half, on the clearing or receivables account and in the tender's currency. It
    // names no cash-book account and is reconciled and cleared from the start, whatever the
    // tender.
    ct.append();
    set(ct, QStringLiteral("Date"), payDate);
    set(ct, fTransaction, double(n * 100 + 2));
    set(ct, QStringLiteral("Reference"), reference);
    set(ct, QStringLiteral("Source Transaction"), sourceKey(m, 2));
    set(ct, QStringLiteral("DebitOrCredit"), QString(Ledger::Credit));
    set(ct, QStringLiteral("Driver"), QStringLiteral("S"));
    set(ct, QStringLiteral("Posted"), true);
    set(ct, QStringLiteral("Description"), description);
    set(ct, QStringLiteral("NLAccount"), double(clearingAccount(settings, type, tender.date, today)));
    set(ct, QStringLiteral("Currency"), tender.currency);
    set(ct, QStringLiteral("Total Amount"), money.creditTotal);
    set(ct, QStringLiteral("Total Amount Euro"), money.reference);
    set(ct, QStringLiteral("Total Amount Base"), money.home);
    set(ct, QStringLiteral("Reconciled"), true);
    set(ct, QStringLiteral("Category"), QStringLiteral("O"));
    set(ct, QStringLiteral("Transaction Type"), 0);
    set(ct, QStringLiteral("Cleared"), true);
    ct.post();
}

// Draws `count` numbers at once from a counter row (as Ledger::drawCounter
// draws one: the row locked, read, raised and written back) and gives the
// first of them.
qint64 reserveNumbers(engine::Table &counters, int row, int count)
{
    // The field holds the last number given out. With 40 stored and a count of 3, it becomes 43
    // and the caller gets 41, to use 41, 42 and 43.
    const QString field = QStringLiteral("High Tran Number");
    // The counter row is known by its position, so the table is walked from the top. An empty
    // table gets its first row here.
    counters.first();
    for (int i = 0; i < row && !counters.eof(); ++i)
        counters.next();
    if (counters.isEmpty())
        counters.append();
    else
        counters.edit();
    // Leaves the edit before passing the error on, so the counter table is not left in the middle
    // of a change.
    try {
        const qint64 current = qint64(Ledger::round(counters.fieldByName(field).asFloat()));
        counters.fieldByName(field).setAsFloat(double(current + count));
        counters.post();
        return current + 1;
    } catch (...) {
        counters.cancel();
        throw;
    }
}

// Removes the cash-book records "S" + m + 1 to 4 of a payment record.
void removeCashBook(PaymentTables &l, double recordTransaction, const PaymentObserver &observer)
{
    const qint64 m = Ledger::transactionGroup(recordTransaction);
    engine::Table &ct = l.ctBySource();
    // writeCashBookPair writes parts 1 and 2; parts 3 and 4 are looked for as well and removed
    // when there.
    for (int k = 1; k <= 4; ++k) {
        // The key is searched afresh after each deletion until nothing is found, so several
        // records with the same source key all go.
        while (ct.findKey({sourceKey(m, k)})) {
            ct.deleteRecord();
            notify(observer, PaymentStep::Removed, k);
        }
    }
}

// Moves an amount between an invoice's balance and what was received on
// it: the cash fields gain `cash` (hundredths: account, reference, home),
// the balance fields lose it. Nothing happens when no header has the number.
struct HeaderChange {
    // Hundredths of the invoice's currency here, unlike RecordMoney, where this figure is in the
    // tender's. A positive change is money received, a negative one money given back.
    double account = 0;
    double reference = 0;
    double home = 0;
};

// The table must already stand on the header, which findHeader sees to. Cash and balance move by
// the same amount, so their sum stays the same: with 10000 due, a change of 2500 leaves 7500 due
// and 2500 more received. Nothing stops the balance from going below zero.
void changeHeader(engine::Table &st, const HeaderChange &cash, const Tender::TenderRow *tender, double cashAccount)
{
    st.edit();
    set(st, QStringLiteral("DR Amount Cash"), num(st, QStringLiteral("DR Amount Cash")) + cash.account);
    set(st, QStringLiteral("DR Amount Cash Euro"), num(st, QStringLiteral("DR Amount Cash Euro")) + cash.reference);
    set(st, QStringLiteral("DR Amount Cash Base"), num(st, QStringLiteral("DR Amount Cash Base")) + cash.home);
    set(st, QStringLiteral("DR Amount AR"), num(st, QStringLiteral("DR Amount AR")) - cash.account);
    set(st, QStringLiteral("DR Amount AR Euro"), num(st, QStringLiteral("DR Amount AR Euro")) - cash.reference);
    set(st, QStringLiteral("DR Amount AR Base"), num(st, QStringLiteral("DR Amount AR Base")) - cash.home);
    // Without a tender, as when money is given back, the header keeps the account and payment
    // method it has.
    if (tender) {
        set(st, QStringLiteral("DR Cash Account"), cashAccount);
        set(st, QStringLiteral("Payment Method"), methodText(tender->type));
        // A tender without a card type leaves earlier card details in the header as they are.
        if (!tender->cardType.isEmpty()) {
            set(st, QStringLiteral("Card Number"), tender->cardNumber);
            set(st, QStringLiteral("Expiration"), tender->cardExpiry);
            set(st, QStringLiteral("Authorization"), tender->authorisation);
        }
    }
    st.post();
}

// An amount e (units of the invoice's currency) in the three header forms.
HeaderChange invoiceCurrencyChange(PaymentTables &l, const PaymentSettings &settings, const QString &invoiceCurrency,
                                   long double e)
{
    // The amount is scaled to hundredths before the conversion, because convert rounds its result
    // to two decimals; scaled first, those decimals are fractions of a hundredth. With 12.34 and a
    // rate from 1 to 0.8, 1234 becomes 987.2 and then 987.
    return {Ledger::round(e * 100),
            Ledger::round(l.rates().convert(invoiceCurrency, settings.referenceCurrency, e * 100)),
            Ledger::round(l.rates().convert(invoiceCurrency, settings.homeCurrency, e * 100))};
}

// Also leaves the table on the header, which the currency lookups and changeHeader depend on.
bool findHeader(PaymentTables &l, const QString &invoice)
{
    return l.st().findKey({invoice});
}

// Finds the payment record at (date, transaction) in the RT table; a record
// whose Status is not 0 counts as not there (it cannot be changed).
bool findRecord(engine::Table &rt, const PaymentRef &ref)
{
    // The key follows the table's date and transaction order. On success the table stands on the
    // record, ready to be edited or deleted.
    return rt.findKey({ref.payDate, ref.transaction}) && num(rt, QStringLiteral("Status")) == 0;
}

QString text(engine::Dataset &d, const QString &field)
{
    return d.fieldByName(field).asString();
}

// A record's three journal lines, rounded to whole numbers.
struct JournalLine {
    double gl = 0;
    QString mark;
    double amount = 0, eur = 0, base = 0;
    // Compares doubles exactly, which works because journalOf rounds them to whole numbers first.
    friend bool operator==(const JournalLine &, const JournalLine &) = default;
};
using Journal = std::array<JournalLine, 3>;

// The record's fields are numbered 1 to 3, the array from 0. The marks are taken as stored, the
// numbers rounded.
Journal journalOf(engine::Dataset &rt)
{
    Journal lines;
    for (int k = 1; k <= 3; ++k) {
        const QString n = QString::number(k);
        JournalLine &line = lines[size_t(k - 1)];
        line.gl = Ledger::round(num(rt, QStringLiteral("GL Account") + n));
        line.mark = text(rt, QStringLiteral("Debit or Credit") + n);
        line.amount = Ledger::round(num(rt, QStringLiteral("Amount") + n));
        line.eur = Ledger::round(num(rt, QStringLiteral("EurAmount") + n));
        line.base = Ledger::round(num(rt, QStringLiteral("BaseAmount") + n));
    }
    return lines;
}

// The lines of the debit entry that reverses a payment with these lines:
// "D" where the payment has "C", "C" for any other mark.
Journal turned(Journal lines)
{
    // A payment's marks "C", blank, "D" become "D", "C", "C". The blank middle line turns into a
    // credit too, so reversals must be written and recognised through this same function.
    for (JournalLine &line : lines)
        line.mark = line.mark == Ledger::Credit ? QString(Ledger::Debit) : QString(Ledger::Credit);
    return lines;
}

// Whether the payment record the dataset stands on is reversed already: the
// debit entries of its customer and invoice that reverse a payment like it
// (same date, currency and lines) are at least as many as the posted
// payments like it.
bool reversedAlready(engine::Database &db, const QString &core, engine::Dataset &payment)
{
    // The records carry no link from a reversal to its payment, so like ones are counted against
    // each other. With two identical posted payments and one reversal, 1 is less than 2 and
    // another reversal is allowed; after the second it is refused. Both callers ask about posted
    // payments only: for an unposted one the count could be 0 against 0, which reads as reversed.
    const QString key = text(payment, QStringLiteral("Customer/Invoice"));
    const double date = num(payment, QStringLiteral("Date"));
    const QString currency = text(payment, QStringLiteral("Currency"));
    const Journal lines = journalOf(payment);
    const Journal reversal = turned(lines);
    // A table of its own, so that the caller's dataset stays on the payment while this one walks
    // the invoice's records.
    engine::Table rt(db, core + Suffix::LedgerTransactions);
    rt.setIndexFieldNames(QStringLiteral("Customer/Invoice"));
    // The same key at both ends limits the walk to this customer and invoice.
    rt.setRange({key}, {key});
    rt.open();
    int alike = 0;
    int reversals = 0;
    for (rt.first(); !rt.eof(); rt.next()) {
        if (num(rt, QStringLiteral("Date")) != date || text(rt, QStringLiteral("Currency")) != currency
            || num(rt, QStringLiteral("Status")) != 0)
            continue;
        // Payments count once posted, while a reversal counts as soon as it is written, posted or
        // not. The reference text is what sets reversals made by reversePayment apart from other
        // debits with the same figures.
        const QString type = text(rt, QStringLiteral("Transaction Type"));
        if (type == Ledger::TypePayment && text(rt, QStringLiteral("Posted or Freq")) != Ledger::NotPosted
            && journalOf(rt) == lines)
            ++alike;
        else if (type == Ledger::TypeDebit && text(rt, QStringLiteral("Reference")) == DebitNoteText
                 && journalOf(rt) == reversal)
            ++reversals;
    }
    return reversals >= alike;
}

// Finds the payment record `ref` names and locks it until the transaction
// ends (read afresh as it is locked). Gives its amount (units of its
// currency) as stored; nothing when it is gone or its Status is not 0.
// Raises PaymentRefused when it no longer holds what the list showed, or is
// no longer unposted (posted: false) or posted (posted: true).
std::optional<double> takeChosen(engine::Table &rt, const PaymentRef &ref, bool posted)
{
    // Gone or locked is reported by an empty result, not an exception; the callers then end
    // without writing anything.
    if (!findRecord(rt, ref))
        return std::nullopt;
    // Opening the edit takes the lock, so the values must be read after it: before it, another
    // user could still change them.
    rt.edit();
    const double amount = num(rt, QStringLiteral("Amount1"));
    // Status is tested again because it may have changed between the search and the lock. The
    // amount is stored in hundredths and shown in units, so a shown 123.45 is compared as 12345.
    const bool same = num(rt, QStringLiteral("Status")) == 0
                      && text(rt, QStringLiteral("Transaction Type")) == Ledger::TypePayment
                      && text(rt, QStringLiteral("Customer")) == ref.customer
                      && text(rt, QStringLiteral("Invoice")) == ref.invoice
                      && text(rt, QStringLiteral("Currency")) == ref.currency
                      && Ledger::round(amount) == Ledger::round(static_cast<long double>(ref.amount) * 100)
                      && (text(rt, QStringLiteral("Posted or Freq")) != Ledger::NotPosted) == posted;
    // Nothing was changed, so the edit is dropped; the record lock lasts until the transaction
    // ends.
    rt.cancel();
    if (!same)
        throw PaymentRefused(PaymentRefused::Changed);
    // From stored hundredths to units.
    return amount / 100;
}

// Works in two passes: first it shares the tenders out over the invoices in memory, then it writes
// one payment record for each pair that came out. Knowing the number of pairs beforehand lets it
// reserve their numbers in one step.
PostedPayment writePayment(PaymentTables &l, const PaymentSettings &settings, const QString &customer,
                           const std::vector<SelectedInvoice> &invoices, const std::vector<Tender::TenderRow> &tenders,
                           const QDate &today, const PaymentObserver &observer)
{
    PostedPayment posted;
    engine::TransactionGuard transaction(l.database(), true);
    notify(observer, PaymentStep::Started);

    // The pairs of invoice and tender, and what each pays (a: units of the
    // reference currency, unrounded), worked out before anything is written.
    struct Pair {
        // Position in the caller's list of invoices.
        size_t invoice = 0;
        Tender::TenderRow tender;
        // The share of the tender that goes to this invoice; the amounts written below are worked
        // out from it.
        long double a = 0;
    };
    std::vector<Pair> pairs;
    // A copy whose worth is used up step by step; the caller's tenders stay as they were.
    std::vector<Tender::TenderRow> left = tenders;
    size_t current = 0;   // the tender in use
    // In reference units, invoices of 100 and 50 with tenders of 120 and 30 give three pairs: 100
    // of the first tender on the first invoice, its remaining 20 on the second, then 30 of the
    // second tender on the second. The tender position is not reset between invoices, so what is
    // left of one carries over to the next.
    for (size_t i = 0; i < invoices.size(); ++i) {
        const SelectedInvoice &line = invoices[i];
        // What is due on the invoice in reference units, unrounded, so that a
        // tender of the same worth pays exactly that.
        long double due = static_cast<long double>(line.balanceDue) / l.rates().rateOf(line.currency)
                          * l.rates().rateOf(settings.referenceCurrency);
        // Compared in whole hundredths: a tender equal to the balance pays it
        // off and is used up, and no payment of nothing is written.
        while (Ledger::round(due * 100) > 0 && current < left.size()) {
            Tender::TenderRow &tender = left[current];
            const long double available = tender.baseAmount;
            const long double rest = available - due;
            long double a = 0;
            // Rounded before the test, so a leftover of less than half a hundredth counts as none
            // and does not stay behind as a tender.
            if (Ledger::round(rest * 100) > 0) {
                // The tender keeps what it is worth beyond the balance.
                a = due;
                tender.baseAmount = static_cast<double>(rest);
                due = 0;
            } else {
                // Used up here: all it is worth goes to this invoice.
                a = available;
                // A difference that rounds to zero settles the invoice; otherwise the next tender
                // has to cover what is still due.
                due = Ledger::round(rest * 100) == 0 ? 0 : due - available;
                tender.baseAmount = 0;
                ++current;
            }
            // The copied tender holds in baseAmount what is left after this share, not the share
            // itself, which is why the writing loop takes its money from a and uses the tender for
            // type, date, account and currency.
            pairs.push_back({i, tender, a});
        }
    }
    // The first of these may be partly used, with the lowered worth in baseAmount; the others were
    // not touched.
    for (size_t i = current; i < left.size(); ++i)
        posted.remaining.push_back(left[i]);

    // With nothing to pay, no numbers are drawn and the result holds just the remaining tenders.
    if (!pairs.empty()) {
        const int n = int(pairs.size());
        // One block of consecutive numbers, so pair k uses firstNumber + k and the counter row is
        // changed once.
        const qint64 firstNumber = reserveNumbers(l.rf(), Ledger::ReceivablesCounterRow, n);
        const qint64 firstCashBook = settings.accountsLink ? reserveNumbers(l.cf(), 0, n) : 0;
        for (int k = 0; k < n; ++k) {
            const Pair &pair = pairs[size_t(k)];
            const SelectedInvoice &line = invoices[pair.invoice];
            const Tender::TenderRow &tender = pair.tender;
            const long double a = pair.a;
            // The payment carries the tender's date, which may lie ahead of today.
            const double payDate = Ledger::dayNumber(tender.date);
            const TenderAccount account = tenderAccount(l, settings, tender);
            const qint64 t = Ledger::entryTransaction(firstNumber + k, 1);
            RecordMoney money;
            // The share goes from the reference currency into the tender's through the rate table,
            // while the home amount uses the rate from the settings. A share of 50 with a home
            // rate of 1.2 gives 5000 for reference and 6000 for home.
            money.account = Ledger::round(l.rates().convert(settings.referenceCurrency, tender.currency, a * 100));
            money.reference = Ledger::round(a * 100);
            money.home = Ledger::round(a * 100 * settings.currencyRate);
            std::optional<qint64> gl1;
            if (settings.accountsLink)
                gl1 = clearingAccount(settings, tender.type, tender.date, today);
            writePaymentRecord(l.rt(), false, payDate, t, customer, line.invoice, tender, gl1, account.nlAccount, money);
            posted.transactions.push_back(t);
            notify(observer, PaymentStep::Record, k + 1);

            if (settings.accountsLink) {
                CashBookMoney cb;
                const long double aUnits = a;
                cb.creditTotal = l.rates().convert(settings.referenceCurrency, tender.currency, aUnits);
                // In the same currency the credit figure is reused, so both sides agree to the
                // last digit. Otherwise the account's rate, being units per reference unit, turns
                // the share into the account's currency.
                cb.debitTotal = account.currency == tender.currency
                                    ? cb.creditTotal
                                    : double(aUnits * l.rates().rateOf(account.currency));
                cb.reference = double(aUnits);
                cb.home = double(aUnits * settings.currencyRate);
                writeCashBookPair(l, settings, tender, account, payDate, today, t, line.invoice, cb, firstCashBook + k);
                notify(observer, PaymentStep::CashBook, k + 1);
            }

            // An invoice without a header, such as an opening balance that has none, still gets
            // its payment record; just the header step is left out.
            if (findHeader(l, line.invoice)) {
                HeaderChange change;
                // Converted into the invoice's currency this time, because the header's balance is
                // kept in it; the payment record has the same share in the tender's currency.
                change.account = Ledger::round(l.rates().convert(settings.referenceCurrency, line.currency, a * 100));
                change.reference = Ledger::round(a * 100);
                change.home = Ledger::round(a * 100 * settings.currencyRate);
                changeHeader(l.st(), change, &tender, account.nlAccount);
                notify(observer, PaymentStep::Header, k + 1);
            }
        }
    }

    // The last point at which an exception from the observer still undoes everything written
    // above.
    notify(observer, PaymentStep::BeforeCommit);
    transaction.commit();
    return posted;
}

}

PostedPayment postPayment(PaymentTables &tables, const PaymentSettings &settings, const QString &customer,
                          const std::vector<SelectedInvoice> &invoices, const std::vector<Tender::TenderRow> &tenders,
                          const QDate &today, const PaymentObserver &observer)
{
    // Tables opened for one ledger with settings of another would mix their records and accounts.
    // This is checked before the try block, so the tables stay open and usable.
    if (tables.core() != settings.core)
        throw std::invalid_argument("The payment tables belong to another ledger");
    // Rates may have changed since the last payment; the tables stay open.
    tables.forgetRates();
    try {
        return writePayment(tables, settings, customer, invoices, tenders, today, observer);
    } catch (...) {
        // The transaction is rolled back by now; a table may still be in
        // the middle of an edit, so none of them is used again.
        tables.closeAll();
        throw;
    }
}

// For a single payment: opens its own set of tables and closes them on return. For several in a
// row, the other form keeps the tables open between them.
PostedPayment postPayment(engine::Database &db, const PaymentSettings &settings, const QString &customer,
                          const std::vector<SelectedInvoice> &invoices, const std::vector<Tender::TenderRow> &tenders,
                          const QDate &today, const PaymentObserver &observer)
{
    PaymentTables tables(db, settings.core);
    return postPayment(tables, settings, customer, invoices, tenders, today, observer);
}

// Reads without taking a lock, so the answer can be out of date by the time the user acts on it;
// the writing functions check again through takeChosen.
PaymentState paymentState(engine::Database &db, const QString &core, const PaymentRef &ref)
{
    engine::Table rt(db, core + Suffix::LedgerTransactions);
    rt.setIndexFieldNames(QStringLiteral("Date;Transaction"));
    rt.open();
    if (!rt.findKey({ref.payDate, ref.transaction}))
        return PaymentState::Missing;
    // Tested before the posted mark, so a record with a nonzero Status is reported as locked
    // whether it is posted or not.
    if (num(rt, QStringLiteral("Status")) != 0)
        return PaymentState::Locked;
    if (rt.fieldByName(QStringLiteral("Posted or Freq")).asString() == Ledger::NotPosted)
        return PaymentState::Unposted;
    return reversedAlready(db, core, rt) ? PaymentState::Reversed : PaymentState::Posted;
}

// Replaces an unposted payment by one or more tenders. The result lists the payment's own
// transaction number first and then those of the added records; it is empty when there were no
// tenders or the payment was gone or locked.
std::vector<qint64> editPayment(engine::Database &db, const PaymentSettings &settings, const PaymentRef &ref,
                                const std::vector<Tender::TenderRow> &tenders, const QDate &today,
                                const PaymentObserver &observer)
{
    std::vector<qint64> written;
    // Declared before the tables, so on the way out, also after an exception, the tables are
    // destroyed first and the guard last.
    engine::TransactionGuard transaction(db, true);
    notify(observer, PaymentStep::Started);
    PaymentTables l(db, settings.core);
    // The empty list is tested first: the code below takes tenders.front(), and a payment is not
    // to be locked for nothing.
    const std::optional<double> stored = tenders.empty() ? std::nullopt : takeChosen(l.rt(), ref, false);
    if (!stored) {
        transaction.commit();
        return written;
    }
    const bool headerFound = findHeader(l, ref.invoice);
    const QString invoiceCurrency = headerFound ? l.st().fieldByName(QStringLiteral("Currency")).asString() : QString();
    int records = 0;

    // Each tender goes to this one invoice in full, so the amounts come from the tender itself and
    // not from a share as in writePayment.
    auto tenderMoney = [&](const Tender::TenderRow &tender) {
        const long double base = tender.baseAmount;
        RecordMoney money;
        money.account = Ledger::round(tender.amount.scaled(2));
        money.reference = Ledger::round(base * 100);
        money.home = Ledger::round(base * 100 * settings.currencyRate);
        return money;
    };
    auto cashBookMoney = [&](const Tender::TenderRow &tender, const TenderAccount &account) {
        const long double base = tender.baseAmount;
        CashBookMoney cb;
        cb.creditTotal = double(units(tender.amount));
        cb.debitTotal = account.currency == tender.currency ? cb.creditTotal
                                                            : double(base * l.rates().rateOf(account.currency));
        cb.reference = tender.baseAmount;
        cb.home = double(base * settings.currencyRate);
        return cb;
    };
    // Takes e in units of the invoice's currency. The header is searched again so that the table
    // surely stands on it when changeHeader opens its edit.
    auto toHeader = [&](const Tender::TenderRow &tender, const TenderAccount &account, long double e) {
        if (!headerFound)
            return;
        findHeader(l, ref.invoice);
        changeHeader(l.st(), invoiceCurrencyChange(l, settings, invoiceCurrency, e), &tender, account.nlAccount);
        notify(observer, PaymentStep::Header, records);
    };

    // The first tender rewrites the record in place.
    const Tender::TenderRow &first = tenders.front();
    {
        const TenderAccount account = tenderAccount(l, settings, first);
        // Puts the table back on the payment, since the rewrite changes whichever record is
        // current. The lock from takeChosen still holds it.
        findRecord(l.rt(), ref);
        const double payDate = Ledger::dayNumber(first.date);
        writePaymentRecord(l.rt(), true, payDate, qint64(ref.transaction), ref.customer, ref.invoice, first,
                           clearingAccount(settings, first.type, first.date, today), account.nlAccount,
                           tenderMoney(first));
        written.push_back(qint64(Ledger::round(ref.transaction)));
        notify(observer, PaymentStep::Record, ++records);
        if (settings.accountsLink) {
            // Must come before the new pair is written: both carry the same source keys, so
            // removing afterwards would take the new records too.
            removeCashBook(l, ref.transaction, observer);
            writeCashBookPair(l, settings, first, account, payDate, today, qint64(Ledger::round(ref.transaction)),
                              ref.invoice, cashBookMoney(first, account), Ledger::drawCounter(l.cf(), 0));
            notify(observer, PaymentStep::CashBook, records);
        }
        // The header already holds the old amount, so it gets just the difference. With 100 stored
        // and a new tender of 80 in the same currency, e is -20, which takes 20 off the cash
        // received and adds it to the balance.
        const double x = l.rates().convert(first.currency, ref.currency, units(first.amount));
        const double e = l.rates().convert(ref.currency, invoiceCurrency, static_cast<long double>(x) - *stored);
        toHeader(first, account, e);
    }

    // Every further tender is a new record for the same invoice.
    for (size_t i = 1; i < tenders.size(); ++i) {
        const Tender::TenderRow &tender = tenders[i];
        const TenderAccount account = tenderAccount(l, settings, tender);
        // Needs a number of its own, as the payment's original number stays with the first tender.
        const qint64 t = Ledger::entryTransaction(Ledger::drawReceivablesNumber(l.rf()), 1);
        const double payDate = Ledger::dayNumber(tender.date);
        writePaymentRecord(l.rt(), false, payDate, t, ref.customer, ref.invoice, tender,
                           clearingAccount(settings, tender.type, tender.date, today), account.nlAccount,
                           tenderMoney(tender));
        written.push_back(t);
        notify(observer, PaymentStep::Record, ++records);
        if (settings.accountsLink) {
            writeCashBookPair(l, settings, tender, account, payDate, today, t, ref.invoice,
                              cashBookMoney(tender, account), Ledger::drawCounter(l.cf(), 0));
            notify(observer, PaymentStep::CashBook, records);
        }
        // The header knows nothing of this tender yet, so its full amount is added, not a
        // difference as for the first.
        toHeader(tender, account, l.rates().convert(tender.currency, invoiceCurrency, units(tender.amount)));
    }

    notify(observer, PaymentStep::BeforeCommit);
    transaction.commit();
    return written;
}

namespace {

// Gives a payment's amount (units of its currency) back to its invoice,
// converted into the invoice's currency.
void giveBack(PaymentTables &l, const PaymentSettings &settings, const PaymentRef &ref, double amount,
              const PaymentObserver &observer)
{
    // Without a header there is no balance to restore, and the caller carries on with the record
    // itself.
    if (!findHeader(l, ref.invoice))
        return;
    const QString invoiceCurrency = l.st().fieldByName(QStringLiteral("Currency")).asString();
    const double x = l.rates().convert(ref.currency, invoiceCurrency, amount);
    HeaderChange change = invoiceCurrencyChange(l, settings, invoiceCurrency, x);
    // With the signs turned, changeHeader lowers the cash received and raises the balance: 30.00
    // given back becomes -3000. No tender is passed, so the header keeps its payment method and
    // account.
    change.account = -change.account;
    change.reference = -change.reference;
    change.home = -change.home;
    changeHeader(l.st(), change, nullptr, 0);
    notify(observer, PaymentStep::Header, 1);
}

}

// For unposted payments: takeChosen raises PaymentRefused for a posted one, which has to go
// through reversePayment. A payment already gone or locked ends quietly with nothing changed.
void deletePayment(engine::Database &db, const PaymentSettings &settings, const PaymentRef &ref,
                   const PaymentObserver &observer)
{
    engine::TransactionGuard transaction(db, true);
    notify(observer, PaymentStep::Started);
    PaymentTables l(db, settings.core);
    const std::optional<double> stored = takeChosen(l.rt(), ref, false);
    if (!stored) {
        transaction.commit();
        return;
    }
    if (settings.accountsLink)
        removeCashBook(l, ref.transaction, observer);
    giveBack(l, settings, ref, *stored, observer);
    // deleteRecord removes the current record, so the payment is found again right before it.
    findRecord(l.rt(), ref);
    l.rt().deleteRecord();
    notify(observer, PaymentStep::Removed, 0);
    notify(observer, PaymentStep::BeforeCommit);
    transaction.commit();
}

// Leaves the posted payment as it is and writes a debit entry against it. Gives the entry's
// transaction number, or 0 when the payment was gone or locked.
qint64 reversePayment(engine::Database &db, const PaymentSettings &settings, const PaymentRef &ref,
                      const QString &reason, const PaymentObserver &observer)
{
    engine::TransactionGuard transaction(db, true);
    notify(observer, PaymentStep::Started);
    PaymentTables l(db, settings.core);
    engine::Table &rt = l.rt();
    const std::optional<double> stored = takeChosen(rt, ref, true);
    if (!stored) {
        transaction.commit();
        return 0;
    }
    // Locked by now: a second reversal waits for this one and then sees it.
    if (reversedAlready(db, settings.core, rt))
        throw PaymentRefused(PaymentRefused::AlreadyReversed);
    // The payment's journal lines, turned the other way.
    const Journal lines = turned(journalOf(rt));

    // The cash-book records are removed outright, with no counter-entries written for them.
    if (settings.accountsLink)
        removeCashBook(l, ref.transaction, observer);

    const qint64 t = Ledger::entryTransaction(Ledger::drawReceivablesNumber(l.rf()), 1);
    // The append leaves the payment record, which is why its journal lines were read before. Date,
    // currency and reference text below are what reversedAlready compares; if one of them
    // differed, this reversal would not be counted and the payment could be reversed again.
    rt.append();
    set(rt, QStringLiteral("Date"), ref.payDate);
    set(rt, QStringLiteral("Due Date"), ref.payDate);
    set(rt, QStringLiteral("Discount Date"), ref.payDate);
    set(rt, fTransaction, double(t));
    set(rt, QStringLiteral("Customer"), ref.customer);
    set(rt, QStringLiteral("Customer/Invoice"), Ledger::customerInvoiceKey(ref.customer, ref.invoice));
    set(rt, QStringLiteral("Invoice"), ref.invoice);
    set(rt, QStringLiteral("Status"), Ledger::NewRecordStatus);
    set(rt, QStringLiteral("Discount Percent"), 0.0);
    set(rt, QStringLiteral("Transaction Type"), QString(Ledger::TypeDebit));
    set(rt, QStringLiteral("Reference"), DebitNoteText);
    set(rt, QStringLiteral("Void Posted"), QString(Ledger::NotVoid));
    set(rt, QStringLiteral("Posted or Freq"), QString(Ledger::NotPosted));
    // The given reason becomes the description of all three lines; accounts and amounts repeat the
    // payment's, with the marks turned.
    for (int k = 1; k <= 3; ++k) {
        const QString n = QString::number(k);
        const JournalLine &line = lines[size_t(k - 1)];
        set(rt, QStringLiteral("Description") + n, reason);
        set(rt, QStringLiteral("GL Account") + n, line.gl);
        set(rt, QStringLiteral("Debit or Credit") + n, line.mark);
        set(rt, QStringLiteral("Amount") + n, line.amount);
        set(rt, QStringLiteral("EurAmount") + n, line.eur);
        set(rt, QStringLiteral("BaseAmount") + n, line.base);
    }
    set(rt, QStringLiteral("Currency"), ref.currency);
    rt.post();
    notify(observer, PaymentStep::Record, 1);

    // The payment's full stored amount becomes due on the invoice again, in the same transaction
    // as the debit entry.
    giveBack(l, settings, ref, *stored, observer);
    notify(observer, PaymentStep::BeforeCommit);
    transaction.commit();
    return t;
}

}
