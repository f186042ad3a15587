#pragma once
#include "sales/AccountsSettings.h"
#include "sales/PaymentAccount.h"
#include "sales/TenderRules.h"

#include <QDate>
#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace engine {
class Database;
}

namespace Payments {
class PaymentTables;
}

// Customer payments in the ledger without a window: posting the tenders of
// a payment against the invoices chosen (a payment record, RT type "P", per
// invoice and tender pair, the invoice headers' cash and balance, the
// receivables counter, and with an accounts link a cash-book pair per record
// and the cash-book counter), editing and deleting an unposted payment, and
// reversing a posted one with a debit entry. Each runs inside one
// transaction on the accounting database: a failure rolls everything back
// and reaches the caller as the exception that caused it. The tenders are
// the caller's; a posting hands back what is left of them, so a failed save
// leaves the caller's tenders as they were.
namespace Payments {

// The method texts written to RT `Reference` and ST `Payment Method`, by
// tender type ("Cash", "Cheq", "CCrd", "DCrd", "Vouc", "EFT"); -1 for a text
// that is none of them.
QString methodText(int tenderType);
int tenderTypeOf(const QString &methodText);

// The description of a payment's cash-book records, before the invoice number.
inline const QString CashBookText = QStringLiteral("Customer receipt - Inv: ");
// The reference of a reversal's debit entry.
inline const QString DebitNoteText = QStringLiteral("Debit Note");
inline const QString DefaultReversalReason = QStringLiteral("Payment Reversal - Entry Error");

// What a payment reads of the program's settings.
struct PaymentSettings {
    QString core;                        // `AccountsFileCore`
    bool accountsLink = false;           // cash-book entries in the linked company
    QString referenceCurrency = QStringLiteral("EUR");   // `CoreCurrency`
    QString homeCurrency;                // `BaseCurrency`
    double currencyRate = 1;             // `CurrencyRate`
    QString receivablesAccount;          // `LedgerAccount1`
    AccountsSettings::Clearing clearing; // [CLEARING] of "Borvane.Ini"

    // The settings in force; [CLEARING] is read afresh (and stored into the
    // global settings) on every call.
    static PaymentSettings current();
};

// The account a tender's credit goes to: with the type's clearing flag, the
// postdated clearing account for a tender dated after `today`, else the
// uncleared one; without it the receivables account. An empty text reads as
// account 0; any other text that is not a whole number raises
// std::invalid_argument.
qint64 clearingAccount(const PaymentSettings &settings, int tenderType, const QDate &payDate, const QDate &today);

// An invoice chosen for payment: its number, the balance due (units of its
// currency, as the window shows it) and its currency.
struct SelectedInvoice {
    QString invoice;
    double balanceDue = 0;
    QString currency;
};

// The first invoice chosen that is no longer open in the account as it
// stands now, or whose balance due has fallen below the one chosen (another
// user paid it meanwhile); empty when every one is still due as chosen.
QString changedInvoice(const CustomerAccount &now, const std::vector<SelectedInvoice> &chosen);

// The points a write passes, for observers (tests inject failures here).
enum class PaymentStep {
    Started,          // the transaction is open
    Record,           // a payment or reversal record posted (index: its count so far)
    CashBook,         // a cash-book pair written
    Header,           // an invoice header changed
    Removed,          // an old record (payment or cash-book) removed
    BeforeCommit,
};
using PaymentObserver = std::function<void(PaymentStep step, int index)>;

struct PostedPayment {
    std::vector<Tender::TenderRow> remaining;   // the tenders with something left, in order
    std::vector<qint64> transactions;           // the records written
};

// Allocates the tenders to the invoices in order and writes the payment.
// A tender pays an invoice when its `Base Amount` covers what is due (the
// balance in reference units, unrounded), compared in whole hundredths, so a
// tender typed as the exact balance is used up and no payment of nothing is
// written; a pair pays what the tender is worth, unrounded, which the
// cash-book pair carries as it is. The tenders that run out leave the last
// invoice partly paid and the others unpaid.
PostedPayment postPayment(engine::Database &db, const PaymentSettings &settings, const QString &customer,
                          const std::vector<SelectedInvoice> &invoices, const std::vector<Tender::TenderRow> &tenders,
                          const QDate &today, const PaymentObserver &observer = {});
// The same through tables kept open from one payment to the next (their
// ledger must be the settings' `core`; std::invalid_argument otherwise).
// The rates are read afresh for each payment; a failure closes the tables.
PostedPayment postPayment(PaymentTables &tables, const PaymentSettings &settings, const QString &customer,
                          const std::vector<SelectedInvoice> &invoices, const std::vector<Tender::TenderRow> &tenders,
                          const QDate &today, const PaymentObserver &observer = {});

// A recorded payment as the payments list shows it.
struct PaymentRef {
    double payDate = 0;          // ledger day number
    double transaction = 0;
    QString invoice;
    double amount = 0;           // units of the payment's currency
    QString currency;
    QString customer;
};

enum class PaymentState {
    Missing,       // no record at (date, transaction)
    Locked,        // its Status is not 0: it cannot be changed
    Unposted,      // may be edited or deleted
    Posted,        // posted in the accounting product: may only be reversed
    Reversed,      // posted, and a debit entry reverses it already
};
PaymentState paymentState(engine::Database &db, const QString &core, const PaymentRef &ref);

// A change of a recorded payment refused before anything is written: the
// record no longer is what the user chose from the list (another user
// changed, posted or reversed it meanwhile), or it has been reversed already.
class PaymentRefused : public std::runtime_error
{
public:
    enum Reason { Changed, AlreadyReversed };
    explicit PaymentRefused(Reason reason);
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};
// The message the user is shown for a refusal.
QString refusalText(PaymentRefused::Reason reason);

// Edit, deletion and reversal work on the record as stored, read and locked
// inside their transaction: when it no longer holds the invoice, currency and
// amount of `ref`, or is no longer unposted (edit, deletion) or posted
// (reversal), they raise PaymentRefused and write nothing.

// Re-posts an unposted payment from the tenders: the first rewrites the
// record, each further one becomes a new record for the same invoice. Nothing
// is written when the record is gone. Returns the records written.
std::vector<qint64> editPayment(engine::Database &db, const PaymentSettings &settings, const PaymentRef &ref,
                                const std::vector<Tender::TenderRow> &tenders, const QDate &today,
                                const PaymentObserver &observer = {});

// Removes an unposted payment (and its cash-book records) and gives its
// amount back to the invoice.
void deletePayment(engine::Database &db, const PaymentSettings &settings, const PaymentRef &ref,
                   const PaymentObserver &observer = {});

// Writes the debit entry that reverses a posted payment, removes its
// cash-book records and gives its amount, converted into the invoice's
// currency, back to the invoice. Returns the debit entry's Transaction.
// A payment that a debit entry reverses already is refused
// (PaymentRefused::AlreadyReversed): a debit entry of the same customer and
// invoice, dated the payment's date, in its currency, with the reversal's
// reference and the payment's journal lines turned; payments alike in all of
// these count together (as many reversals as there are of them).
qint64 reversePayment(engine::Database &db, const PaymentSettings &settings, const PaymentRef &ref,
                      const QString &reason, const PaymentObserver &observer = {});

}
