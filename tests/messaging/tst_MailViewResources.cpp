// The mail views take pictures only from the message: a text naming a file
// of the user's disk shows nothing of it, in the viewer and in the composer.
#include "messaging/MailEditor.h"
#include "messaging/MailForm.h"
#include "tests/support/TestMain.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

class TestMailViewResources : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_picture;

    static QByteArray png()
    {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Whether the view shows the picture (4 x 3 red) for the source: it is
    // laid out and drawn, and what the document holds for it is that picture.
    static bool finds(QTextEdit &view, const QString &source)
    {
        view.resize(200, 100);
        view.setHtml(QStringLiteral("<p>x<img src=\"%1\"></p>").arg(source.toHtmlEscaped()));
        view.grab();
        const QVariant r = view.document()->resource(QTextDocument::ImageResource, QUrl(source));
        const QImage image = r.value<QImage>();
        return image.size() == QSize(4, 3) && image.pixelColor(0, 0) == QColor(Qt::red);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_picture = m_dir.filePath(QStringLiteral("private.png"));
        QFile f(m_picture);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png());
    }

    void localFilesAreNeverRead_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("file URL") << QUrl::fromLocalFile(m_picture).toString();
        QTest::newRow("plain path") << m_picture;
    }
    void localFilesAreNeverRead()
    {
        QFETCH(QString, source);
        MailBodyView viewer;
        viewer.imageRequest = [](const QString &) { return QByteArray(); };
        QVERIFY(!finds(viewer, source));
        MailTextEdit composer;
        QVERIFY(!finds(composer, source));
    }

    // The message's own pictures still show.
    void messagePicturesShow()
    {
        MailBodyView viewer;
        viewer.imageRequest = [](const QString &source) {
            return source.compare(QLatin1String("cid:logo@x"), Qt::CaseInsensitive) == 0 ? png() : QByteArray();
        };
        QVERIFY(finds(viewer, QStringLiteral("cid:logo@x")));
        MailTextEdit composer;
        composer.partOfContentId = [](const QString &id) { return id == QLatin1String("logo@x") ? png() : QByteArray(); };
        QVERIFY(finds(composer, QStringLiteral("cid:logo@x")));
    }
};

VANTORELL_TEST(TestMailViewResources)
#include "tst_MailViewResources.moc"
