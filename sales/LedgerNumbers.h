#pragma once
#include <QString>
#include <QtGlobal>
#include <optional>

// Transaction numbers, the `Customer/Invoice` key, document numbers and
// account numbers of the ledger.
//
// An invoice draws a base number b from the sales counter: its header gets
// `Transaction` b x 100 + 1 and its lines b x 100 + line (1 to 99). A ledger
// entry draws m from the receivables counter: its main record gets
// m x 100 + 1 and its continuation records m x 100 + 2, + 3 and so on.
// `Transaction` div 100 groups the records of one entry or invoice, and
// `Transaction` mod 100 = 1 marks a main record.
namespace Ledger {

// The highest line or record number within one base number.
inline constexpr int MaxSequence = 99;

// b x 100 + sequence; raises std::out_of_range when the sequence is not 1 to
// 99 (it would reach into the next number's records) or the base is negative.
qint64 composeTransaction(qint64 base, int sequence);
// An invoice header: b x 100 + 1.
inline qint64 invoiceHeaderTransaction(qint64 b) { return composeTransaction(b, 1); }
// An invoice line: b x 100 + line.
inline qint64 invoiceLineTransaction(qint64 b, int line) { return composeTransaction(b, line); }
// Record k of a ledger entry (1 = the main record, 2.. continuation records).
inline qint64 entryTransaction(qint64 m, int k) { return composeTransaction(m, k); }

// The stored (floating-point) `Transaction` taken apart: the number rounded
// to a whole number, then div 100 and mod 100.
qint64 transactionGroup(double transaction);
int transactionSequence(double transaction);
bool isMainRecord(double transaction);
// Both records belong to one entry (or one invoice).
bool sameGroup(double a, double b);

// The key by which payments find an invoice's entries: the customer code
// immediately followed by the invoice number.
inline QString customerInvoiceKey(const QString &customer, const QString &invoice) { return customer + invoice; }

// Document numbers (`DocNums`): `Prefix` (one character) and `Number` (nine
// digits, padded on the left with "0").
inline constexpr int DocumentNumberDigits = 9;

// The next document number proposed: Prefix immediately followed by Number.
inline QString proposedDocumentNumber(const QString &prefix, const QString &number) { return prefix + number; }

// The successor of a Number: its integer value + 1, padded on the left with
// "0" to nine digits. Raises std::invalid_argument when the text (blanks
// around it aside) is not a whole number of digits, and std::overflow_error
// for 999999999, whose successor would not fit.
QString nextDocumentNumber(const QString &number);

// What saving a document numbered `documentNumber` does to the `DocNums`
// row: the new Number when the document took the proposed number exactly,
// nullopt (the row stays) for any other number.
std::optional<QString> advancedDocumentNumber(const QString &documentNumber, const QString &prefix,
                                              const QString &number);

// An account number from a text setting, read leniently: an empty or
// non-numeric text gives 0 (invoice journal lines).
double lenientAccountNumber(const QString &text);
// An account number read as a whole number: raises std::invalid_argument
// when the text is not one (payments' clearing rule).
qint64 strictAccountNumber(const QString &text);

}
