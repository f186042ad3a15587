#pragma once
#include "engine/Currency.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <stdexcept>

// How a customer pays: the tender types, the money texts of the tender and
// payment windows, and the running balance of one tendering, without a form.
// Typed amounts are exact (engine::Currency); what they are worth in the
// reference currency (a tender's Base Amount, the balance still to tender and
// the total tendered) is kept unrounded, as the amount divided by the rate,
// so that it converts back to the amount typed. The rate of a tender
// currency is the `Conversion Rate` of its currency row (units per reference
// unit).
namespace Tender {

// PType of a tender, and the page of the tendering dialog that takes it.
enum Type { Cash = 0, Cheque = 1, CreditCard = 2, DebitCard = 3, Voucher = 4, EFT = 5, TypeCount = 6 };

// Cash, cheque and voucher go to a cash account ("C"), cards and transfers
// to a bank account ("B").
bool takesCashAccount(int type);
QString accountGroup(int type);

// A text that is not an amount, with the conversion error's message.
class AmountError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Prefix + value with thousand separators and two decimals, right-aligned in
// width - length(prefix) - 1 characters (a longer number is not cut).
QString formatAmount(const QString &prefix, int width, long double value, const QLocale &locale = QLocale());
QString formatAmount(const QString &prefix, int width, engine::Currency value, const QLocale &locale = QLocale());

// An amount box's text as an exact amount: empty gives 0; every money symbol,
// every blank and every thousand separator of `locale` is removed and the
// rest read as a decimal number with the locale's decimal separator. Raises
// AmountError for anything else.
engine::Currency parseAmount(const QString &text, const QString &moneySymbol, const QLocale &locale = QLocale());

// The width for formatted amounts with this money symbol: 16 - its length.
inline int amountWidth(const QString &moneySymbol) { return 16 - int(moneySymbol.size()); }

// One confirmed tender: a row of the tender table.
struct TenderRow {
    QDate date;                    // PDate
    int type = Cash;               // PType
    QString currency;              // Currency
    engine::Currency amount;       // Amount: tender currency, to hundredths
    double baseAmount = 0;         // Base Amount: reference currency, after capping, unrounded
    QString account;               // Account
    QString cardNumber;            // Card Number (also the cheque card)
    QString cardType;              // Card Type
    QString cardExpiry;            // Card Expiry
    QString authorisation;         // Authorisation

    friend bool operator==(const TenderRow &, const TenderRow &) = default;
};

// Why a tender is refused before anything is written.
enum class Refusal { None, NoAmount, NoCashAccount, NoBankAccount };
// The message of a refusal ("Please enter a payment amount!", ...).
QString refusalText(Refusal refusal);
// A zero amount is refused; with an accounts link a tender needs an account.
Refusal checkTender(engine::Currency amount, int type, bool accountsLink, bool accountChosen);

// What remains to be tendered and what was tendered, in reference units.
class TenderBook
{
public:
    TenderBook() = default;
    TenderBook(double balance, double rate) : m_balance(balance), m_rate(rate) {}

    double balance() const { return m_balance; }
    void setBalance(double balance) { m_balance = balance; }
    double rate() const { return m_rate; }
    void setRate(double rate) { m_rate = rate; }
    // Sum of the confirmed tenders before capping.
    double totalTendered() const { return m_total; }

    // The balance in the tender currency to hundredths: Round(balance x 100 x rate) / 100.
    engine::Currency balanceInTenderCurrency() const;
    // Rate x balance, unrounded: what the balance box shows after a tender.
    long double balanceTimesRate() const;
    // Nothing left to tender: Round(balance x 100) is 0.
    bool paidInFull() const;

    // Confirms `entered` (its `amount` as typed, in the tender currency):
    // b = amount / rate in reference units (unrounded) is added to
    // the total, capped at the balance and taken off it. Returns the row to
    // write: Base Amount b, Amount Round(rate x b x 100) / 100. A negative
    // amount raises the balance. The refusals are checked before.
    TenderRow confirm(TenderRow entered);

private:
    double m_balance = 0;
    double m_rate = 1.0;
    double m_total = 0;
};

}
