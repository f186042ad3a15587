// The composer's body and its pictures: pasting or dropping a picture into
// the text, and writing the pictures with the text when the body is stored.
#include "messaging/MailEditor.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <memory>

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

QString MailTextEdit::storedHtml() const
{
    if (m_pictures.isEmpty())
        return toHtml();
    // The pictures are renamed in a copy of the document, after the walk
    // over its fragments (renaming merges fragments).
    std::unique_ptr<QTextDocument> copy(document()->clone());
    struct Found {
        int position;
        int length;
        QTextImageFormat format;
    };
    QList<Found> found;
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat()
                && m_pictures.contains(fragment.charFormat().toImageFormat().name())
                && !fragment.charFormat().toImageFormat().name().startsWith(QLatin1String("data:")))
                found.append(Found{fragment.position(), fragment.length(), fragment.charFormat().toImageFormat()});
        }
    }
    QHash<QString, QString> dataUrls;
    for (Found &f : found) {
        const QString name = f.format.name();
        if (!dataUrls.contains(name)) {
            const QImage image = document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            dataUrls.insert(name, QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
        }
        f.format.setName(dataUrls.value(name));
        QTextCursor cursor(copy.get());
        cursor.setPosition(f.position);
        cursor.setPosition(f.position + f.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(f.format);
    }
    return copy->toHtml();
}
