/*
 * Checks tokenize() from both sides: the tokens it makes of good text and the place it reports for
 * bad text. describe() flattens a token list into one line, so a good case is a source and its
 * expected line, compared in one step. A bad case pairs a source with the position that the raised
 * error's message must contain. Qt Test runs tokens() and errors() once for each row added by the
 * function of the same name ending in _data.
 */
#include "engine/EngineError.h"
#include "engine/sql/SqlLexer.h"
#include "tests/support/TestMain.h"

#include <QTest>

using engine::sql::TokenKind;

// The tokenizer of the portable dialect: names in three spellings, strings with
// doubled quotes, parameters only outside strings, comments skipped.
class TestSqlLexer : public QObject
{
    Q_OBJECT

    static QString describe(const QString &source)
    {
        QStringList out;
        for (const engine::sql::Token &t : engine::sql::tokenize(source)) {
            // Indexed by the numeric value of t.kind, so the letters must stay in the order of
            // TokenKind and cover every kind that tokenize() can return.
            static const char *const names[] = {"W", "Q", "B", "S", "I", "D", "P", "Y", "E"};
            out << QLatin1String(names[int(t.kind)]) + u':' + t.text;
        }
        return out.join(u' ');
    }

private Q_SLOTS:
    void tokens_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("names in three spellings")
            << "Select [Transaction Type], \"Debit or Credit1\" from CRMData3RT"
            << "W:Select B:Transaction Type Y:, Q:Debit or Credit1 W:from W:CRMData3RT E:";
        QTest::newRow("parameter after =") << "Customer =:Customer" << "W:Customer Y:= P:Customer E:";
        QTest::newRow("no parameter inside a string")
            << "a = 'It''s :no' and :Yes" << "W:a Y:= S:It's :no W:and P:Yes E:";
        QTest::newRow("no parameter inside a quoted name") << "\"a:b\"" << "Q:a:b E:";
        QTest::newRow("doubled double quote in a name") << "\"say \"\"hi\"\"\"" << "Q:say \"hi\" E:";
        QTest::newRow("comments are skipped")
            << "a -- :c 'x\n/* :d\n */ b" << "W:a W:b E:";
        // A leading dot, a trailing dot or an exponent makes a D token; E1 starts with a letter
        // and is therefore a word.
        QTest::newRow("numbers") << "1 2.5 .5 1e3 2. E1" << "I:1 D:2.5 D:.5 D:1e3 D:2. W:E1 E:";
        QTest::newRow("two-character operators") << "a<>b<=c>=d!=e||f" << "W:a Y:<> W:b Y:<= W:c Y:>= W:d Y:!= W:e Y:|| W:f E:";
        QTest::newRow("memory table name") << "into \"memory\\firstpass\"" << "W:into Q:memory\\firstpass E:";
        QTest::newRow("qualified name") << "History.\"Date\"" << "W:History Y:. Q:Date E:";
        QTest::newRow("blank text") << " \n\t" << "E:";
        QTest::newRow("empty string") << "''" << "S: E:";
    }
    void tokens()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(describe(source), expected);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("where");
        QTest::newRow("unterminated string") << "select\n  'abc" << "line 2, column 3";
        QTest::newRow("unterminated quoted name") << "\"abc" << "line 1, column 1";
        QTest::newRow("unterminated brackets") << "a [abc" << "line 1, column 3";
        QTest::newRow("unterminated comment") << "a /* b" << "line 1, column 3";
        QTest::newRow("stray character") << "a # b" << "line 1, column 3";
        QTest::newRow("number glued to a word") << "12abc" << "line 1, column 1";
        QTest::newRow("lone colon") << "a = : b" << "line 1, column 5";
    }
    void errors()
    {
        QFETCH(QString, source);
        QFETCH(QString, where);
        try {
            engine::sql::tokenize(source);
            // QFAIL leaves the function, so a source that tokenizes without an error cannot pass.
            QFAIL("no error raised");
        } catch (const EDBISAMEngineError &e) {
            QCOMPARE(e.ErrorCode, int(engine::InvalidSql));
            QVERIFY2(e.Message.contains(where), qPrintable(e.Message));
        }
    }
};

VANTORELL_TEST(TestSqlLexer)
#include "tst_SqlLexer.moc"
