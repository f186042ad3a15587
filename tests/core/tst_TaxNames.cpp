/*
 * Checks how captions get the stored tax names in place of the words VAT and ST2, and how plain
 * text replacement handles repeats, case, and empty or overlapping patterns. Both tests are
 * table-driven: the function ending in _data lays out rows of input and expected text, and its
 * partner fetches one row and compares one result. The tax names reach the code under test through
 * the global variables of TolvaVars, not as arguments, so these are cleared around each row.
 */
#include "core/TaxNames.h"
#include "core/TolvaVars.h"
#include "tests/support/TestMain.h"

#include <QTest>

// Test columns are stored by meta-type, so an enum used in addColumn and QFETCH has to be declared
// first, outside any class.
Q_DECLARE_METATYPE(TaxNames::Scope)
Q_DECLARE_METATYPE(Qt::CaseSensitivity)

class TestTaxNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs init before and cleanup after every data row, even a failed one, so tax names
    // set by one row cannot reach the next.
    void init() { TolvaVars::ClearVars(); }
    void cleanup() { TolvaVars::ClearVars(); }

    void substitution_data()
    {
        using TaxNames::Scope;
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tax1");
        QTest::addColumn<QString>("tax2");
        QTest::addColumn<int>("which");   // 1: tax 1 only, 2: tax 2 only, 3: both
        QTest::addColumn<Scope>("scope");
        QTest::addColumn<Qt::CaseSensitivity>("cs");
        QTest::addColumn<QString>("expected");
        const auto exact = Qt::CaseSensitive;
        const auto anyCase = Qt::CaseInsensitive;
        // This row and the next differ in scope alone: First leaves the second VAT as it is, All
        // changes both.
        QTest::newRow("first VAT") << "VAT Amount: VAT" << "GST" << "PST" << 1 << Scope::First << exact
                                   << "GST Amount: VAT";
        QTest::newRow("every VAT") << "VAT Amount: VAT" << "GST" << "PST" << 1 << Scope::All << exact
                                   << "GST Amount: GST";
        QTest::newRow("exact case misses vat") << "Edit the vat table" << "GST" << "PST" << 1 << Scope::All
                                               << exact << "Edit the vat table";
        QTest::newRow("any case finds vat") << "Edit the vat table" << "GST" << "PST" << 1 << Scope::All
                                            << anyCase << "Edit the GST table";
        // The match is found as "Vat" but the name goes in as stored, "TVA"; it does not take on
        // the case of the text it replaces.
        QTest::newRow("first in any case") << "Vat on vat" << "TVA" << "PST" << 1 << Scope::First << anyCase
                                           << "TVA on vat";
        QTest::newRow("tax 1 only leaves ST2") << "VAT and ST2" << "GST" << "PST" << 1 << Scope::All << exact
                                               << "GST and ST2";
        QTest::newRow("tax 2 only leaves VAT") << "VAT and ST2" << "GST" << "PST" << 2 << Scope::All << exact
                                               << "VAT and PST";
        // First counts for each word on its own, so one VAT and one ST2 change and the second pair
        // stays.
        QTest::newRow("both, first of each") << "VAT ST2 VAT ST2" << "GST" << "PST" << 3 << Scope::First << exact
                                             << "GST PST VAT ST2";
        // Tax 1 is itself called ST2 here. Replacing VAT and then ST2 in the result would give
        // "QST and QST", so both words must be looked for in the original caption.
        QTest::newRow("a name that is the other word is not replaced again")
            << "VAT and ST2" << "ST2" << "QST" << 3 << Scope::All << exact << "ST2 and QST";
        // The search has to go on behind the inserted name. Looking inside "VATX" again would find
        // VAT once more and lengthen it.
        QTest::newRow("a name holding its own word") << "VAT/VAT" << "VATX" << "PST" << 1 << Scope::All << exact
                                                     << "VATX/VATX";
        // An empty name counts as not stored and keeps the word, unlike replaceText below, where
        // an empty replacement deletes the match.
        QTest::newRow("no name stored leaves the word") << "VAT Amount" << "" << "" << 3 << Scope::All << exact
                                                        << "VAT Amount";
        // Word boundaries play no part: PRI, VAT, E becomes PRI, GST, E.
        QTest::newRow("inside a longer word") << "PRIVATE" << "GST" << "PST" << 1 << Scope::All << exact
                                              << "PRIGSTE";
        QTest::newRow("nothing to replace") << "Total" << "GST" << "PST" << 3 << Scope::All << anyCase << "Total";
    }
    void substitution()
    {
        QFETCH(QString, caption);
        QFETCH(QString, tax1);
        QFETCH(QString, tax2);
        QFETCH(int, which);
        QFETCH(TaxNames::Scope, scope);
        QFETCH(Qt::CaseSensitivity, cs);
        QFETCH(QString, expected);
        // The names must be in place before the call, since the functions take only the caption,
        // scope and case.
        TolvaVars::Tax1Name = tax1;
        TolvaVars::Tax2Name = tax2;
        const QString result = which == 1   ? TaxNames::withTax1Name(caption, scope, cs)
                               : which == 2 ? TaxNames::withTax2Name(caption, scope, cs)
                                            : TaxNames::withTaxNames(caption, scope, cs);
        QCOMPARE(result, expected);
    }

    void replaceText_data()
    {
        using TaxNames::Scope;
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<Scope>("scope");
        QTest::addColumn<Qt::CaseSensitivity>("cs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("column heading") << "No. of EUR Per" << "EUR" << "USD" << Scope::First << Qt::CaseInsensitive
                                        << "No. of USD Per";
        QTest::newRow("first only") << "eur eur" << "EUR" << "GBP" << Scope::First << Qt::CaseInsensitive
                                    << "GBP eur";
        QTest::newRow("to empty") << "a-b-c" << "-" << "" << Scope::All << Qt::CaseSensitive << "abc";
        // An empty pattern matches nowhere, so no "x" is put between the letters.
        QTest::newRow("empty pattern") << "abc" << "" << "x" << Scope::All << Qt::CaseSensitive << "abc";
        // Matches do not overlap: "aa" at position 0 becomes "b", the search goes on at position
        // 2, and the single "a" left there stays.
        QTest::newRow("overlapping") << "aaa" << "aa" << "b" << Scope::All << Qt::CaseSensitive << "ba";
    }
    void replaceText()
    {
        QFETCH(QString, text);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(TaxNames::Scope, scope);
        QFETCH(Qt::CaseSensitivity, cs);
        QFETCH(QString, expected);
        QCOMPARE(TaxNames::replaceText(text, from, to, scope, cs), expected);
    }
};

VANTORELL_TEST(TestTaxNames)
#include "tst_TaxNames.moc"
