// The outgoing message: built from a document with pictures and from
// attachment entries, then read back with the program's own MIME reader and,
// independently, with Python's email package.
#include "messaging/MimeMessage.h"
#include "messaging/OutgoingMessage.h"
#include "messaging/OutgoingMessageBody.h"
#include "tests/support/TestMain.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

using mime::AttachmentEntry;
using mime::MailMessage;
using mime::OutgoingContent;

namespace {

// Two flat colours need only two palette entries, so a GIF made from the picture can hold them
// exactly and tests can compare pixels without a tolerance.
QImage twoColourPicture(int w, int h, QColor left, QColor right)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so every one is set. With w = 20, columns 0 to 9 get the
    // left colour and 10 to 19 the right one.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, x < w / 2 ? left : right);
    return image;
}

// A document with text and the given pictures, each added as a resource and
// shown once; names listed twice show the same picture twice.
std::unique_ptr<QTextDocument> documentWith(const QStringList &pictureNames)
{
    // The caller owns the document. A QTextDocument cannot be copied, so it is handed over by
    // pointer.
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor c(doc.get());
    c.insertText(QStringLiteral("Dear Zo\u00eb,\nthe plans:"));
    int n = 0;
    for (const QString &name : pictureNames) {
        // A name that already has a resource keeps its first picture, and only another reference
        // to it is inserted.
        if (!doc->resource(QTextDocument::ImageResource, QUrl(name)).isValid())
            doc->addResource(QTextDocument::ImageResource, QUrl(name),
                             twoColourPicture(20 + 10 * n, 12, Qt::red, n % 2 ? Qt::green : Qt::blue));
        // The counter also advances for a repeated name, so size and colour follow the position in
        // the list. For a, b, a the picture a is 20 wide with a blue right half and b is 30 wide
        // with a green one; picturesLinkedByContentId() relies on this.
        ++n;
        QTextImageFormat f;
        // The name ties the inserted image to the resource stored under the same URL.
        f.setName(name);
        c.insertImage(f);
        c.insertText(QStringLiteral(" "));
    }
    c.insertText(QStringLiteral("\nRegards"));
    return doc;
}

// A complete message with one recipient and both text forms. Tests change only the fields they are
// about, so a new default here reaches nearly all of them.
OutgoingContent baseContent()
{
    OutgoingContent c;
    c.fromName = QStringLiteral("Ann Lee");
    c.fromAddress = QStringLiteral("ann@example.com");
    c.organisation = QStringLiteral("Acme Ltd");
    c.to = QStringLiteral("bob@example.com");
    c.subject = QStringLiteral("Plans");
    c.plainText = QStringLiteral("Hello");
    c.html = QStringLiteral("<p>Hello</p>");
    return c;
}

// The entry takes its size from the file when this is called, so tests write and close the file
// first; bytes still in the QFile buffer would not be counted. A missing file is not refused here
// but when the message is built.
AttachmentEntry fileEntry(const QString &path)
{
    return mime::fileAttachment(path);
}

// All 256 byte values, five times over, make 1280 bytes or exactly 1.25 KB. They include NUL, CR,
// LF and values above 0x7F, so treating the content as text or as a C string would show up as a
// difference.
QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b.repeated(5);
}

// The result stops before the line end of the last header, unlike that of mime::headerSection,
// which keeps it.
QByteArray headerSectionOf(const QByteArray &raw)
{
    return raw.left(raw.indexOf("\r\n\r\n"));
}

// The raw header lines of the part whose Content-ID is id ("" for the first
// part with a Content-Type of type).
QByteArray partHeadersContaining(const QByteArray &raw, const QByteArray &needle)
{
    // This takes the first match anywhere in the message, bodies included, so the needle must not
    // occur before the part that is meant.
    const qsizetype at = raw.indexOf(needle);
    if (at < 0)
        return QByteArray();
    // The piece runs from the blank line before the match to the one after it. For a later part it
    // therefore also holds the end of the previous body and the boundary line: searching
    // "text/html" after a plain text "Hello" gives "Hello", the boundary and then the HTML part's
    // headers. A match in the message's own headers has no blank line before it and starts at 0.
    const qsizetype before = raw.lastIndexOf("\r\n\r\n", at);
    const qsizetype start = before < 0 ? 0 : before + 4;
    const qsizetype end = raw.indexOf("\r\n\r\n", at);
    return raw.mid(start, end - start);
}

}

// The tests fill an OutgoingContent, build it with buildOutgoingMessage and load the bytes into a
// MailMessage, so most checks cover the writer and the reader together. Where both could share a
// mistake, the raw bytes are searched as well, and independentReader() uses a different parser.
// Splitting of address texts and the size texts are checked directly.
class TestOutgoingMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The default locale is shared by the whole process and decides the decimal separator in
    // captions. Qt Test runs init() and cleanup() around each test function and data row, so a
    // test that changes the locale does not affect the next one.
    void init() { QLocale::setDefault(QLocale::c()); }
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    // The part tree for each combination of pictures and attachments: the
    // top-level type, and every part's type and container, in order.
    void partTree_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("attachments");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QStringList>("parts");   // "type@container"
        QTest::newRow("text only") << 0 << 0 << "multipart/alternative"
                                   << QStringList{"multipart/alternative@-1", "text/plain@0", "text/html@0"};
        QTest::newRow("pictures") << 2 << 0 << "multipart/relative"
                                  << QStringList{"multipart/related@-1", "multipart/alternative@0", "text/plain@1",
                                                 "text/html@1", "image/gif@0", "image/gif@0"};
        // The outer multipart/mixed appears only in the "top" column. Parts directly inside it
        // have container -1, so the alternative is part 0 and both texts point to it.
        QTest::newRow("attachments") << 0 << 2 << "multipart/mixed"
                                     << QStringList{"multipart/alternative@-1", "text/plain@0", "text/html@0",
                                                    "application/octet-stream@-1", "application/octet-stream@-1"};
        // Traced by index: related is 0, alternative is 1 inside 0, the texts are 2 and 3 inside
        // 1, and the picture is 4 inside 0, next to the text that shows it. The attachment is 5
        // and lies outside the related container, directly in the mixed one.
        QTest::newRow("both") << 1 << 1 << "multipart/mixed"
                              << QStringList{"multipart/related@-1", "multipart/alternative@0", "text/plain@1",
                                             "text/html@1", "image/gif@0", "application/octet-stream@-1"};
    }
    void partTree()
    {
        QFETCH(int, pictures);
        QFETCH(int, attachments);
        QFETCH(QString, top);
        QFETCH(QStringList, parts);
        // The folder and its files are deleted when dir goes out of scope, so it is declared here
        // to last beyond the build.
        QTemporaryDir dir;
        QStringList names;
        for (int i = 0; i < pictures; ++i)
            names << QStringLiteral("pic%1.png").arg(i);
        const auto doc = documentWith(names);
        const mime::OutgoingBody body = mime::outgoingBody(*doc);
        OutgoingContent c = baseContent();
        // Plain text, HTML and pictures have to come from the same outgoingBody() result, because
        // the HTML refers to the pictures by the ids given there.
        c.plainText = body.plainText;
        c.html = body.html;
        c.pictures = body.pictures;
        for (int i = 0; i < attachments; ++i) {
            const QString path = dir.filePath(QStringLiteral("file%1.bin").arg(i));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("content");
            f.close();
            c.attachments << fileEntry(path);
        }
        const mime::OutgoingMessage built = mime::buildOutgoingMessage(c);
        MailMessage m;
        QVERIFY(m.load(built.bytes));
        QCOMPARE(m.contentType(), top);
        QStringList got;
        for (const mime::MimePart &p : m.parts())
            got << p.contentType + u'@' + QString::number(p.parentIndex);
        QCOMPARE(got, parts);
        // Pictures alone also set this flag, although listAttachments() does not list them.
        QCOMPARE(built.hasAttachmentParts, pictures + attachments > 0);
        // The related container names its root's type.
        if (pictures > 0)
            QVERIFY2(partHeadersContaining(built.bytes, "multipart/related").contains("type=\"multipart/alternative\""),
                     built.bytes.left(800).constData());
    }

    // Each picture becomes one inline GIF part, named as the HTML refers to
    // it, whatever case a reader gives; the same picture shown twice is one
    // part; the GIF shows the picture.
    void picturesLinkedByContentId()
    {
        // Three references to two pictures: the repeated a.png must lead to one part that is
        // referred to twice.
        const auto doc = documentWith({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("a.png")});
        const mime::OutgoingBody body = mime::outgoingBody(*doc);
        QCOMPARE(body.pictures.size(), 2);
        // A QTextDocument holds U+FFFC in its text where an image stands, and this placeholder
        // must not reach the plain text.
        QVERIFY(!body.plainText.contains(QChar::ObjectReplacementCharacter));
        QVERIFY(body.plainText.contains(QStringLiteral("Dear Zo\u00eb,")));
        OutgoingContent c = baseContent();
        c.plainText = body.plainText;
        c.html = body.html;
        c.pictures = body.pictures;
        MailMessage m;
        QVERIFY(m.load(mime::buildOutgoingMessage(c).bytes));

        // With pictures but no attachments the order is related (0), alternative (1), plain text
        // (2) and HTML (3).
        const mime::MimePart &html = m.parts().at(3);
        QCOMPARE(html.contentType, QStringLiteral("text/html"));
        QVERIFY(!html.text.contains(QStringLiteral("a.png")));
        QVERIFY(!html.text.contains(QStringLiteral("b.png")));
        const QRegularExpression cid(QStringLiteral("src=\"cid:([^\"]+)\""));
        QStringList refs;
        for (auto it = cid.globalMatch(html.text); it.hasNext();)
            refs << it.next().captured(1);
        // Numbers follow the first appearance of a picture, so the third reference goes back to
        // image1.gif.
        QCOMPARE(refs, (QStringList{"image1.gif", "image2.gif", "image1.gif"}));
        const QList<QColor> rightColours{Qt::blue, Qt::green};
        for (int k = 1; k <= 2; ++k) {
            const QString id = QStringLiteral("<image%1.gif>").arg(k);
            // The HTML writes the id bare after "cid:", while the Content-ID header and this
            // lookup have it in angle brackets.
            const int index = m.findContentId(id);
            QVERIFY2(index >= 0, qPrintable(id));
            const mime::MimePart &p = m.parts().at(index);
            // The reference matches the Content-ID exactly, not only without regard to case.
            QCOMPARE(p.contentId, id);
            QCOMPARE(p.contentType, QStringLiteral("image/gif"));
            QCOMPARE(p.disposition, QStringLiteral("inline"));
            QImage gif;
            QVERIFY(gif.loadFromData(p.content, "GIF"));
            // Picture 1 is 20 wide and picture 2 is 30, as documentWith() made them for list
            // positions 0 and 1. A swap of the two would fail here and at the colour of the last
            // column.
            QCOMPARE(gif.size(), QSize(20 + 10 * (k - 1), 12));
            QCOMPARE(gif.pixelColor(0, 0), QColor(Qt::red));
            QCOMPARE(gif.pixelColor(gif.width() - 1, 11), rightColours.at(k - 1));
        }
        // The outgoing picture list is not an attachment list.
        QVERIFY(mime::listAttachments(m).isEmpty());
    }

    // A picture that cannot be read keeps its reference and adds no part.
    void unreadablePictureLeftAlone()
    {
        QTextDocument doc;
        QTextCursor cur(&doc);
        QTextImageFormat f;
        // No resource is added under this name, so there are no image data to convert.
        f.setName(QStringLiteral("missing.png"));
        cur.insertImage(f);
        const mime::OutgoingBody body = mime::outgoingBody(doc);
        QVERIFY(body.pictures.isEmpty());
        QVERIFY(body.html.contains(QStringLiteral("missing.png")));
    }

    // Attachment bytes arrive exactly; names that are not ASCII survive;
    // the disposition carries the entry's size text; an entry listed from a
    // loaded message brings its own content, whatever lies on disk.
    void attachmentsExact()
    {
        QTemporaryDir dir;
        // Accents, an apostrophe, a dash outside Latin-1 and blanks together test the encoding of
        // the file name parameter.
        const QString name = QStringLiteral("Zo\u00eb's r\u00e9sum\u00e9 \u2013 2026.pdf");
        const QString path = dir.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(allBytes());
        f.close();
        OutgoingContent c = baseContent();
        c.attachments << fileEntry(path);
        // No file belongs to this entry. With hasContent set, its bytes come from memory and its
        // size from the given text.
        AttachmentEntry loaded;
        loaded.file = QStringLiteral("notes.txt");
        loaded.sizeText = QStringLiteral("9");
        loaded.content = "from mail";
        loaded.hasContent = true;
        c.attachments << loaded;
        QCOMPARE(c.attachments.at(0).sizeText, QString::number(allBytes().size()));
        // 1280 / 1024 = 1.25. The caption of a picked file has no blank before KB, whereas the one
        // listed from a loaded message further down has.
        QCOMPARE(c.attachments.at(0).caption, name + QStringLiteral(" (1.25KB)"));

        const QByteArray raw = mime::buildOutgoingMessage(c).bytes;
        MailMessage m;
        QVERIFY(m.load(raw));
        const int first = m.findAttachment(name);
        QVERIFY(first >= 0);
        QCOMPARE(m.parts().at(first).content, allBytes());
        QCOMPARE(m.parts().at(first).disposition, QStringLiteral("attachment"));
        const int second = m.findAttachment(QStringLiteral("notes.txt"));
        QVERIFY(second >= 0);
        QCOMPARE(m.parts().at(second).content, QByteArray("from mail"));
        QVERIFY(partHeadersContaining(raw, "notes.txt").contains("size=9"));
        // The PDF is looked up by its encoding, as its name is not ASCII and cannot be searched
        // for as written. It is the first attachment, so its part is the first match.
        QVERIFY(partHeadersContaining(raw, "base64").contains("size=1280"));

        // Listed again from the message: both, with their content and sizes.
        const QList<AttachmentEntry> listed = mime::listAttachments(m);
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.at(0).file, name);
        QCOMPARE(listed.at(0).caption, name + QStringLiteral(" (1.25 KB)"));
        QCOMPARE(listed.at(0).content, allBytes());
        QCOMPARE(listed.at(1).caption, QStringLiteral("notes.txt (9 bytes)"));
    }

    // A file that cannot be read builds nothing.
    void missingAttachmentRefused()
    {
        OutgoingContent c = baseContent();
        c.attachments << fileEntry(QStringLiteral("/nonexistent/folder/gone.pdf"));
        // Making the entry does not fail: the missing file just has size 0, and the error comes
        // only from the build.
        QCOMPARE(c.attachments.at(0).sizeText, QStringLiteral("0"));
        QVERIFY_THROWS_EXCEPTION(mime::OutgoingMessageError, mime::buildOutgoingMessage(c));
    }

    // Header words that are not ASCII are encoded (the header section is
    // pure ASCII) and read back as written; Bcc is kept in the message (it
    // is left out only on the wire) and its address is a recipient.
    void headersEncodedAndReadBack()
    {
        OutgoingContent c = baseContent();
        c.fromName = QStringLiteral("Zo\u00eb M\u00fcller");
        c.organisation = QStringLiteral("B\u00e4ckerei \u00c5ngstr\u00f6m");
        // The comma inside the quotes must not split the first entry, while the semicolon does
        // separate the two. In the header it is replaced by a comma.
        c.to = QStringLiteral("\"Ray, Bob\" <bob@example.com>; Ch\u00e9rie <cherie@example.com>");
        // The comma at the end leaves an empty entry, which must add neither an address to the
        // header nor a recipient.
        c.cc = QStringLiteral("dora@example.com,");
        c.bcc = QStringLiteral("secret@example.com");
        c.replyTo = QStringLiteral("replies@example.com");
        // The last character lies outside the basic plane and takes two QChars, so the encoder
        // must not part them when it divides a long subject into encoded words.
        c.subject = QStringLiteral("Caf\u00e9 \u2013 r\u00e9sum\u00e9 \U0001F600");
        const mime::OutgoingMessage built = mime::buildOutgoingMessage(c);
        const QByteArray headers = headerSectionOf(built.bytes);
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // pass the test.
        for (const char ch : headers)
            QVERIFY2(uchar(ch) < 0x80, headers.constData());
        MailMessage m;
        QVERIFY(m.load(built.bytes));
        QCOMPARE(m.subject(), c.subject);
        QCOMPARE(m.fromText(), QStringLiteral("Zo\u00eb M\u00fcller <ann@example.com>"));
        QCOMPARE(m.organisation(), c.organisation);
        QCOMPARE(m.toText(), QStringLiteral("\"Ray, Bob\" <bob@example.com>, Ch\u00e9rie <cherie@example.com>"));
        QCOMPARE(built.toText, m.toText());
        QCOMPARE(m.ccText(), QStringLiteral("dora@example.com"));
        QCOMPARE(m.bccText(), QStringLiteral("secret@example.com"));
        QVERIFY(headers.contains("Reply-To: replies@example.com"));
        // Recipients are bare addresses in the order To, Cc, Bcc, without display names. The
        // Reply-To address is not among them.
        QCOMPARE(built.recipients, (QStringList{"bob@example.com", "cherie@example.com", "dora@example.com",
                                                "secret@example.com"}));
        // The content sets no date, so a valid one here was supplied by the build.
        QVERIFY(m.date().isValid());
        // Every line ends in CR LF.
        QVERIFY(!QByteArray(built.bytes).replace("\r\n", "").contains('\n'));
    }

    // The priority: X-Priority is the priority + 1; Normal writes none.
    void priorityHeader_data()
    {
        QTest::addColumn<int>("priority");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("highest") << 0 << QByteArray("X-Priority: 1");
        QTest::newRow("high") << 1 << QByteArray("X-Priority: 2");
        QTest::newRow("normal") << 2 << QByteArray();
        QTest::newRow("low") << 3 << QByteArray("X-Priority: 4");
        QTest::newRow("lowest") << 4 << QByteArray("X-Priority: 5");
    }
    void priorityHeader()
    {
        QFETCH(int, priority);
        QFETCH(QByteArray, header);
        OutgoingContent c = baseContent();
        c.priority = priority;
        const QByteArray headers = headerSectionOf(mime::buildOutgoingMessage(c).bytes);
        if (header.isEmpty())
            QVERIFY(!headers.contains("X-Priority"));
        else
            QVERIFY(headers.contains(header));
        MailMessage m;
        // The round trip closes the circle with priorityOf: 0 is written as 1 and read back as 0,
        // while the missing header of Normal reads as 2.
        QVERIFY(m.load(mime::buildOutgoingMessage(c).bytes));
        QCOMPARE(m.priority(), priority);
    }

    // Text parts are UTF-8 with a transfer encoding that carries them: plain
    // ASCII goes 7bit, other text (and overlong lines) quoted-printable; the
    // text reads back unchanged.
    void textPartEncodings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoding");
        QTest::newRow("ascii") << QStringLiteral("Hello,\nsee you.") << QByteArray("7bit");
        QTest::newRow("accents") << QStringLiteral("Caf\u00e9 cr\u00e8me\nna\u00efve") << QByteArray("quoted-printable");
        // The text is pure ASCII, but 1200 characters exceed the 998 that a mail line may hold, so
        // 7bit cannot carry it.
        QTest::newRow("long line") << QString(1200, u'x') << QByteArray("quoted-printable");
    }
    void textPartEncodings()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoding);
        OutgoingContent c = baseContent();
        c.plainText = text;
        // The samples contain no HTML special characters, so they can be put in unescaped and
        // found again unchanged in the HTML part.
        c.html = QStringLiteral("<p>") + text + QStringLiteral("</p>");
        const QByteArray raw = mime::buildOutgoingMessage(c).bytes;
        const QByteArray plainHeaders = partHeadersContaining(raw, "text/plain");
        QVERIFY(plainHeaders.contains("charset=utf-8"));
        QVERIFY2(plainHeaders.contains("Content-Transfer-Encoding: " + encoding), plainHeaders.constData());
        const QByteArray htmlHeaders = partHeadersContaining(raw, "text/html");
        QVERIFY(htmlHeaders.contains("charset=utf-8"));
        // HTML is expected as quoted-printable in every row, even where the plain text goes as
        // 7bit.
        QVERIFY(htmlHeaders.contains("Content-Transfer-Encoding: quoted-printable"));
        // Splitting at LF leaves the CR on each piece, so the limit is 998 characters plus one.
        for (const QByteArray &line : raw.split('\n'))
            QVERIFY(line.size() <= 999);
        MailMessage m;
        QVERIFY(m.load(raw));
        // Line ends travel as CR LF, so they are turned back into LF before the comparison.
        // Without pictures or attachments the alternative is part 0 and the texts are 1 and 2.
        QCOMPARE(QString(m.parts().at(1).text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), text);
        QVERIFY(QString(m.parts().at(2).text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).contains(text));
    }

    // Address-list texts split at ";" and "," but not inside quotes or
    // angle brackets.
    void addressSplitting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("semicolons") << "a@x.com; b@y.com" << QStringList{"a@x.com", "b@y.com"};
        QTest::newRow("commas") << "a@x.com,b@y.com" << QStringList{"a@x.com", "b@y.com"};
        // Only the comma after the closing angle bracket separates entries; the one in the quoted
        // name stays part of the first.
        QTest::newRow("quoted comma") << "\"Ray, Bob\" <bob@x.com>, c@y.com"
                                      << QStringList{"\"Ray, Bob\" <bob@x.com>", "c@y.com"};
        QTest::newRow("empty entries") << " ; a@x.com;; ," << QStringList{"a@x.com"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void addressSplitting()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, entries);
        QCOMPARE(mime::splitAddressText(text), entries);
    }

    // The size texts of the strip: a picked file in KB; a listed attachment
    // in bytes, KB or MB, each after a blank.
    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("picked");
        // Below 1024 the listed text gives exact bytes, whereas the picked form divides in any
        // case: 1023 / 1024 = 0.999, rounded to 1.00.
        QTest::newRow("1023") << qint64(1023) << " (1023 bytes)" << "f (1.00KB)";
        QTest::newRow("1024") << qint64(1024) << " (1.00 KB)" << "f (1.00KB)";
        QTest::newRow("12636") << qint64(12636) << " (12.34 KB)" << "f (12.34KB)";
        // 1500000 / 1024 = 1464.84 and, divided by 1024 again, 1.43. Only the listed form moves on
        // to MB.
        QTest::newRow("1500000") << qint64(1500000) << " (1.43 MB)" << "f (1464.84KB)";
        QTest::newRow("0") << qint64(0) << " (0 bytes)" << "f (0.00KB)";
    }
    void sizeTexts()
    {
        QFETCH(qint64, size);
        QFETCH(QString, listed);
        QFETCH(QString, picked);
        // The listed text starts with a blank and can be appended straight to a file name, while
        // attachCaption() takes the name and returns the whole caption.
        QCOMPARE(mime::listedSizeText(size), listed);
        QCOMPARE(mime::attachCaption(QStringLiteral("f"), size), picked);
    }

    // The decimal separator is the user's; no group separators.
    void sizeTextsFollowLocale()
    {
        // German uses a comma for decimals and a dot for groups, so "1.464,84" would show an
        // unwanted group separator.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(mime::attachCaption(QStringLiteral("f"), 1500000), QStringLiteral("f (1464,84KB)"));
        QCOMPARE(mime::listedSizeText(1500000), QStringLiteral(" (1,43 MB)"));
    }

    // An independent reader (Python's email package) sees the same tree, the
    // same pictures and attachment, and the decoded subject.
    void independentReader()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        // A machine without Python skips this test and does not fail it.
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.bin"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(allBytes());
        f.close();
        const auto doc = documentWith({QStringLiteral("p.png")});
        const mime::OutgoingBody body = mime::outgoingBody(*doc);
        OutgoingContent c = baseContent();
        c.subject = QStringLiteral("Caf\u00e9 plans");
        c.plainText = body.plainText;
        c.html = body.html;
        c.pictures = body.pictures;
        c.attachments << fileEntry(path);
        const QString eml = dir.filePath(QStringLiteral("m.eml"));
        QFile out(eml);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(mime::buildOutgoingMessage(c).bytes);
        // Closing writes out the buffered bytes; the other process could otherwise read an
        // incomplete file.
        out.close();
        // The script prints the subject, then one line per part with two more blanks for each
        // level, and last the number of picture references in the HTML. A part that is no
        // container also shows its decoded size and the first eight hex digits of its SHA-1.
        const QString script = QStringLiteral(R"(
import sys, email, email.policy, hashlib
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
print(m['subject'])
def walk(p, depth):
    cid = p.get('Content-ID', '')
    extra = ''
    if not p.is_multipart():
        data = p.get_payload(decode=True)
        extra = ' %d %s' % (len(data), hashlib.sha1(data).hexdigest()[:8])
    print('%s%s %s %s%s' % ('  ' * depth, p.get_content_type(), p.get_content_disposition() or '-', cid, extra))
    if p.is_multipart():
        for q in p.get_payload():
            walk(q, depth + 1)
walk(m, 0)
print(m.get_body(('html',)).get_content().count('cid:image1.gif'))
)");
        QProcess p;
        p.start(python, {QStringLiteral("-c"), script, eml});
        // The limit is 30 seconds, so a hanging interpreter fails the test and does not block the
        // run.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const QByteArray sha = QCryptographicHash::hash(allBytes(), QCryptographicHash::Sha1).toHex().left(8);
        // Nine lines: the subject, three containers, two texts, the picture, the attachment and
        // the count.
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines.at(0), QStringLiteral("Caf\u00e9 plans"));
        // The line ends in a blank because the Content-ID printed after it is empty.
        QCOMPARE(lines.at(1), QStringLiteral("multipart/mixed - "));
        QCOMPARE(lines.at(2), QStringLiteral("  multipart/related - "));
        QCOMPARE(lines.at(3), QStringLiteral("    multipart/alternative - "));
        QVERIFY(lines.at(4).startsWith(QStringLiteral("      text/plain - ")));
        QVERIFY(lines.at(5).startsWith(QStringLiteral("      text/html - ")));
        // The text and picture lines are compared only by their start, since their sizes and
        // hashes depend on the HTML writer and the GIF encoder.
        QVERIFY(lines.at(6).startsWith(QStringLiteral("    image/gif inline <image1.gif> ")));
        // Two blanks follow "attachment": one stands before the empty Content-ID and one begins
        // the size. Size and hash together prove that the 1280 bytes arrived unchanged.
        QCOMPARE(lines.at(7), QStringLiteral("  application/octet-stream attachment  1280 ") + QString::fromLatin1(sha));
        QCOMPARE(lines.at(8), QStringLiteral("1"));
    }
};

VANTORELL_TEST(TestOutgoingMessage)
#include "tst_OutgoingMessage.moc"
