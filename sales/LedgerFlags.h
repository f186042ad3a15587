#pragma once
#include <QLatin1StringView>
#include <QString>

// The marks the ledger records carry, as every writer of this system sets
// them and the accounting product of a linked company reads them.
namespace Ledger {

// RT `Transaction Type`.
inline constexpr QLatin1StringView TypeInvoice{"I"};
inline constexpr QLatin1StringView TypePayment{"P"};
inline constexpr QLatin1StringView TypeDebit{"D"};      // also the reversal of a posted payment
inline constexpr QLatin1StringView TypeCredit{"C"};
inline constexpr QLatin1StringView TypeExcluded{"Q"};   // left out of a customer's open items

// How an entry of a type moves an invoice's balance: I and D add, C and P
// subtract, anything else (Q included) leaves it.
inline int balanceDirection(const QString &transactionType)
{
    if (transactionType == TypeInvoice || transactionType == TypeDebit)
        return 1;
    if (transactionType == TypeCredit || transactionType == TypePayment)
        return -1;
    return 0;
}

// Journal line `Debit or Credit` marks; an empty mark on an empty line.
inline constexpr QLatin1StringView Debit{"D"};
inline constexpr QLatin1StringView Credit{"C"};

// RT `Void Posted`: "S" marks an entry written by this system (the invoice
// window lists only those); payments write "N".
inline constexpr QLatin1StringView WrittenBySystem{"S"};
inline constexpr QLatin1StringView NotVoid{"N"};

// RT `Posted or Freq`: "N" when written, "Y" once the accounting product has
// posted the entry (after which the invoice can no longer be edited or deleted).
inline constexpr QLatin1StringView NotPosted{"N"};
inline constexpr QLatin1StringView PostedInAccounts{"Y"};
inline bool isPostedInAccounts(const QString &postedOrFreq) { return postedOrFreq == PostedInAccounts; }

// A new ST invoice header: `Posted` "Y", `Void Posted` "N", `T2Posted` false,
// `Status` 0. RT records are written with `Status` 0 as well.
inline constexpr QLatin1StringView InvoiceHeaderPosted{"Y"};
inline constexpr QLatin1StringView InvoiceHeaderVoidPosted{"N"};
inline constexpr bool InvoiceHeaderT2Posted = false;
inline constexpr double NewRecordStatus = 0;

// The income account of income journal lines and of invoice lines that have
// a quantity; receivable and tax journal lines of an invoice carry 0.
inline constexpr int DefaultIncomeAccount = 400000;

}
