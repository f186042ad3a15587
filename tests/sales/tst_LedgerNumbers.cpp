/*
 * Checks the arithmetic and text rules behind ledger numbers: transactions built as number times
 * 100 plus a sequence and taken apart again, document numbers proposed and advanced, account
 * numbers read from text, and the codes that decide how an entry moves a balance. The functions
 * are called with plain values and no database. Where a function can refuse its input, the
 * exception type is part of what is checked, since it tells bad input from a number that has run
 * out.
 */
#include "sales/LedgerFlags.h"
#include "sales/LedgerNumbers.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <limits>
#include <stdexcept>

class TestLedgerNumbers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void composesTransactions()
    {
        QCOMPARE(Ledger::invoiceHeaderTransaction(123), qint64(12301));
        QCOMPARE(Ledger::invoiceLineTransaction(123, 1), qint64(12301));
        QCOMPARE(Ledger::invoiceLineTransaction(123, 2), qint64(12302));
        QCOMPARE(Ledger::invoiceLineTransaction(123, 99), qint64(12399));
        QCOMPARE(Ledger::entryTransaction(501, 1), qint64(50101));
        QCOMPARE(Ledger::entryTransaction(501, 3), qint64(50103));
        // Base 0 is accepted, unlike a negative base, and leaves the bare sequence: 0 * 100 + 1 =
        // 1.
        QCOMPARE(Ledger::entryTransaction(0, 1), qint64(1));
    }

    // A sequence outside 1..99 would land in another number's records.
    void refusesSequencesOutsideTheirNumber_data()
    {
        QTest::addColumn<qint64>("base");
        QTest::addColumn<int>("sequence");
        QTest::newRow("sequence 0") << qint64(5) << 0;
        // 5 * 100 + 100 would be 600, which reads back as sequence 0 of number 6.
        QTest::newRow("sequence 100") << qint64(5) << 100;
        QTest::newRow("negative sequence") << qint64(5) << -1;
        QTest::newRow("negative base") << qint64(-1) << 1;
        // A tenth of the largest qint64 still fits, but times 100 it does not, so the base has to
        // be checked before the multiplication.
        QTest::newRow("base too large") << std::numeric_limits<qint64>::max() / 10 << 1;
    }
    void refusesSequencesOutsideTheirNumber()
    {
        QFETCH(qint64, base);
        QFETCH(int, sequence);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, Ledger::composeTransaction(base, sequence));
    }

    void takesStoredTransactionsApart_data()
    {
        QTest::addColumn<double>("transaction");
        QTest::addColumn<qint64>("group");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<bool>("main");
        QTest::newRow("main record") << 12301.0 << qint64(123) << 1 << true;
        QTest::newRow("continuation") << 12302.0 << qint64(123) << 2 << false;
        QTest::newRow("last line") << 12399.0 << qint64(123) << 99 << false;
        // 12300 cannot be composed, as sequence 0 is refused, yet a stored value like it is still
        // taken apart without an exception and does not count as a main record.
        QTest::newRow("sequence 0 is no main record") << 12300.0 << qint64(123) << 0 << false;
        // The stored value is a double, so it is brought to the nearest whole number first.
        // Cutting off the fraction would make this 12300, that is sequence 0 and no main record.
        QTest::newRow("float noise below") << 12300.9999999 << qint64(123) << 1 << true;
        QTest::newRow("float noise above") << 12301.0000001 << qint64(123) << 1 << true;
        QTest::newRow("first number") << 101.0 << qint64(1) << 1 << true;
    }
    void takesStoredTransactionsApart()
    {
        QFETCH(double, transaction);
        QFETCH(qint64, group);
        QFETCH(int, sequence);
        QFETCH(bool, main);
        QCOMPARE(Ledger::transactionGroup(transaction), group);
        QCOMPARE(Ledger::transactionSequence(transaction), sequence);
        QCOMPARE(Ledger::isMainRecord(transaction), main);
    }

    void groupsRecordsOfOneEntry()
    {
        QVERIFY(Ledger::sameGroup(50101, 50103));
        QVERIFY(!Ledger::sameGroup(50101, 50201));
        // These two are neighbours as numbers, but 50199 belongs to 501 and 50200 to 502, so
        // closeness must not decide the group.
        QVERIFY(!Ledger::sameGroup(50199, 50200));
    }

    void customerInvoiceKeyHasNoSeparator()
    {
        QCOMPARE(Ledger::customerInvoiceKey(QStringLiteral("ABC001"), QStringLiteral("I000000041")),
                 QStringLiteral("ABC001I000000041"));
        // Neither part is padded to a fixed width; the key is the two texts joined as they are.
        QCOMPARE(Ledger::customerInvoiceKey(QStringLiteral("AB"), QStringLiteral("7")), QStringLiteral("AB7"));
    }

    void proposesPrefixAndNumber()
    {
        QCOMPARE(Ledger::proposedDocumentNumber(QStringLiteral("I"), QStringLiteral("000000041")),
                 QStringLiteral("I000000041"));
        // A null prefix adds nothing, so the number stands alone.
        QCOMPARE(Ledger::proposedDocumentNumber(QString(), QStringLiteral("000000041")), QStringLiteral("000000041"));
    }

    void advancesDocumentNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("next");
        // QtTest turns a string literal streamed into a row into a QString, which is why these
        // columns are declared as QString.
        QTest::newRow("plain") << "000000041" << "000000042";
        QTest::newRow("carry") << "000000099" << "000000100";
        // The successor is written with nine digits whatever the length of the input: 41 becomes
        // 42 and then 000000042.
        QTest::newRow("short number is padded") << "41" << "000000042";
        QTest::newRow("blanks around") << " 7 " << "000000008";
        QTest::newRow("last successor") << "999999998" << "999999999";
        QTest::newRow("zero") << "000000000" << "000000001";
    }
    void advancesDocumentNumbers()
    {
        QFETCH(QString, number);
        QFETCH(QString, next);
        QCOMPARE(Ledger::nextDocumentNumber(number), next);
    }

    void refusesNumbersWithoutSuccessor_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("overflow");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("letters") << "00000004A" << false;
        QTest::newRow("sign") << "-5" << false;
        QTest::newRow("decimal") << "4.0" << false;
        // One more would need a tenth digit. The text itself is valid, so this is an
        // overflow_error, while the rows above are invalid_argument.
        QTest::newRow("nine nines") << "999999999" << true;
    }
    void refusesNumbersWithoutSuccessor()
    {
        QFETCH(QString, number);
        QFETCH(bool, overflow);
        if (overflow)
            QVERIFY_THROWS_EXCEPTION(std::overflow_error, Ledger::nextDocumentNumber(number));
        else
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Ledger::nextDocumentNumber(number));
    }

    void advancesOnlyForTheProposedNumber_data()
    {
        QTest::addColumn<QString>("documentNumber");
        QTest::addColumn<QString>("newNumber");   // empty: the row stays
        QTest::newRow("proposed number") << "I000000041" << "000000042";
        QTest::newRow("other number") << "X1" << "";
        QTest::newRow("another number of the series") << "I000000040" << "";
        QTest::newRow("case differs") << "i000000041" << "";
        QTest::newRow("trailing blank") << "I000000041 " << "";
        // The comparison is with prefix and number together, I000000041, so the bare number does
        // not count as the proposed one.
        QTest::newRow("without prefix") << "000000041" << "";
    }
    void advancesOnlyForTheProposedNumber()
    {
        QFETCH(QString, documentNumber);
        QFETCH(QString, newNumber);
        // The prefix and the current number stay fixed for all rows; the result is the new number
        // without its prefix, or no value when the counter must not move.
        const auto advanced = Ledger::advancedDocumentNumber(documentNumber, QStringLiteral("I"),
                                                             QStringLiteral("000000041"));
        QCOMPARE(advanced.has_value(), !newNumber.isEmpty());
        if (advanced)
            QCOMPARE(*advanced, newNumber);
    }

    void readsAccountNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("lenient");
        QTest::addColumn<bool>("strictOk");
        QTest::newRow("number") << "400000" << 400000.0 << true;
        QTest::newRow("blanks around") << " 1200 " << 1200.0 << true;
        QTest::newRow("empty") << "" << 0.0 << false;
        QTest::newRow("text") << "Bank" << 0.0 << false;
        // The lenient reading does not cut this to 12: text that is not a whole number gives 0,
        // just as empty text does.
        QTest::newRow("decimal") << "12.5" << 0.0 << false;
    }
    void readsAccountNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, lenient);
        QFETCH(bool, strictOk);
        QCOMPARE(Ledger::lenientAccountNumber(text), lenient);
        // Where the strict reading accepts the text, both readings must agree, so one expected
        // column serves for both.
        if (strictOk)
            QCOMPARE(double(Ledger::strictAccountNumber(text)), lenient);
        else
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Ledger::strictAccountNumber(text));
    }

    void entryTypesMoveTheBalance_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("direction");
        QTest::newRow("invoice adds") << "I" << 1;
        QTest::newRow("debit adds") << "D" << 1;
        QTest::newRow("credit subtracts") << "C" << -1;
        QTest::newRow("payment subtracts") << "P" << -1;
        // Direction 0 leaves the balance alone. Unknown, empty and lower-case types get it as
        // well, so they are passed over rather than refused.
        QTest::newRow("excluded") << "Q" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("lower case is another type") << "i" << 0;
    }
    void entryTypesMoveTheBalance()
    {
        QFETCH(QString, type);
        QFETCH(int, direction);
        QCOMPARE(Ledger::balanceDirection(type), direction);
    }

    void postedEntriesAreRecognised()
    {
        QVERIFY(Ledger::isPostedInAccounts(QStringLiteral("Y")));
        QVERIFY(!Ledger::isPostedInAccounts(QStringLiteral("N")));
        QVERIFY(!Ledger::isPostedInAccounts(QString()));
    }
};

VANTORELL_TEST(TestLedgerNumbers)
#include "tst_LedgerNumbers.moc"
