/*
 * Checks the rules of tendering without any window, then the table that holds the tenders. The
 * first part is driven by rows of data: amounts are formatted and parsed, a tender is accepted or
 * refused, and a sequence of tenders runs through a TenderBook that converts and caps them. The
 * second part sends TenderRow values through TempPay into a table in a temporary folder, in the
 * order prepare, append, readAll. A user's table name depends on the global
 * TolvaVars::LogonUserID, so the test with two users sets it before asking for a name and puts it
 * back at the end.
 */
#include "sales/TempPay.h"
#include "sales/TenderRules.h"
#include "tests/support/TestMain.h"

#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using engine::Currency;

namespace {

// The parse result is dereferenced unchecked, so the text must be a valid number.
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
        // The prefix stands at the left and blanks fill the gap to the number. The whole text is
        // one character shorter than the width: for 15, the sign, five blanks and the eight
        // characters of 1,234.50 make 14.
        QTest::newRow("thousands") << "$" << 15 << "1234.5" << "$     1,234.50";
        QTest::newRow("no prefix") << "" << 8 << "40" << "  40.00";
        // A number too long for the width is written in full, without blanks and without being
        // cut.
        QTest::newRow("longer than the width") << "$" << 6 << "1234567.891" << "$1,234,567.89";
        QTest::newRow("negative") << "$" << 12 << "-5" << "$     -5.00";
        // 12.5 cents lies midway between 12 and 13 and goes to the even 12, where rounding halves
        // up would give 0.13. The next row shows the other direction: 37.5 cents goes up to 38.
        QTest::newRow("half a cent to even") << "" << 6 << "0.125" << " 0.12";
        QTest::newRow("half a cent up to even") << "" << 6 << "0.375" << " 0.38";
    }
    void formattedAmounts()
    {
        QFETCH(QString, prefix);
        QFETCH(int, width);
        QFETCH(QString, value);
        QFETCH(QString, text);
        // A fixed locale keeps the separators independent of the machine's settings.
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(Tender::formatAmount(prefix, width, *Currency::parse(value), english), text);
    }

    void parsedAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("value");
        QTest::newRow("symbol, blank, separators") << "$ 1,234.50" << "en_US" << "1234.5";
        // An empty text counts as zero, while the symbol alone is an error, as
        // textsThatAreNoAmount checks.
        QTest::newRow("empty is nothing") << "" << "en_US" << "0";
        QTest::newRow("symbol twice, blanks inside") << "$ 1 2$" << "en_US" << "12";
        QTest::newRow("negative") << "-60" << "en_US" << "-60";
        // In this locale the point groups thousands and the comma marks decimals, the reverse of
        // en_US, so the same characters mean another amount under the other locale.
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

    // An empty message means the tender is accepted. The account matters when the company is
    // linked and none is chosen; the type then decides whether a cash or a bank account is asked
    // for.
    void refusals_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero") << "0" << 0 << false << true << "Please enter a payment amount!";
        // This row breaks two rules at once, no amount and no account, and so fixes which message
        // wins: the amount is checked first.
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
        // The balance is in reference units and the rate is tender currency per reference unit, so
        // a base amount is the amount divided by the rate.
        QTest::addColumn<QString>("balance");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QStringList>("tenders");
        QTest::addColumn<QStringList>("amounts");       // Amount of each row
        QTest::addColumn<QStringList>("baseAmounts");   // Base Amount of each row
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("total");         // reference units, before capping
        QTest::addColumn<bool>("paid");
        // After 60 of 100 just 40 is open, so the 50 is booked as 40. The total still counts what
        // was handed over, 60 + 50 = 110.
        QTest::newRow("second tender capped")
            << "100" << 1.0 << QStringList{"60", "50"} << QStringList{"60", "40"} << QStringList{"60", "40"}
            << "0" << "110" << true;
        // 60 / 1.2 = 50 reference units, which leaves 50 of the 100 open.
        QTest::newRow("foreign currency")
            << "100" << 1.2 << QStringList{"60"} << QStringList{"60"} << QStringList{"50"} << "50" << "50" << false;
        QTest::newRow("paid exactly in a foreign currency")
            << "100" << 1.2 << QStringList{"50", "70"} << QStringList{"50", "70"}
            << QStringList{"41.666666666666667", "58.333333333333333"} << "0" << "100" << true;
        // Unrounded, 100.00 pounds at 0.6 is worth 166.666... euros, which
        // is 100.00 pounds again (not 166.6667, which is 100.00002).
        QTest::newRow("worth kept unrounded")
            << "500" << 0.6 << QStringList{"100"} << QStringList{"100"} << QStringList{"166.66666666666667"}
            << "333.33333333333333" << "166.66666666666667" << false;
        QTest::newRow("negative raises the balance")
            << "100" << 1.0 << QStringList{"-20"} << QStringList{"-20"} << QStringList{"-20"} << "120" << "-20"
            << false;
        // The balance keeps its 0.0049 and is not set to zero; paidInFull alone overlooks the
        // remainder.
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
        // One book serves all the tenders of a row, so the cap on a later tender depends on those
        // confirmed before it.
        Tender::TenderBook book(balance.toDouble(), rate);
        for (qsizetype i = 0; i < tenders.size(); ++i) {
            Tender::TenderRow entered;
            entered.amount = *Currency::parse(tenders[i]);
            entered.currency = QStringLiteral("USD");
            // The row returned is what was booked, which can be less than what was entered.
            const Tender::TenderRow row = book.confirm(entered);
            QCOMPARE(row.amount, *Currency::parse(amounts[i]));
            QCOMPARE(row.baseAmount, baseAmounts[i].toDouble());
            // Amount and base amount must still agree through the rate after capping, so a cap has
            // to change both.
            QCOMPARE(row.baseAmount * rate, row.amount.toDouble());
            QCOMPARE(row.currency, QStringLiteral("USD"));
        }
        // QCOMPARE allows doubles a tiny relative difference, which is nothing when one side is 0.
        // The rows that expect 0 therefore need a balance of exactly 0, even after adding thirds
        // such as 41.666... and 58.333...
        QCOMPARE(book.balance(), left.toDouble());
        QCOMPARE(book.totalTendered(), total.toDouble());
        QCOMPARE(book.paidInFull(), paid);
    }

    void balanceShownInTheTenderCurrency()
    {
        QCOMPARE(Tender::TenderBook(100, 1.2).balanceInTenderCurrency(), money("120"));
        // 58.3333 * 1.2 is 69.99996, which must show as 70: the product is rounded, not cut off.
        QCOMPARE(Tender::TenderBook(58.3333, 1.2).balanceInTenderCurrency(), money("70"));
        QCOMPARE(Tender::TenderBook(10, 0.6).balanceInTenderCurrency(), money("6"));
    }

    // The tender table on the local session: rows come back in append order
    // with their exact amounts, and preparing it again empties it.
    void tenderTableKeepsRowsInOrder()
    {
        // Declared first and so destroyed last, after the table, database and session that use the
        // folder.
        QTemporaryDir dir;
        engine::Session session(QStringLiteral("TenderRulesSession"));
        engine::Database db(session, QStringLiteral("TenderRulesDB"));
        db.setDirectory(dir.path());
        engine::Table table(db, TempPay::TableName);
        TempPay::prepare(table);
        const Tender::TenderRow first{QDate(2024, 3, 1), Tender::CreditCard, "USD", money("60.01"), 50.00833333333333,
                                      "BANK-USD", "4111111111111111", "Visa", "12/27", "A1B2"};
        // A negative amount and empty texts must come back unchanged too.
        const Tender::TenderRow second{QDate(2024, 3, 2), Tender::Cash, "EUR", money("-5"), -5.0,
                                       "", "", "", "", ""};
        // Appended out of any key order.
        TempPay::append(table, first);
        TempPay::append(table, second);
        // The same row a second time, after a later date: a unique key would refuse it and sorting
        // by date would move it next to its twin.
        TempPay::append(table, first);
        const std::vector<Tender::TenderRow> expected{first, second, first};
        QCOMPARE(TempPay::readAll(table), expected);

        // A second table object on the same name, so the emptiness seen below comes from prepare
        // working on the stored rows.
        engine::Table again(db, TempPay::TableName);
        TempPay::prepare(again);
        QVERIFY(TempPay::readAll(again).empty());
    }

    // Two users running the program from one folder: each has a tender
    // table of his own, so preparing one never empties the other's, and
    // each reads back only his own tenders.
    void usersKeepTheirTendersApart()
    {
        QTemporaryDir dir;
        QCOMPARE(TempPay::tableNameFor(QString()), TempPay::TableName);
        QCOMPARE(TempPay::tableNameFor(QStringLiteral("Anne")), QStringLiteral("TempPay_Anne"));
        // A point is 2E in hexadecimal, so simple escaping would turn a.b into a_2eb, which
        // another user may really be called. The two must not end up sharing a table.
        QVERIFY(TempPay::tableNameFor(QStringLiteral("a.b")) != TempPay::tableNameFor(QStringLiteral("a_2eb")));
        const QString saved = TolvaVars::LogonUserID;
        // A failed check returns from the test at once; the guard restores the global user on that
        // path too, so later tests do not run as anne or bob.
        const auto restore = qScopeGuard([&] { TolvaVars::LogonUserID = saved; });
        // Two sessions with a database each, both on the same folder, play the two running
        // programs.
        engine::Session anneSession(QStringLiteral("AnneSession"));
        engine::Database anneDb(anneSession, QStringLiteral("AnneDB"));
        anneDb.setDirectory(dir.path());
        engine::Session bobSession(QStringLiteral("BobSession"));
        engine::Database bobDb(bobSession, QStringLiteral("BobDB"));
        bobDb.setDirectory(dir.path());
        const Tender::TenderRow anne{QDate(2024, 3, 1), Tender::Cash, "EUR", money("60"), 60.0, "", "", "", "", ""};
        const Tender::TenderRow bob{QDate(2024, 3, 1), Tender::Cheque, "EUR", money("25"), 25.0, "", "", "", "", ""};

        // ownTableName takes no argument, so the user must be set before it is called. The table
        // object keeps the name it was given when the user changes later.
        TolvaVars::LogonUserID = QStringLiteral("anne");
        engine::Table anneTable(anneDb, TempPay::ownTableName());
        TempPay::prepare(anneTable);   // and kept open, as her tendering dialog keeps it
        TempPay::append(anneTable, anne);
        TolvaVars::LogonUserID = QStringLiteral("bob");
        engine::Table bobTable(bobDb, TempPay::ownTableName());
        // Anne's table already holds her tender and is still open here; preparing Bob's must leave
        // both the row and the open table alone.
        TempPay::prepare(bobTable);
        TempPay::append(bobTable, bob);

        TolvaVars::LogonUserID = QStringLiteral("anne");
        // Opened rather than prepared, because prepare would empty it. The name is asked for
        // again, so this also shows that the same user gets the same table back.
        engine::Table mine(anneDb, TempPay::ownTableName());
        mine.open();
        QCOMPARE(TempPay::readAll(mine), std::vector<Tender::TenderRow>{anne});
        QCOMPARE(TempPay::readAll(bobTable), std::vector<Tender::TenderRow>{bob});
    }

    // A tender table an older version made, with an exact Base Amount, is
    // made again with the unrounded one when it is prepared.
    void olderTenderTableMadeAgain()
    {
        QTemporaryDir dir;
        engine::Session session(QStringLiteral("OlderTenderSession"));
        engine::Database db(session, QStringLiteral("OlderTenderDB"));
        db.setDirectory(dir.path());
        {
            // The old table object goes out of scope before prepare runs on the table it made.
            engine::Table old(db, TempPay::TableName);
            // Starts from today's definition and changes one field, so the type of Base Amount is
            // the sole difference prepare has to notice.
            old.definition() = TempPay::definition();
            for (engine::FieldDef &f : old.fieldDefs())
                if (f.name == QLatin1String("Base Amount"))
                    f.type = engine::FieldType::Currency;
            old.createTable();
        }
        engine::Table table(db, TempPay::TableName);
        TempPay::prepare(table);
        // Emptying the old table would not be enough to pass this: the field's type has to have
        // changed.
        QCOMPARE(table.fieldByName(QStringLiteral("Base Amount")).dataType(), engine::FieldType::Float);
        // 100 / 0.6 is 166.666... without end, so a base amount rounded to 166.6667 on the way
        // through the table would not match the row read back.
        const Tender::TenderRow row{QDate(2024, 3, 1), Tender::Cash, "GBP", money("100"), 100 / 0.6, "", "", "", "", ""};
        TempPay::append(table, row);
        QCOMPARE(TempPay::readAll(table), std::vector<Tender::TenderRow>{row});
    }
};

VANTORELL_TEST(TestTenderRules)
#include "tst_TenderRules.moc"
