/*
 * Checks how raw mail bytes turn into a MailMessage: header texts, a flat list of parts, the body
 * text and the stored bytes that save() gives back. The tests load a message, in full or headers
 * only, and compare its getters with fixed texts. Malformed input takes the same load path and
 * also goes through readHeaderFields, so that both ways of reading headers agree on the subject.
 * The free functions priorityOf, headerSection and safeFileName are called directly with plain
 * values, the last one also being seen through the name of a loaded attachment.
 */
#include "messaging/MimeMessage.h"
#include "tests/messaging/MailSamples.h"
#include "tests/support/TestMain.h"

#include <QTest>

using mime::MailMessage;
using mime::PartKind;

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once per row,
// so QFETCH must use the column names and types declared there. A failing check returns from the
// slot at once, and the rest of that row is not checked.
class TestMimeMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The header texts: address lists in display form joined by ", ", an
    // encoded subject decoded, the organisation, date and priority.
    void headerTexts()
    {
        MailMessage m;
        QVERIFY(m.load(MailSamples::richMessage()));
        QCOMPARE(m.fromText(), QStringLiteral("Ann Lee <ann@example.com>"));
        QCOMPARE(m.toText(), QStringLiteral("bob@example.com, \"Carl, Jr.\" <carl@example.com>"));
        QCOMPARE(m.ccText(), QStringLiteral("dora@example.com"));
        QCOMPARE(m.subject(), QString::fromUtf8("Caf\xc3\xa9 plans"));
        QCOMPARE(m.organisation(), QStringLiteral("Acme Ltd"));
        QCOMPARE(m.priority(), 0);
        // The comparison is made in UTC, so the offset written in the Date header does not matter.
        QCOMPARE(m.date().toUTC(), QDateTime(QDate(2026, 3, 3), QTime(9, 15), Qt::UTC));
        QCOMPARE(m.fromAddress(), QStringLiteral("ann@example.com"));
        // The To text above holds two commas but only one separates addresses; the one in "Carl,
        // Jr." is quoted, so two entries come out, not three.
        QCOMPARE(m.toAddresses(), (QStringList{QStringLiteral("bob@example.com"), QStringLiteral("carl@example.com")}));
    }

    // The flat list of parts in message order with their containers; the
    // inline picture found by its Content-ID without regard to case, the
    // attachment by its file name.
    void partsFlattened()
    {
        MailMessage m;
        QVERIFY(m.load(MailSamples::richMessage()));
        QCOMPARE(m.contentType(), QStringLiteral("multipart/mixed"));
        // The five are the alternative container (0), its plain and HTML texts (1 and 2), the
        // picture (3) and the PDF (4). The outer multipart/mixed shows only in contentType() and
        // has no entry of its own, which is why a part directly inside it has parentIndex -1.
        QCOMPARE(m.partCount(), 5);
        const QList<mime::MimePart> &p = m.parts();
        QCOMPARE(p[0].kind, PartKind::Other);
        QCOMPARE(p[0].contentType, QStringLiteral("multipart/alternative"));
        QCOMPARE(p[1].kind, PartKind::Text);
        QCOMPARE(p[1].parentIndex, 0);
        QCOMPARE(p[1].text, QStringLiteral("Plain words"));
        QCOMPARE(p[2].kind, PartKind::Text);
        QCOMPARE(p[2].contentType, QStringLiteral("text/html"));
        QCOMPARE(p[2].parentIndex, 0);
        // Kind and disposition are separate facts: the picture is marked inline and still counts
        // as an attachment, so findAttachment can find it by its file name below.
        QCOMPARE(p[3].kind, PartKind::Attachment);
        QCOMPARE(p[3].disposition, QStringLiteral("inline"));
        QCOMPARE(p[3].contentId, QStringLiteral("<logo@acme>"));
        QCOMPARE(p[3].content, MailSamples::pngBytes());
        QCOMPARE(p[3].parentIndex, -1);
        QCOMPARE(p[4].fileName, QStringLiteral("Invoice 12.pdf"));
        // The bytes above 0x7F show that attachment content stays raw; decoding it as text would
        // change them.
        QCOMPARE(p[4].content, QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"));
        QCOMPARE(m.findContentId(QStringLiteral("<LOGO@Acme>")), 3);
        // The angle brackets belong to the stored id, so a caller that holds a bare cid reference
        // has to add them before the lookup.
        QCOMPARE(m.findContentId(QStringLiteral("logo@acme")), -1);
        QCOMPARE(m.findAttachment(QStringLiteral("invoice 12.PDF")), 4);
        QCOMPARE(m.findAttachment(QStringLiteral("logo.png")), 3);
        // "Plain" occurs in the text of part 1 but is no file name, so the lookup gives -1.
        QCOMPARE(m.findAttachment(QStringLiteral("Plain")), -1);
        QVERIFY(m.hasAttachments());
    }

    // A headers-only load keeps the header section alone and no parts; it
    // counts as having attachments when it is multipart/mixed.
    void headersOnly()
    {
        MailMessage m;
        QVERIFY(m.load(MailSamples::richMessage(), true));
        // The kept section ends with the line end of its last header; the blank line after it is
        // not included.
        QVERIFY(m.save().endsWith("Content-Type: multipart/mixed; boundary=\"outer\"\r\n"));
        QVERIFY(!m.save().contains("--outer"));
        QCOMPARE(m.partCount(), 0);
        QCOMPARE(m.subject(), QString::fromUtf8("Caf\xc3\xa9 plans"));
        QVERIFY(m.hasAttachments());
        // The same object is loaded a second time. If the multipart type of the first message were
        // left over, the next check would fail.
        QVERIFY(m.load(MailSamples::plainMessage("a@b.c", "d@e.f", "Hi"), true));
        QVERIFY(!m.hasAttachments());
        QCOMPARE(m.body(), QString());
    }

    // A message that is not multipart has an empty part list. Its text is reached through body(),
    // with the CR LF line ends kept, so code that walks only parts() would not see it.
    void plainBody()
    {
        MailMessage m;
        QVERIFY(m.load(MailSamples::plainMessage("a@b.c", "d@e.f", "Hi", "Line one\r\nLine two\r\n")));
        QCOMPARE(m.partCount(), 0);
        QCOMPARE(m.contentType(), QStringLiteral("text/plain"));
        QCOMPARE(m.body(), QStringLiteral("Line one\r\nLine two\r\n"));
        QCOMPARE(m.priority(), 2);
        QVERIFY(!m.hasAttachments());
    }

    // Malformed mail: nothing crashes (also under the sanitizers), the bytes
    // come back exactly as stored, and what can be read is read.
    void malformed_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");

        // A null QString() in the subject or body column means "no expectation", and malformed()
        // then skips that comparison. A row that must yield an empty text needs a non-null empty
        // string instead.
        QTest::newRow("empty") << QByteArray() << QString() << QString();
        QTest::newRow("blank lines only") << QByteArray("\r\n\r\n") << QString() << QString();
        // The null subject leaves open whether the Subject line after the bad first line is found;
        // the row tests only the stored bytes and the part indexes.
        QTest::newRow("no colon") << QByteArray("this is not a header\r\nSubject: x\r\n\r\nbody") << QString() << QString();
        QTest::newRow("LF only") << QByteArray("Subject: lf\nFrom: a@b\n\nbody\n") << QStringLiteral("lf")
                                 << QStringLiteral("body\n");
        QTest::newRow("no body separator") << QByteArray("Subject: only headers") << QStringLiteral("only headers")
                                           << QString();
        QTest::newRow("multipart without boundary")
            << QByteArray("Subject: nb\r\nContent-Type: multipart/mixed\r\n\r\nsome text\r\n") << QStringLiteral("nb")
            << QString();
        QTest::newRow("boundary never closed")
            << QByteArray("Subject: open\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                          "Content-Type: text/plain\r\n\r\nunfinished") << QStringLiteral("open") << QString();
        QTest::newRow("bad base64")
            << QByteArray("Subject: b64\r\nContent-Transfer-Encoding: base64\r\n\r\n!!!@@@###\r\n")
            << QStringLiteral("b64") << QString();
        QTest::newRow("bad quoted-printable")
            << QByteArray("Subject: qp\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nA=ZZ=\r\nB=4\r\n")
            << QStringLiteral("qp") << QString();
        // The bytes are not valid UTF-8, so the raw header is expected to be read as Latin-1,
        // where 0xE9 is an e with an acute accent.
        QTest::newRow("8-bit subject")
            << QByteArray("Subject: Caf\xe9 cr\xe8me\r\n\r\nbody") << QString::fromLatin1("Caf\xe9 cr\xe8me")
            << QStringLiteral("body");
        // An unknown charset does not discard the encoded word: its Q encoding is still undone and
        // "abc" remains.
        QTest::newRow("bad encoded word") << QByteArray("Subject: =?x-unknown?Q?abc=?=\r\n\r\nb")
                                          << QStringLiteral("abc") << QStringLiteral("b");
        QTest::newRow("unknown charset") << QByteArray("Subject: cs\r\nContent-Type: text/plain; charset=x-nothing\r\n\r\nabc")
                                         << QStringLiteral("cs") << QStringLiteral("abc");
        // The length must be given, as the constructor would otherwise stop at the first NUL: 13
        // bytes of header line, 4 for the two line ends and 5 of body make 22.
        QTest::newRow("NUL bytes") << QByteArray("Subject: n\0ul\r\n\r\nbo\0dy", 22) << QString() << QString();
        // The subject has 2 * 1024 * 1024 = 2097152 characters and must come back whole, without a
        // length limit.
        QTest::newRow("huge header") << ("Subject: " + QByteArray(2 * 1024 * 1024, 'x') + "\r\n\r\nb")
                                     << QString(2 * 1024 * 1024, QLatin1Char('x')) << QStringLiteral("b");
        QByteArray deep = "Subject: deep\r\n";
        // The headers of each part declare the next container, b0 to b199, and no boundary is ever
        // closed. Some boundaries are also the start of others, such as b1 and b10.
        for (int i = 0; i < 200; ++i)
            deep += "Content-Type: multipart/mixed; boundary=b" + QByteArray::number(i) + "\r\n\r\n--b"
                    + QByteArray::number(i) + "\r\n";
        QTest::newRow("deeply nested") << deep << QStringLiteral("deep") << QString();
        QTest::newRow("binary garbage") << QByteArray::fromHex("00ff10fe0d0a0d0a80818283") << QString() << QString();
    }
    void malformed()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        for (const bool headersOnly : {false, true}) {
            MailMessage m;
            // The result is not checked, because the rows do not say whether load should succeed.
            m.load(raw, headersOnly);
            // A headers-only load no longer has the rest of the message, so it can only be asked
            // for a leading piece of raw. An empty piece passes too.
            if (!headersOnly)
                QCOMPARE(m.save(), raw);
            else
                QVERIFY(raw.startsWith(m.save()));
            if (!subject.isNull())
                QCOMPARE(m.subject(), subject);
            if (!body.isNull() && !headersOnly)
                QCOMPARE(m.body(), body);
            // Code that looks up a part's container relies on this bound. A part without a
            // container has -1, which passes.
            for (const mime::MimePart &p : m.parts())
                QVERIFY(p.parentIndex < m.partCount());
        }
        const mime::HeaderFields h = mime::readHeaderFields(raw);
        if (!subject.isNull())
            QCOMPARE(h.subject, subject);
    }

    // Results run from 0 (highest) to 4 (lowest), one less than the X-Priority number. Importance
    // counts only when X-Priority gives no usable number, and with neither the result is 2.
    void priority_data()
    {
        QTest::addColumn<QByteArray>("xPriority");
        QTest::addColumn<QByteArray>("importance");
        QTest::addColumn<int>("pri");
        QTest::newRow("1") << QByteArray("1 (Highest)") << QByteArray() << 0;
        // Both values are present and X-Priority wins: 2 gives 1, where "low" alone would give 3.
        QTest::newRow("2") << QByteArray("2") << QByteArray("low") << 1;
        QTest::newRow("3") << QByteArray(" 3") << QByteArray() << 2;
        QTest::newRow("5") << QByteArray("5 (Lowest)") << QByteArray() << 4;
        // Zero must not become -1; it is treated as if the header were absent.
        QTest::newRow("0 is no priority") << QByteArray("0") << QByteArray() << 2;
        QTest::newRow("importance high") << QByteArray() << QByteArray("High") << 1;
        // "junk" has no number, so Importance decides, with blanks and case ignored.
        QTest::newRow("importance low") << QByteArray("junk") << QByteArray(" LOW ") << 3;
        QTest::newRow("none") << QByteArray() << QByteArray() << 2;
    }
    void priority()
    {
        QFETCH(QByteArray, xPriority);
        QFETCH(QByteArray, importance);
        QFETCH(int, pri);
        QCOMPARE(mime::priorityOf(xPriority, importance), pri);
    }

    void headerSection_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("section");
        // The first blank line ends the section, and the later one inside the body has no effect.
        QTest::newRow("CRLF") << QByteArray("A: 1\r\nB: 2\r\n\r\nbody\r\n\r\nmore") << QByteArray("A: 1\r\nB: 2\r\n");
        QTest::newRow("LF") << QByteArray("A: 1\n\nbody") << QByteArray("A: 1\n");
        // Without a blank line everything counts as headers.
        QTest::newRow("none") << QByteArray("A: 1\r\nB: 2") << QByteArray("A: 1\r\nB: 2");
        QTest::newRow("body at once") << QByteArray("\r\nbody") << QByteArray();
    }
    void headerSection()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, section);
        QCOMPARE(mime::headerSection(raw), section);
    }

    // A received attachment name is reduced, once when the message is read,
    // to a bare name that is safe to save under: every later use (save,
    // forward, viewer) gets that one.
    void attachmentNames_data()
    {
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QByteArray("filename=\"Invoice 12.pdf\"") << "Invoice 12.pdf";
        // Only the last path component is kept, and its leading dot goes too, so the saved file is
        // not a hidden one.
        QTest::newRow("climbing path") << QByteArray("filename=\"../../../../home/user/.bashrc\"") << "bashrc";
        // Four backslashes here are two in the mail, and the quoted string makes them one, so the
        // name read is C:\Windows\win.ini. A backslash separates folders just as a slash does.
        QTest::newRow("Windows path") << QByteArray("filename=\"C:\\\\Windows\\\\win.ini\"") << "win.ini";
        // %2F becomes a slash only by decoding, so the path has to be cut after that step. Cut
        // earlier, the name would still be ../../etc/passwd.
        QTest::newRow("encoded path") << QByteArray("filename*=UTF-8''..%2F..%2Fetc%2Fpasswd") << "passwd";
        QTest::newRow("control characters")
            << QByteArray("filename*=UTF-8''evil%0D%0Aname%07.txt") << "evilname.txt";
        // %E2%80%AE is U+202E, which displays the text after it from right to left: the name would
        // look like "photoexe.jpg" although it ends in .exe.
        QTest::newRow("direction override") << QByteArray("filename*=UTF-8''photo%E2%80%AEgpj.exe") << "photogpj.exe";
        QTest::newRow("dots only") << QByteArray("filename=\"..\"") << "attachment";
        // Nothing follows the last slash, so the fallback name is used and not the folder's name.
        QTest::newRow("folder only") << QByteArray("filename=\"docs/\"") << "attachment";
        QTest::newRow("trailing dots and blanks") << QByteArray("filename=\" report.txt. . \"") << "report.txt";
        // The name has 304 characters and is cut to the first 255, so the ending .txt is lost as
        // well.
        QTest::newRow("too long") << QByteArray("filename=\"" + QByteArray(300, 'a') + ".txt\"")
                                  << QString(255, u'a');
    }
    void attachmentNames()
    {
        QFETCH(QByteArray, disposition);
        QFETCH(QString, name);
        // Only the file name parameter varies. The attachment is part 1 after the text, and its
        // fixed content shows that an odd name does not upset the headers that follow it.
        const QByteArray raw = "From: a@example.com\r\nSubject: names\r\nMIME-Version: 1.0\r\n"
                               "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                               "--b\r\nContent-Type: text/plain\r\n\r\nSee attached\r\n"
                               "--b\r\nContent-Type: application/octet-stream\r\n"
                               "Content-Disposition: attachment; " + disposition + "\r\n"
                               "Content-Transfer-Encoding: base64\r\n\r\nSGVsbG8=\r\n--b--\r\n";
        mime::MailMessage m;
        QVERIFY(m.load(raw));
        QCOMPARE(m.parts().size(), 2);
        const mime::MimePart &part = m.parts().at(1);
        QCOMPARE(part.kind, mime::PartKind::Attachment);
        QCOMPARE(part.fileName, name);
        QCOMPARE(part.content, QByteArray("Hello"));
        // The lookup works on the reduced name, not on the one the sender wrote.
        QCOMPARE(m.findAttachment(name), 1);
        QCOMPARE(mime::safeFileName(name), name);   // a safe name stays as it is
    }
};

// The include after this line brings in the code that moc generates; a Q_OBJECT class defined in a
// .cpp file needs it to link.
VANTORELL_TEST(TestMimeMessage)
#include "tst_MimeMessage.moc"
