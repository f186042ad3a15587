// Pictures the user puts into the composer's body without its formatting
// bar: pasted from the clipboard or dropped as image files, built into the
// message as inline GIF parts (read back with Python's email package), and
// kept with a stored body.
#include "messaging/MailEditor.h"
#include "messaging/MimeMessage.h"

#include "engine/Table.h"
#include "platform/Guarded.h"
#include "tests/messaging/MailWindowFixture.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>

namespace {

// Red on the left half, blue on the right: colours a GIF keeps exactly.
QImage twoColours(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

// The names of the pictures in the text, in order.
QStringList picturesInText(const QTextDocument &doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int i = 0; i < it.fragment().length(); ++i)
                    out << it.fragment().charFormat().toImageFormat().name();
    return out;
}

// Drops data on the body at its top left, as a drag from a file manager ends.
void drop(TEditorForm &form, QMimeData *data)
{
    QWidget *target = form.Editor->viewport();
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

}

class TestMailEditorPictures : public QObject
{
    Q_OBJECT

    std::unique_ptr<MailWindowFixture> m_box;
    QTemporaryDir m_dir;
    QPointer<TEditorForm> m_form;

    // A fresh composer with a To and a subject.
    TEditorForm &composer()
    {
        if (m_form)
            m_form->deleteLater();
        m_form = OpenEditorForm({QStringLiteral("bob@example.com"), {}, {}, QStringLiteral("Floor plan"), {}, {}, false});
        if (!QTest::qWaitForWindowExposed(m_form))
            qWarning("the composer was not exposed");
        m_form->Editor->setFocus();
        m_form->Editor->insertPlainText(QStringLiteral("See the plan: "));
        return *m_form;
    }

    // The built message's tree as Python's email package reads it: one line
    // per part (type, disposition, Content-ID), then the cid: references of
    // the HTML; the pictures' decoded bytes go to files pictureN.gif in
    // the temporary folder.
    QStringList readByPython(const QByteArray &message)
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        const QString eml = m_dir.filePath(QStringLiteral("m.eml"));
        QFile out(eml);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(message);
        out.close();
        const QString script = QStringLiteral(R"(
import sys, re, os, email, email.policy
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
n = 0
def walk(p, depth):
    global n
    print('%s%s %s %s' % ('  ' * depth, p.get_content_type(), p.get_content_disposition() or '-', p.get('Content-ID', '-')))
    if p.is_multipart():
        for q in p.get_payload():
            walk(q, depth + 1)
    elif p.get_content_maintype() == 'image':
        n += 1
        open(os.path.join(sys.argv[2], 'picture%d.gif' % n), 'wb').write(p.get_payload(decode=True))
walk(m, 0)
print('html ' + ' '.join(re.findall(r'src=.(cid:[\w.@-]+)', m.get_body(('html',)).get_content())))
)");
        QProcess p;
        p.start(python, {QStringLiteral("-c"), script, eml, m_dir.path()});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return {QString::fromUtf8(p.readAllStandardError())};
        return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_box = std::make_unique<MailWindowFixture>(QStringLiteral("dave@example.com"));
        TolvaVars::UserFullName = QStringLiteral("Dave Dee");
        EditorHooks = {};
        EditorStartFile.clear();
    }
    void cleanupTestCase()
    {
        if (m_form) {
            m_form->Editor->document()->setModified(false);
            m_form->close();
        }
        QApplication::clipboard()->clear();
        m_box.reset();
    }

    // Ctrl+V with a picture on the clipboard puts it into the text; the
    // built message carries it as an inline GIF in a related container, and
    // its HTML refers to it by cid:. Python's reader sees that tree and the
    // picture decodes to what was pasted.
    void pastedPictureGoesOut()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 is not installed");
        TEditorForm &form = composer();
        QApplication::clipboard()->setImage(twoColours(24, 10));
        QTest::keyClick(form.Editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(picturesInText(*form.Editor->document()).size(), 1);
        QVERIFY(form.Editor->document()->isModified());
        QVERIFY(guarded([&] { form.BuildMessage(); }));

        const QStringList tree = readByPython(form.Built.bytes);
        QCOMPARE(tree, (QStringList{
                           QStringLiteral("multipart/relative - -"),
                           QStringLiteral("  multipart/related - -"),
                           QStringLiteral("    multipart/alternative - -"),
                           QStringLiteral("      text/plain - -"),
                           QStringLiteral("      text/html - -"),
                           QStringLiteral("    image/gif inline <image1.gif>"),
                           QStringLiteral("html cid:image1.gif"),
                       }));
        QImage sent;
        QVERIFY(sent.load(m_dir.filePath(QStringLiteral("picture1.gif")), "GIF"));
        QCOMPARE(sent.size(), QSize(24, 10));
        QCOMPARE(sent.pixel(2, 5), qRgb(255, 0, 0));
        QCOMPARE(sent.pixel(20, 5), qRgb(0, 0, 255));
    }

    // What a paste or a drop brings: pictures go in as pictures, several
    // dropped image files each once, a dropped file that is no picture
    // not as one; in plain-text mode no picture goes in.
    void pasteAndDrop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("plainText");
        QTest::addColumn<int>("pictures");
        QTest::newRow("clipboard picture") << "paste" << false << 1;
        QTest::newRow("clipboard picture, plain text") << "paste" << true << 0;
        QTest::newRow("two image files and a text file dropped") << "drop" << false << 2;
        QTest::newRow("image files dropped, plain text") << "drop" << true << 0;
    }
    void pasteAndDrop()
    {
        QFETCH(QString, how);
        QFETCH(bool, plainText);
        QFETCH(int, pictures);
        TEditorForm &form = composer();
        if (plainText)
            form.PlainText1Click();
        if (how == QLatin1String("paste")) {
            auto *data = new QMimeData;
            data->setImageData(twoColours(16, 8));
            data->setText(QStringLiteral("[picture]"));
            QApplication::clipboard()->setMimeData(data);
            form.Editor->paste();
        } else {
            const QString a = m_dir.filePath(QStringLiteral("a.png"));
            const QString b = m_dir.filePath(QStringLiteral("b.jpg"));
            const QString notes = m_dir.filePath(QStringLiteral("notes.png"));   // text under a picture's name
            QVERIFY(twoColours(16, 8).save(a));
            QVERIFY(twoColours(30, 12).save(b));
            QFile f(notes);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
            f.close();
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(notes), QUrl::fromLocalFile(b)});
            drop(form, &data);
        }
        QCOMPARE(picturesInText(*form.Editor->document()).size(), pictures);
        QVERIFY(guarded([&] { form.BuildMessage(); }));
        mime::MailMessage m;
        QVERIFY(m.load(form.Built.bytes));
        for (int k = 1; k <= pictures; ++k) {
            const int part = m.findContentId(QStringLiteral("<image%1.gif>").arg(k));
            QVERIFY2(part >= 0, qPrintable(QString::number(k)));
            QImage gif;
            QVERIFY(gif.loadFromData(m.parts().at(part).content, "GIF"));
        }
        QCOMPARE(m.findContentId(QStringLiteral("<image%1.gif>").arg(pictures + 1)), -1);
        if (pictures == 2) {
            // In the order dropped, the file that is no picture left out.
            QImage second;
            QVERIFY(second.loadFromData(m.parts().at(m.findContentId(QStringLiteral("<image2.gif>"))).content, "GIF"));
            QCOMPARE(second.size(), QSize(30, 12));
        }
    }

    // A pasted picture copied from one composer into another that has a
    // pasted picture of its own goes out there as itself: the second
    // message carries both pictures, each with its own colours.
    void pictureCopiedBetweenComposers()
    {
        TEditorForm &first = composer();
        QImage red(12, 6, QImage::Format_RGB32);
        red.fill(qRgb(255, 0, 0));
        QApplication::clipboard()->setImage(red);
        first.Editor->paste();

        auto *second = new TEditorForm();
        second->setAttribute(Qt::WA_DeleteOnClose);
        second->Edit1->setText(QStringLiteral("bob@example.com"));
        QImage blue(10, 5, QImage::Format_RGB32);
        blue.fill(qRgb(0, 0, 255));
        QApplication::clipboard()->setImage(blue);
        second->Editor->paste();
        first.Editor->selectAll();
        first.Editor->copy();
        second->Editor->moveCursor(QTextCursor::End);
        second->Editor->paste();
        QCOMPARE(picturesInText(*second->Editor->document()).size(), 2);
        QVERIFY(guarded([&] { second->BuildMessage(); }));
        mime::MailMessage m;
        QVERIFY(m.load(second->Built.bytes));
        QList<QSize> sizes;
        QList<QRgb> colours;
        for (int k = 1; k <= 2; ++k) {
            const int part = m.findContentId(QStringLiteral("<image%1.gif>").arg(k));
            QVERIFY2(part >= 0, qPrintable(QString::number(k)));
            QImage gif;
            QVERIFY(gif.loadFromData(m.parts().at(part).content, "GIF"));
            sizes << gif.size();
            colours << gif.pixel(1, 1);
        }
        QCOMPARE(sizes, (QList<QSize>{QSize(10, 5), QSize(12, 6)}));
        QCOMPARE(colours, (QList<QRgb>{qRgb(0, 0, 255), qRgb(255, 0, 0)}));
        second->Editor->document()->setModified(false);
        second->close();
    }

    // A picture of the composer's own stays with the stored body, pasted or
    // added under a name of its own: sent later and opened again from the
    // Outbox, the message is built with it once more.
    void pictureKeptWhenStored_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("pasted") << QString();
        QTest::newRow("added as logo.png") << "logo.png";
    }
    void pictureKeptWhenStored()
    {
        QFETCH(QString, name);
        TEditorForm &form = composer();
        if (name.isEmpty()) {
            QApplication::clipboard()->setImage(twoColours(20, 6));
            form.Editor->paste();
        } else {
            form.Editor->addPicture(name, twoColours(20, 6));
            QTextImageFormat picture;
            picture.setName(name);
            form.Editor->textCursor().insertImage(picture);
        }
        QVERIFY(guarded([&] { form.SendLaterClick(); }));
        QTRY_VERIFY(m_form.isNull());

        // The row just stored: the newest in the Outbox.
        int docNum = 0;
        engine::Table box(m_box->db(), mailbox::TableName);
        box.open();
        for (box.first(); !box.eof(); box.next())
            if (box.fieldByName(QStringLiteral("Folder")).asString() == QLatin1String("Outbox"))
                docNum = std::max(docNum, box.fieldByName(QStringLiteral("DocNum")).asInteger());
        box.close();
        QVERIFY(docNum > 0);
        QPointer<TEditorForm> again = OpenStoredMessage(docNum);
        m_form = again;
        QCOMPARE(picturesInText(*again->Editor->document()).size(), 1);
        QVERIFY(guarded([&] { again->BuildMessage(); }));
        mime::MailMessage rebuilt;
        QVERIFY(rebuilt.load(again->Built.bytes));
        const int part = rebuilt.findContentId(QStringLiteral("<image1.gif>"));
        QVERIFY(part >= 0);
        QImage gif;
        QVERIFY(gif.loadFromData(rebuilt.parts().at(part).content, "GIF"));
        QCOMPARE(gif.size(), QSize(20, 6));
        QCOMPARE(gif.pixel(15, 3), qRgb(0, 0, 255));
    }
};

VANTORELL_TEST(TestMailEditorPictures)
#include "tst_MailEditorPictures.moc"
