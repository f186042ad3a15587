// The composer's body and its pictures: pasting or dropping a picture into
// the text, and writing the pictures with the text when the body is stored.
#include "messaging/MailEditor.h"
#include "messaging/OutgoingMessageBody.h"
#include "widgets/RichEditAdapter.h"

#include <QBuffer>
#include <QDropEvent>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace {

// The pictures a paste or a drop brings: the clipboard's picture, or the
// dropped files that read as pictures, in their order. Empty when it brings
// none.
QList<QImage> picturesOf(const QMimeData *source)
{
    QList<QImage> out;
    if (!source)
        return out;
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (!image.isNull())
            out << image;
        return out;
    }
    if (source->hasUrls()) {
        for (const QUrl &url : source->urls()) {
            if (!url.isLocalFile())
                continue;
            QImageReader reader(url.toLocalFile());
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            if (!image.isNull())
                out << image;
        }
    }
    return out;
}

// Whether a paste or a drop brings a picture; asked on every move of a drag,
// so it looks at the files' first bytes only.
bool bringsPictures(const QMimeData *source)
{
    if (!source)
        return false;
    if (source->hasImage())
        return true;
    if (source->hasUrls())
        for (const QUrl &url : source->urls())
            if (url.isLocalFile() && QImageReader(url.toLocalFile()).canRead())
                return true;
    return false;
}

}

void MailTextEdit::insertPicture(const QImage &image)
{
    // The picture is named by its own content (a data: URL): a copy of it
    // pasted into another composer, or a stored body loaded again, brings
    // the picture itself, never another one that has the same name there.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString name = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    addPicture(name, image);
    QTextImageFormat format;
    format.setName(name);
    textCursor().insertImage(format);
}

bool MailTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    if (acceptRichText() && !isReadOnly() && bringsPictures(source))
        return true;
    return QTextEdit::canInsertFromMimeData(source);
}

void MailTextEdit::insertFromMimeData(const QMimeData *source)
{
    const QList<QImage> pictures = acceptRichText() ? picturesOf(source) : QList<QImage>();
    if (pictures.isEmpty()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    for (const QImage &picture : pictures)
        insertPicture(picture);
    cursor.endEditBlock();
    ensureCursorVisible();
}

void MailTextEdit::dropEvent(QDropEvent *event)
{
    // Files that are not pictures: the window loads the first of them.
    const QMimeData *data = event->mimeData();
    if (filesDropped && data && data->hasUrls() && !bringsPictures(data)) {
        QStringList files;
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
        if (!files.isEmpty()) {
            event->acceptProposedAction();
            filesDropped(files);
            return;
        }
    }
    QTextEdit::dropEvent(event);
}

QString MailTextEdit::storedHtml() const
{
    if (m_pictures.isEmpty())
        return RichEditAdapter::storedHtml(*document(), toHtml());
    // Pasted pictures are kept in the stored HTML as data: URLs of PNG.
    const auto copy = mime::withPicturesRenamed(*document(), [this](const QString &name) {
        if (!m_pictures.contains(name) || name.startsWith(QLatin1String("data:")))
            return QString();
        const QImage image = document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    });
    return RichEditAdapter::storedHtml(*document(), copy->toHtml());
}
