#include "sales/TempPay.h"
#include "sales/TenderRules.h"
#include "tests/support/TestMain.h"

#include "engine/Database.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include <QTemporaryDir>
#include <QTest>

using engine::Currency;

namespace {

Currency money(const char *text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

}

class TestTenderRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formattedAmounts_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("thousands") << "$" << 15 << "1234.5" << "$     1,234.50";
        QTest::newRow("no prefix") << "" << 8 << "40" << "  40.00";
        QTest::newRow("longer than the width") << "$" << 6 << "1234567.891" << "$1,234,567.89";
        QTest::newRow("negative") << "$" << 12 << "-5" << "$     -5.00";
        QTest::newRow("half a cent to even") << "" << 6 << "0.125" << " 0.12";
        QTest::newRow("half a cent up to even") << "" << 6 << "0.375" << " 0.38";
    }
    void formattedAmounts()
    {
        QFETCH(QString, prefix);
        QFETCH(int, width);
        QFETCH(QString, value);
        QFETCH(QString, text);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(Tender::formatAmount(prefix, width, *Currency::parse(value), english), text);
    }

    void parsedAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("value");
        QTest::newRow("symbol, blank, separators") << "$ 1,234.50" << "en_US" << "1234.5";
        QTest::newRow("empty is nothing") << "" << "en_US" << "0";
        QTest::newRow("symbol twice, blanks inside") << "$ 1 2$" << "en_US" << "12";
        QTest::newRow("negative") << "-60" << "en_US" << "-60";
        QTest::newRow("decimal comma") << "$ 1.234,56" << "de_DE" << "1234.56";
        QTest::newRow("exact beyond a double") << "0.1" << "en_US" << "0.1";
    }
    void parsedAmounts()
    {
        QFETCH(QString, text);
        QFETCH(QString, locale);
        QFETCH(QString, value);
        QCOMPARE(Tender::parseAmount(text, QStringLiteral("$"), QLocale(locale)), *Currency::parse(value));
    }

    void textsThatAreNoAmount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "abc";
        QTest::newRow("only the symbol") << "$";
        QTest::newRow("two points") << "1.2.3";
    }
    void textsThatAreNoAmount()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(Tender::AmountError,
                                 Tender::parseAmount(text, QStringLiteral("$"), QLocale(QStringLiteral("en_US"))));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero") << "0" << 0 << false << true << "Please enter a payment amount!";
        QTest::newRow("zero comes first") << "0" << 2 << true << false << "Please enter a payment amount!";
        QTest::newRow("no link, no account needed") << "5" << 2 << false << false << "";
        QTest::newRow("cheque to a cash account") << "5" << 1 << true << false << "Please select a Cash Account.";
        QTest::newRow("voucher to a cash account") << "5" << 4 << true << false << "Please select a Cash Account.";
        QTest::newRow("debit card to a bank") << "5" << 3 << true << false << "Please select a Bank Account.";
        QTest::newRow("transfer to a bank") << "5" << 5 << true << false << "Please select a Bank Account.";
        QTest::newRow("account chosen") << "5" << 5 << true << true << "";
    }
    void refusals()
    {
        QFETCH(QString, amount);
        QFETCH(int, type);
        QFETCH(bool, linked);
        QFETCH(bool, chosen);
        QFETCH(QString, message);
        QCOMPARE(Tender::refusalText(Tender::checkTender(*Currency::parse(amount), type, linked, chosen)), message);
    }

    // A sequence of tenders against one balance: each step's row and the
    // book afterwards.
    void tenderingABalance_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QStringList>("tenders");
        QTest::addColumn<QStringList>("amounts");       // Amount of each row
        QTest::addColumn<QStringList>("baseAmounts");   // Base Amount of each row
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("total");         // reference units, before capping
        QTest::addColumn<bool>("paid");
        QTest::newRow("second tender capped")
            << "100" << 1.0 << QStringList{"60", "50"} << QStringList{"60", "40"} << QStringList{"60", "40"}
            << "0" << "110" << true;
        QTest::newRow("foreign currency")
            << "100" << 1.2 << QStringList{"60"} << QStringList{"60"} << QStringList{"50"} << "50" << "50" << false;
        QTest::newRow("paid exactly in a foreign currency")
            << "100" << 1.2 << QStringList{"50", "70"} << QStringList{"50", "70"}
            << QStringList{"41.6667", "58.3333"} << "0" << "100" << true;
        QTest::newRow("negative raises the balance")
            << "100" << 1.0 << QStringList{"-20"} << QStringList{"-20"} << QStringList{"-20"} << "120" << "-20"
            << false;
        QTest::newRow("a fraction of a cent left counts as paid")
            << "10.0049" << 1.0 << QStringList{"10"} << QStringList{"10"} << QStringList{"10"} << "0.0049"
            << "10" << true;
    }
    void tenderingABalance()
    {
        QFETCH(QString, balance);
        QFETCH(double, rate);
        QFETCH(QStringList, tenders);
        QFETCH(QStringList, amounts);
        QFETCH(QStringList, baseAmounts);
        QFETCH(QString, left);
        QFETCH(QString, total);
        QFETCH(bool, paid);
        Tender::TenderBook book(*Currency::parse(balance), rate);
        for (qsizetype i = 0; i < tenders.size(); ++i) {
            Tender::TenderRow entered;
            entered.amount = *Currency::parse(tenders[i]);
            entered.currency = QStringLiteral("USD");
            const Tender::TenderRow row = book.confirm(entered);
            QCOMPARE(row.amount, *Currency::parse(amounts[i]));
            QCOMPARE(row.baseAmount, *Currency::parse(baseAmounts[i]));
            QCOMPARE(row.currency, QStringLiteral("USD"));
        }
        QCOMPARE(book.balance(), *Currency::parse(left));
        QCOMPARE(book.totalTendered(), *Currency::parse(total));
        QCOMPARE(book.paidInFull(), paid);
    }

    void balanceShownInTheTenderCurrency()
    {
        QCOMPARE(Tender::TenderBook(money("100"), 1.2).balanceInTenderCurrency(), money("120"));
        QCOMPARE(Tender::TenderBook(money("58.3333"), 1.2).balanceInTenderCurrency(), money("70"));
        QCOMPARE(Tender::TenderBook(money("10"), 0.6).balanceInTenderCurrency(), money("6"));
    }

    // The tender table on the local session: rows come back in append order
    // with their exact amounts, and preparing it again empties it.
    void tenderTableKeepsRowsInOrder()
    {
        QTemporaryDir dir;
        engine::Session session(QStringLiteral("TenderRulesSession"));
        engine::Database db(session, QStringLiteral("TenderRulesDB"));
        db.setDirectory(dir.path());
        engine::Table table(db, TempPay::TableName);
        TempPay::prepare(table);
        const Tender::TenderRow first{QDate(2024, 3, 1), Tender::CreditCard, "USD", money("60.01"), money("50.0083"),
                                      "BANK-USD", "4111111111111111", "Visa", "12/27", "A1B2"};
        const Tender::TenderRow second{QDate(2024, 3, 2), Tender::Cash, "EUR", money("-5"), money("-5"),
                                       "", "", "", "", ""};
        // Appended out of any key order.
        TempPay::append(table, first);
        TempPay::append(table, second);
        TempPay::append(table, first);
        const std::vector<Tender::TenderRow> expected{first, second, first};
        QCOMPARE(TempPay::readAll(table), expected);

        engine::Table again(db, TempPay::TableName);
        TempPay::prepare(again);
        QVERIFY(TempPay::readAll(again).empty());
    }
};

VANTORELL_TEST(TestTenderRules)
#include "tst_TenderRules.moc"
