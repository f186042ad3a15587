/*
 * Feeds fixed inputs to the chat protocol's functions and compares the results exactly; no socket
 * or window is involved. Most checks come as a pair: a _data function fills a table of rows, and
 * Qt Test runs the slot of the same name once per row, fetching the columns by name. The rows
 * follow a line's path: bytes are split into lines, text is encoded or decoded, a server line is
 * parsed into its kind and fields, and a command's arguments are split into names. The last pair
 * maps a point in the smiley palette to the number that entry lines carry.
 */
#include "messaging/ChatProtocol.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace ChatProtocol;

// The chat line protocol without a connection: lines out of a byte stream,
// the lines the client sends, and how it reads the server's lines.
class TestChatProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One element of "reads" is one feed() call, so the element borders stand for the places where
    // a stream happens to be cut.
    void splitsOnLineEnds_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QByteArray>("rest");
        using L = QList<QByteArray>;
        QTest::newRow("one line, one read") << L{"bob:hi\r\n"} << L{"bob:hi"} << QByteArray();
        QTest::newRow("LF alone") << L{"bob:hi\n"} << L{"bob:hi"} << QByteArray();
        QTest::newRow("in pieces") << L{"bo", "b:h", "i\r", "\n"} << L{"bob:hi"} << QByteArray();
        // The CR ends one read and its LF starts the next. The splitter must hold the CR back
        // until it sees what follows, or "a" would come out with a CR.
        QTest::newRow("CR and LF in two reads") << L{"a\r", "\nb\r\n"} << L{"a", "b"} << QByteArray();
        QTest::newRow("several in one read") << L{"a\r\nb\nc\r\n"} << L{"a", "b", "c"} << QByteArray();
        QTest::newRow("empty lines kept") << L{"\r\n\na\r\n"} << L{"", "", "a"} << QByteArray();
        QTest::newRow("CR inside a line stays") << L{"a\rb\n"} << L{"a\rb"} << QByteArray();
        QTest::newRow("unfinished at the end") << L{"a\r\nbo", "b"} << L{"a"} << QByteArray("bob");
        // A CR still waiting for its LF is not part of the rest: "a\r" leaves "a".
        QTest::newRow("unfinished, CR last") << L{"a\r"} << L{} << QByteArray("a");
    }
    void splitsOnLineEnds()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QByteArray, rest);
        // One splitter serves the whole row, so an unfinished line carries over from read to read.
        LineSplitter splitter;
        QList<QByteArray> got;
        for (const QByteArray &r : reads)
            got += splitter.feed(r);
        QCOMPARE(got, lines);
        // Asked before takeRest(), which empties the splitter.
        QCOMPARE(splitter.hasRest(), !rest.isEmpty());
        QCOMPARE(splitter.takeRest(), rest);
        QVERIFY(!splitter.hasRest());
    }

    void clientLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("default smiley") << entryLine("hello", 29) << QByteArray("/e29hello\r\n");
        QTest::newRow("top-left smiley") << entryLine("hello", 0) << QByteArray("/e00hello\r\n");
        QTest::newRow("one digit padded") << entryLine("x", 7) << QByteArray("/e07x\r\n");
        // Smiley numbers run from 0 to 29; 30 falls back to the default 29.
        QTest::newRow("no smiley number") << entryLine("x", 30) << QByteArray("/e29x\r\n");
        QTest::newRow("empty entry") << entryLine("", 12) << QByteArray("/e12\r\n");
        // A line break inside the entry would end the protocol line early, so LF, CR LF and CR
        // become one blank apiece.
        QTest::newRow("pasted lines") << entryLine("one\ntwo\r\nthree\rfour", 3)
                                      << QByteArray("/e03one two three four\r\n");
        // The expected literal is cut after \x80 because a hex escape would otherwise take the 5
        // as another digit.
        QTest::newRow("8-bit text") << entryLine(QString::fromUtf8("caf\u00e9 \u20ac5"), 29)
                                    << QByteArray("/e29caf\xe9 \x80" "5\r\n");
        // The name is cut to 15 characters.
        QTest::newRow("who am I") << whoAmILine("WORKSTATION-NUMBER-17") << QByteArray("@WHOAMI:WORKSTATION-NUM\r\n");
        QTest::newRow("who is online") << clientsRequestLine() << QByteArray("@CLIENTS:REQUEST\r\n");
        QTest::newRow("log-off") << logOffLine() << QByteArray("Logging off\r\n");
    }
    void clientLines()
    {
        QFETCH(QString, line);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encodeLine(line), bytes);
    }

    void readsEightBitText()
    {
        // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this
        // tells the two apart.
        QCOMPARE(decodeLine("caf\xe9 \x80"), QString::fromUtf8("caf\u00e9 \u20ac"));
    }

    void serverLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");      // command lines: the command
        QTest::addColumn<QString>("text");      // command lines: the arguments
        QTest::addColumn<int>("smiley");
        // Held as int because a row's values must have exactly the type of their column.
        const int chat = ServerLine::Chat, notice = ServerLine::Notice, command = ServerLine::Command;
        // Taking out a valid smiley code puts a blank in front of the text; without one the line
        // stays as it came.
        QTest::newRow("smiley 5") << "bob:/e05hi" << chat << "bob" << " bob:hi" << 5;
        QTest::newRow("smiley in the middle") << "bob:x/e29y" << chat << "bob" << " bob:xy" << 29;
        QTest::newRow("no smiley: default") << "bob:hi" << chat << "bob" << "bob:hi" << 29;
        QTest::newRow("/etc is no smiley") << "bob:see /etc" << chat << "bob" << "bob:see /etc" << 29;
        QTest::newRow("30 is no smiley") << "bob:/e30x" << chat << "bob" << "bob:/e30x" << 29;
        QTest::newRow("one digit is no smiley") << "bob:/e5" << chat << "bob" << "bob:/e5" << 29;
        // The search stops at the first "/e". Here "tc" follows it, so the later /e05 stays in the
        // text and the default 29 applies.
        QTest::newRow("first /e decides") << "bob:/etc /e05" << chat << "bob" << "bob:/etc /e05" << 29;
        QTest::newRow("name up to the first colon") << "ann:a:b" << chat << "ann" << "ann:a:b" << 29;
        QTest::newRow("notice") << "Server restarting" << notice << "" << "Server restarting" << -1;
        // Without a colon there is no sender. A notice reports -1 when it has no code, not the
        // default 29.
        QTest::newRow("notice with a smiley") << "/e03hi all" << notice << "" << " hi all" << 3;
        // Command and arguments come out in upper case, trimmed at the ends, with the blanks
        // between them kept.
        QTest::newRow("clients") << "@clients: anna , bob" << command << "CLIENTS" << "ANNA , BOB" << -1;
        QTest::newRow("other command") << "@PING:1" << command << "PING" << "1" << -1;
        QTest::newRow("command without colon") << "@PING" << command << "" << "" << -1;
        QTest::newRow("empty") << "" << int(ServerLine::Empty) << "" << "" << -1;
    }
    void serverLines()
    {
        QFETCH(QString, line);
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, smiley);
        const ServerLine r = parseServerLine(line);
        QCOMPARE(int(r.kind), kind);
        // The smiley column is not compared for commands.
        if (kind == ServerLine::Command) {
            QCOMPARE(r.command, name);
            QCOMPARE(r.arguments, text);
            return;
        }
        QCOMPARE(r.name, name);
        QCOMPARE(r.text, text);
        QCOMPARE(r.smiley, smiley);
    }

    void namesOnline_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("commas and blanks") << "ANNA , BOB" << QStringList{"ANNA", "BOB"};
        QTest::newRow("a blank separates") << "JOHN SMITH,MARY" << QStringList{"JOHN", "SMITH", "MARY"};
        QTest::newRow("quoted name") << "\"JOHN SMITH\",MARY" << QStringList{"JOHN SMITH", "MARY"};
        // A doubled quote inside a quoted name stands for one quote.
        QTest::newRow("quote inside quotes") << "\"A \"\"B\"\"\"" << QStringList{"A \"B\""};
        QTest::newRow("one") << "ANN" << QStringList{"ANN"};
        // Empty text gives an empty list, not one empty name.
        QTest::newRow("none") << "" << QStringList{};
    }
    void namesOnline()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QCOMPARE(commaText(text), names);
    }

    void paletteCells_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("smiley");
        QTest::newRow("top left") << QPoint(0, 0) << 0;
        QTest::newRow("end of the first cell") << QPoint(20, 20) << 0;
        QTest::newRow("second column") << QPoint(21, 0) << 1;
        QTest::newRow("second row") << QPoint(0, 21) << 6;
        // Cells are 21 wide and high, six to a row: 125 / 21 = 5 and 104 / 21 = 4, so 4 * 6 + 5 =
        // 29.
        QTest::newRow("last cell") << QPoint(125, 104) << 29;
        QTest::newRow("right of the palette") << QPoint(126, 0) << -1;
        QTest::newRow("below the palette") << QPoint(0, 105) << -1;
        // Integer division turns -1 / 21 into 0, so a negative x must be refused before dividing
        // or it would count as the first column.
        QTest::newRow("left of it") << QPoint(-1, 3) << -1;
    }
    void paletteCells()
    {
        QFETCH(QPoint, at);
        QFETCH(int, smiley);
        QCOMPARE(smileyAt(at.x(), at.y()), smiley);
    }
};

VANTORELL_TEST(TestChatProtocol)
#include "tst_ChatProtocol.moc"
