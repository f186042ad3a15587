/*
 * Checks the fixed message texts of CRMPrjConst and the functions that build longer texts from
 * them. Whole messages are compared with literals character by character, joinLines is run on
 * plain strings and on text identifiers, and the last two tests walk the identifier range and step
 * just past both of its ends. The tests share no state, so they can run in any order.
 */
#include "core/CRMPrjConst.h"
#include "tests/support/TestMain.h"

#include <QSet>
#include <QTest>

class TestCRMPrjConst : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectionFailureMessageExactly()
    {
        // The breaks are bare carriage returns and none follows the last line; a line feed or a
        // closing break would fail the comparison.
        QCOMPARE(CRMPrjConst::connectionFailureMessage(),
                 QStringLiteral("Failed to logon to the database server.\r"
                                "Please review/modify the network logon\r"
                                "settings and start Vantorell again\r"
                                "\r"
                                "If your network settings appear to be\r"
                                "correct, contact your System Administrator."));
    }

    void unexpectedEngineError_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lock") << 10258 << QStringLiteral("Unknown or unexpected database engine error # 10258");
        // Zero and negative codes get no special wording: the number is appended in decimal with
        // its sign.
        QTest::newRow("zero") << 0 << QStringLiteral("Unknown or unexpected database engine error # 0");
        QTest::newRow("negative") << -1 << QStringLiteral("Unknown or unexpected database engine error # -1");
    }
    void unexpectedEngineError()
    {
        QFETCH(int, code);
        QFETCH(QString, expected);
        QCOMPARE(CRMPrjConst::unexpectedEngineErrorMessage(code), expected);
    }

    void joinLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("lineBreak");
        QTest::addColumn<QString>("expected");
        QTest::newRow("carriage return") << QStringList{"a", "b"} << "\r" << "a\rb";
        QTest::newRow("carriage return, line feed") << QStringList{"a", "b", "c"} << "\r\n" << "a\r\nb\r\nc";
        // An empty entry keeps its place, so two breaks stand side by side.
        QTest::newRow("empty line kept") << QStringList{"a", "", "b"} << "\r\n" << "a\r\n\r\nb";
        QTest::newRow("one line, no break") << QStringList{"a"} << "\r" << "a";
        // Breaks go between entries, so an empty list gives an empty string and not a lone break.
        QTest::newRow("nothing") << QStringList{} << "\r" << "";
    }
    void joinLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, lineBreak);
        QFETCH(QString, expected);
        QCOMPARE(CRMPrjConst::joinLines(lines, lineBreak), expected);
    }

    void joinLinesById()
    {
        using namespace CRMPrjConst;
        QCOMPARE(CRMPrjConst::joinLines({RecordLockedLine1, RecordLockedDeleteLine2}, CR),
                 QStringLiteral("This record is being edited by another\r"
                                "user and cannot be deleted at this time."));
        QCOMPARE(CRMPrjConst::joinLines({AddEditInProgress, CancelAddEdit}, CRLF),
                 QStringLiteral("Add or edit in progress!\r\nCancel add/edit?"));
    }

    void everyIdentifierHasItsOwnText()
    {
        QSet<QString> seen;
        for (int i = 0; i < CRMPrjConst::IdCount; ++i) {
            // Identifiers run from 0 to IdCount - 1 without gaps. One without a text fails the
            // first check, which prints its number; a text used twice fails the second.
            const QString t = CRMPrjConst::text(CRMPrjConst::Id(i));
            QVERIFY2(!t.isEmpty(), qPrintable(QString::number(i)));
            QVERIFY2(!seen.contains(t), qPrintable(t));
            seen.insert(t);
        }
    }

    void identifierOutsideTableGivesEmptyText()
    {
        // IdCount is one past the last identifier and -1 one before the first, so both bounds of
        // the lookup are tried.
        QVERIFY(CRMPrjConst::text(CRMPrjConst::IdCount).isEmpty());
        QVERIFY(CRMPrjConst::text(CRMPrjConst::Id(-1)).isEmpty());
    }
};

VANTORELL_TEST(TestCRMPrjConst)
#include "tst_CRMPrjConst.moc"
