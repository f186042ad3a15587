/*
 * Packs a base number and a sequence into one transaction number and takes it apart again,
 * advances document numbers, and reads account numbers from text. Stored transactions are doubles,
 * so each reading function goes through wholeTransaction first.
 */
#include "sales/LedgerNumbers.h"
#include "sales/LedgerMoney.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Ledger {

qint64 composeTransaction(qint64 base, int sequence)
{
    if (sequence < 1 || sequence > MaxSequence)
        throw std::out_of_range("A transaction sequence must lie between 1 and 99");
    // The limit is divided by 100 beforehand, so the check itself cannot overflow and the product
    // below stays within qint64.
    if (base < 0 || base > (std::numeric_limits<qint64>::max() - MaxSequence) / 100)
        throw std::out_of_range("The transaction base number is out of range");
    return base * 100 + sequence;
}

namespace {
qint64 wholeTransaction(double transaction)
{
    const double whole = round(transaction);
    // Checked before the cast, because converting a double outside the qint64 range is undefined.
    // NaN and infinities already raise std::domain_error in round.
    if (std::fabs(whole) >= 9.2e18)
        throw std::out_of_range("The transaction number is out of range");
    return static_cast<qint64>(whole);
}
}

qint64 transactionGroup(double transaction)
{
    // Transaction 4203 gives group 42 here and sequence 3 in transactionSequence.
    return wholeTransaction(transaction) / 100;
}

int transactionSequence(double transaction)
{
    return static_cast<int>(wholeTransaction(transaction) % 100);
}

bool isMainRecord(double transaction)
{
    return transactionSequence(transaction) == 1;
}

bool sameGroup(double a, double b)
{
    return transactionGroup(a) == transactionGroup(b);
}

namespace {
std::invalid_argument notAnInteger(const QString &text)
{
    return std::invalid_argument(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
}

// Digits only, blanks around them allowed.
qint64 digitsValue(const QString &text)
{
    const QString t = text.trimmed();
    // Eighteen digits always fit a qint64, so the conversion below cannot overflow. Leading zeros
    // count towards the limit.
    if (t.isEmpty() || t.size() > 18)
        throw notAnInteger(text);
    // Signs and inner blanks are refused here, unlike in the account number readers, where
    // toLongLong accepts a sign.
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw notAnInteger(text);
    }
    return t.toLongLong();
}
}

QString nextDocumentNumber(const QString &number)
{
    const qint64 next = digitsValue(number) + 1;
    // "000000041" becomes "000000042". rightJustified does not cut longer text, so a ten-digit
    // successor reaches the size check intact.
    const QString text = QString::number(next).rightJustified(DocumentNumberDigits, QLatin1Char('0'));
    if (text.size() > DocumentNumberDigits)
        throw std::overflow_error(
            QStringLiteral("The document number %1 has no successor within %2 digits")
                .arg(number.trimmed())
                .arg(DocumentNumberDigits)
                .toStdString());
    return text;
}

std::optional<QString> advancedDocumentNumber(const QString &documentNumber, const QString &prefix,
                                              const QString &number)
{
    // The comparison is exact, including case and blanks. The number is parsed only after a match,
    // so a malformed one raises nothing for other documents.
    if (documentNumber != proposedDocumentNumber(prefix, number))
        return std::nullopt;
    return nextDocumentNumber(number);
}

double lenientAccountNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? static_cast<double>(n) : 0.0;
}

qint64 strictAccountNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw notAnInteger(text);
    return n;
}

}
