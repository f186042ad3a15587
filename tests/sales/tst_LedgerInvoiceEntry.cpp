/*
 * Checks how an invoice becomes ledger journal records of three lines each. The layout decides
 * which slot holds the receivable, the taxes and the income lines; the records then fill those
 * slots with texts, accounts, debit or credit marks and amounts. Layout tests compare a short text
 * form of all the slots, while record tests start from one example invoice and compare the lines
 * field by field. Separate tests cover the entry's header and the numbered field names.
 */
#include "sales/LedgerFlags.h"
#include "sales/LedgerInvoiceEntry.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <stdexcept>

namespace {

engine::Currency amount(const char *text) { return *engine::Currency::parse(QString::fromLatin1(text)); }

// A layout written as text: records separated by " | ", slots by blanks;
// R receivable, T1 / T2 the taxes, In income from invoice line n (1-based),
// - an empty slot.
QString describe(const std::vector<Ledger::EntryRecordLayout> &layout)
{
    QStringList records;
    int expectedSequence = 1;
    for (const auto &record : layout) {
        // Sequences must run from 1 without gaps. On a mismatch the message is returned in place
        // of the layout, so the caller's comparison fails and shows it.
        if (record.sequence != expectedSequence++)
            return QStringLiteral("sequence %1 out of order").arg(record.sequence);
        QStringList slots;
        // A member called slots compiles only where Qt's macro of that name is off, as with
        // QT_NO_KEYWORDS; Q_SLOTS works either way.
        for (const Ledger::JournalSlot &slot : record.slots) {
            // There is no default branch: a new kind of content would add no mark, and the record
            // would show fewer than three.
            switch (slot.content) {
            case Ledger::SlotContent::Empty: slots << QStringLiteral("-"); break;
            case Ledger::SlotContent::Receivable: slots << QStringLiteral("R"); break;
            case Ledger::SlotContent::FirstTax: slots << QStringLiteral("T1"); break;
            case Ledger::SlotContent::SecondTax: slots << QStringLiteral("T2"); break;
            // slot.line counts from 0, the marks from 1.
            case Ledger::SlotContent::Income: slots << QStringLiteral("I%1").arg(slot.line + 1); break;
            }
        }
        records << slots.join(QLatin1Char(' '));
    }
    return records.join(QStringLiteral(" | "));
}

// The example invoice: USD at 1.2, home GBP at 0.6 per euro, two lines of
// 100.00 (code A, 17.5%) and 50.00 (code N).
Ledger::InvoiceEntry exampleInvoice(bool dualTax)
{
    Ledger::InvoiceEntry e;
    e.invoice = QStringLiteral("I000000041");
    e.lines = {{QStringLiteral("Consulting"), amount("100")}, {QStringLiteral("Travel"), amount("50")}};
    // Given as input and not worked out from the lines: 167.50 is 150.00 plus the first tax of
    // 17.50, at 1.2 and 0.6 equal to 83.75 GBP and 139.58 EUR.
    e.totals.invoiceTotal = {16750, 8375, 13958};
    e.totals.firstTax = {1750, 875, 1458};
    e.totals.secondTax = {300, 150, 250};
    e.dualTax = dualTax;
    e.tax1Name = QStringLiteral("GST");
    e.tax2Name = QStringLiteral("PST");
    // In the order receivable, first tax, second tax, income. The values all differ, so a line
    // posted to the wrong account shows up.
    e.accounts = {1100, 2200, 2300, 400000};
    e.currency = Ledger::currencyContext(QStringLiteral("USD"), QStringLiteral("GBP"), QStringLiteral("EUR"),
                                         Ledger::Rates{1.2, 0.6});
    return e;
}

// A failed check returns from this helper only: the test is marked as failed, but the calling slot
// goes on to its next line. The amount is given as account, home, reference.
void checkLine(const Ledger::JournalLine &line, const QString &description, double account, const QString &mark,
               const Ledger::Amounts &amount)
{
    QVERIFY(line.department.isEmpty());
    QCOMPARE(line.description, description);
    QCOMPARE(line.glAccount, account);
    QCOMPARE(line.debitOrCredit, mark);
    QCOMPARE(line.amount.account, amount.account);
    QCOMPARE(line.amount.home, amount.home);
    QCOMPARE(line.amount.reference, amount.reference);
}

}

class TestLedgerInvoiceEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With a single tax the main record has room for the first income line; with two taxes the
    // second tax takes that slot and income starts in record 2. Later records take three lines
    // each, padded with empty slots. Five lines therefore need 1 + 2 records either way, with four
    // left over for the continuations in the first case and five in the second.
    void layout_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("dualTax");
        QTest::addColumn<QString>("expected");
        QTest::newRow("single, 1 line") << 1 << false << "R T1 I1";
        QTest::newRow("single, 2 lines") << 2 << false << "R T1 I1 | I2 - -";
        QTest::newRow("single, 4 lines") << 4 << false << "R T1 I1 | I2 I3 I4";
        QTest::newRow("single, 5 lines") << 5 << false << "R T1 I1 | I2 I3 I4 | I5 - -";
        QTest::newRow("single, 6 lines") << 6 << false << "R T1 I1 | I2 I3 I4 | I5 I6 -";
        QTest::newRow("dual, no lines") << 0 << true << "R T1 T2";
        QTest::newRow("dual, 1 line") << 1 << true << "R T1 T2 | I1 - -";
        QTest::newRow("dual, 3 lines") << 3 << true << "R T1 T2 | I1 I2 I3";
        QTest::newRow("dual, 4 lines") << 4 << true << "R T1 T2 | I1 I2 I3 | I4 - -";
        QTest::newRow("dual, 5 lines") << 5 << true << "R T1 T2 | I1 I2 I3 | I4 I5 -";
    }
    void layout()
    {
        QFETCH(int, lines);
        QFETCH(bool, dualTax);
        QFETCH(QString, expected);
        QCOMPARE(describe(Ledger::invoiceEntryLayout(lines, dualTax)), expected);
    }

    void layoutRefusesImpossibleInvoices()
    {
        // The single-tax main record takes the first line: without one the
        // invoice cannot be posted.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Ledger::invoiceEntryLayout(0, false));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Ledger::invoiceEntryLayout(-1, true));
        Ledger::InvoiceEntry e = exampleInvoice(false);
        e.lines.clear();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Ledger::invoiceEntryRecords(e));
    }

    void largestInvoiceFitsItsEntryNumbers()
    {
        // 99 lines (the most an invoice has): the main record takes line 1,
        // 33 continuation records the other 98, the last of them two.
        const auto records = Ledger::invoiceEntryLayout(Ledger::MaxSequence, false);
        QCOMPARE(int(records.size()), 34);
        QCOMPARE(records.back().sequence, 34);
        // Line indexes count from 0, so 98 is the 99th line. It sits in the middle slot because 98
        // = 32 * 3 + 2 leaves two lines for the last record.
        QCOMPARE(records.back().slots[1].line, 98);
        QVERIFY(records.back().slots[2].content == Ledger::SlotContent::Empty);
    }

    // The receivable is the debit, and tax and income are credits. Income amounts are converted
    // line by line: 50.00 USD is 25.00 GBP and 41.67 EUR. The two unused slots of record 2 must
    // come out as empty lines.
    void singleTaxRecords()
    {
        const auto records = Ledger::invoiceEntryRecords(exampleInvoice(false));
        QCOMPARE(int(records.size()), 2);
        QVERIFY(records[0].isMain());
        checkLine(records[0].lines[0], "INV: I000000041", 1100, "D", {16750, 8375, 13958});
        checkLine(records[0].lines[1], "GST ON INV: I000000041", 2200, "C", {1750, 875, 1458});
        checkLine(records[0].lines[2], "Consulting", 400000, "C", {10000, 5000, 8333});
        QCOMPARE(records[1].sequence, 2);
        QVERIFY(!records[1].isMain());
        checkLine(records[1].lines[0], "Travel", 400000, "C", {5000, 2500, 4167});
        QVERIFY(records[1].lines[1].isEmpty());
        QVERIFY(records[1].lines[2].isEmpty());
    }

    // The same two lines now move together into record 2, and the second tax has its own name and
    // account in the main record.
    void dualTaxRecords()
    {
        const auto records = Ledger::invoiceEntryRecords(exampleInvoice(true));
        QCOMPARE(int(records.size()), 2);
        checkLine(records[0].lines[0], "INV: I000000041", 1100, "D", {16750, 8375, 13958});
        checkLine(records[0].lines[1], "GST ON INV: I000000041", 2200, "C", {1750, 875, 1458});
        checkLine(records[0].lines[2], "PST ON INV: I000000041", 2300, "C", {300, 150, 250});
        checkLine(records[1].lines[0], "Consulting", 400000, "C", {10000, 5000, 8333});
        checkLine(records[1].lines[1], "Travel", 400000, "C", {5000, 2500, 4167});
        QVERIFY(records[1].lines[2].isEmpty());
    }

    // With two taxes the main record is full without any income line, so an invoice without lines
    // is accepted here, while the single-tax layout refuses it.
    void dualTaxWithoutLinesIsTheMainRecordAlone()
    {
        Ledger::InvoiceEntry e = exampleInvoice(true);
        e.lines.clear();
        const auto records = Ledger::invoiceEntryRecords(e);
        QCOMPARE(int(records.size()), 1);
        QCOMPARE(records[0].lines[2].description, QStringLiteral("PST ON INV: I000000041"));
    }

    // A line with a zero amount keeps its slot, text, account and credit mark, so isEmpty must not
    // judge by the amount: zeros alone do not make a line empty.
    void textLineGivesAnIncomeLineOfNothing()
    {
        Ledger::InvoiceEntry e = exampleInvoice(false);
        e.lines = {{QStringLiteral("Thank you"), amount("0")}};
        const auto records = Ledger::invoiceEntryRecords(e);
        QCOMPARE(int(records.size()), 1);
        checkLine(records[0].lines[2], "Thank you", 400000, "C", {0, 0, 0});
        QVERIFY(!records[0].lines[2].isEmpty());
    }

    void incomeLinesConvertTheEnteredValue()
    {
        // Journal lines use step 3 on the entered value, not the rounded one.
        const auto c = Ledger::currencyContext(QStringLiteral("USD"), QStringLiteral("GBP"), QStringLiteral("EUR"),
                                               Ledger::Rates{1.0, 3.0});
        // At 1.0 and 3.0 the value 0.125 is stored as 12 in the account field, yet home is 0.375
        // rounded to 38, not 12 * 3 = 36.
        const Ledger::JournalLine line = Ledger::incomeLine({QStringLiteral("x"), amount("0.125")}, 400000, c);
        QCOMPARE(line.amount.account, 12.0);
        QCOMPARE(line.amount.home, 38.0);
    }

    // The tax name is put in front of a fixed text exactly as given. XVAT must survive whole, and
    // an empty name leaves the leading blank in place.
    void taxLineNamesTheTax_data()
    {
        QTest::addColumn<QString>("taxName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("VAT") << "VAT" << "VAT ON INV: 7";
        QTest::newRow("GST") << "GST" << "GST ON INV: 7";
        QTest::newRow("name holding VAT") << "XVAT" << "XVAT ON INV: 7";
        QTest::newRow("empty name") << "" << " ON INV: 7";
    }
    void taxLineNamesTheTax()
    {
        QFETCH(QString, taxName);
        QFETCH(QString, expected);
        QCOMPARE(Ledger::taxLine(taxName, QStringLiteral("7"), {}, 0).description, expected);
    }

    // The due date is the day number plus the due days, 154863 + 30 = 154893. The invoice number
    // also serves as the reference, and customerInvoice joins customer code and invoice number
    // with nothing between them.
    void invoiceEntryHeader()
    {
        const Ledger::EntryHeader h = Ledger::invoiceEntryHeader(154863, QStringLiteral("ABC001"),
                                                                 QStringLiteral("I000000041"), 30,
                                                                 QStringLiteral("USD"), Ledger::Rates{1.2, 0.6});
        QCOMPARE(h.date, 154863.0);
        QCOMPARE(h.dueDate, 154893.0);
        QCOMPARE(h.customerInvoice(), QStringLiteral("ABC001I000000041"));
        QCOMPARE(h.invoice, QStringLiteral("I000000041"));
        QCOMPARE(h.reference, QStringLiteral("I000000041"));
        QCOMPARE(h.transactionType, QStringLiteral("I"));
        QCOMPARE(h.voidPosted, QStringLiteral("S"));
        QCOMPARE(h.postedOrFreq, QStringLiteral("N"));
        QCOMPARE(h.currency, QStringLiteral("USD"));
        QCOMPARE(h.rates.thisRate, 1.2);
        QCOMPARE(h.rates.baseRate, 0.6);
    }

    // Each name is a fixed stem plus the slot number, and the stems differ in style: some hold
    // blanks, as in GL Account2, others none, as in BaseAmount2. Slots count from 1 to 3, matching
    // the three lines of a record, and 0 and 4 throw std::out_of_range.
    void journalFieldNames()
    {
        const Ledger::JournalFieldNames f = Ledger::journalFieldNames(2);
        QCOMPARE(f.department, QStringLiteral("Department2"));
        QCOMPARE(f.description, QStringLiteral("Description2"));
        QCOMPARE(f.glAccount, QStringLiteral("GL Account2"));
        QCOMPARE(f.debitOrCredit, QStringLiteral("Debit or Credit2"));
        QCOMPARE(f.amount, QStringLiteral("Amount2"));
        QCOMPARE(f.baseAmount, QStringLiteral("BaseAmount2"));
        QCOMPARE(f.eurAmount, QStringLiteral("EurAmount2"));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, Ledger::journalFieldNames(0));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, Ledger::journalFieldNames(4));
    }
};

VANTORELL_TEST(TestLedgerInvoiceEntry)
#include "tst_LedgerInvoiceEntry.moc"
