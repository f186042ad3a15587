/*
 * Turns a rich-text document into the plain text, HTML and GIF pictures of a message body.
 * outgoingBody drives the work: it takes the plain text directly, then gives withPicturesRenamed a
 * callback that loads a picture, encodes it with gifOf and appends it to the body, so pictures are
 * gathered while their references are rewritten. The HTML is exported last, from the renamed copy;
 * the caller's document is not changed. A picture that yields no GIF is no error and keeps its old
 * reference.
 */
#include "messaging/OutgoingMessageBody.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <gif_lib.h>

#include <memory>

namespace mime {

namespace {

// A resource may be held as an image, a pixmap or encoded file bytes. Another type, or bytes that
// do not decode, give a null image, which gifOf turns into an empty array.
QImage imageOf(const QVariant &resource)
{
    switch (resource.typeId()) {
    case QMetaType::QImage:
        return resource.value<QImage>();
    case QMetaType::QPixmap:
        return resource.value<QPixmap>().toImage();
    case QMetaType::QByteArray:
        return QImage::fromData(resource.toByteArray());
    default:
        return QImage();
    }
}

// The output callback of giflib: UserData is the array handed to EGifOpen. A return value other
// than length would count as a failed write.
int gifWrite(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// Closes the encoder when gifOf returns early; the error is dropped because the result is
// abandoned by then.
struct GifCloser {
    void operator()(GifFileType *gif) const
    {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

struct MapFree {
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};

}

QByteArray gifOf(const QImage &image)
{
    if (image.isNull())
        return QByteArray();
    // Transparent pixels on white, then at most 256 colours.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    const QImage indexed = flat.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    const QList<QRgb> table = indexed.colorTable();
    // A giflib colour map has a power of two as its size, so bits is the smallest count that holds
    // the table: 200 colours give 8 bits and 256 entries, one colour still gives 1 bit. The
    // entries past the table are filled with black and no pixel refers to them.
    int bits = 1;
    while ((1 << bits) < table.size())
        ++bits;
    std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(1 << bits, nullptr));
    if (!map)
        return QByteArray();
    for (int i = 0; i < (1 << bits); ++i) {
        const QRgb c = i < table.size() ? table.at(i) : qRgb(0, 0, 0);
        map->Colors[i] = GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }

    QByteArray out;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, gifWrite, &error));
    if (!gif)
        return QByteArray();
    EGifSetGifVersion(gif.get(), true);
    const int w = indexed.width();
    const int h = indexed.height();
    // The image gets no colour map of its own (nullptr), so its pixels use the map of the screen
    // descriptor.
    if (EGifPutScreenDesc(gif.get(), w, h, bits, 0, map.get()) == GIF_ERROR
        || EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) == GIF_ERROR)
        return QByteArray();
    for (int y = 0; y < h; ++y) {
        // giflib takes the line as non-const. Rows go one at a time because QImage pads each scan
        // line to a multiple of four bytes.
        auto *line = const_cast<GifByteType *>(indexed.constScanLine(y));
        if (EGifPutLine(gif.get(), line, w) == GIF_ERROR)
            return QByteArray();
    }
    // Closing writes the trailer into out.
    GifFileType *raw = gif.release();
    // The pointer was released first, so GifCloser does not close it a second time.
    if (EGifCloseFile(raw, &error) == GIF_ERROR)
        return QByteArray();
    return out;
}

std::unique_ptr<QTextDocument> withPicturesRenamed(const QTextDocument &document,
                                                   const std::function<QString(const QString &name)> &rename)
{
    // The fragments are collected first and renamed after the walk, since
    // renaming merges fragments.
    std::unique_ptr<QTextDocument> copy(document.clone());
    struct Found {
        int position;
        int length;
        QTextImageFormat format;
    };
    QList<Found> found;
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                found.append(Found{fragment.position(), fragment.length(), fragment.charFormat().toImageFormat()});
        }
    }
    QHash<QString, QString> renamed;
    for (Found &f : found) {
        const QString name = f.format.name();
        auto at = renamed.constFind(name);
        if (at == renamed.constEnd())
            at = renamed.insert(name, rename(name));
        // An empty answer is remembered too, so a refused picture used twice is asked about once.
        if (at->isEmpty())
            continue;
        // Only the name changes; the size and other properties come along in the collected format.
        // The collected positions stay valid because no text is inserted or removed.
        f.format.setName(*at);
        QTextCursor cursor(copy.get());
        cursor.setPosition(f.position);
        cursor.setPosition(f.position + f.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(f.format);
    }
    return copy;
}

OutgoingBody outgoingBody(const QTextDocument &document, const std::function<bool(const QString &name)> &accept)
{
    OutgoingBody body;
    QString plain = document.toPlainText();
    plain.remove(QChar::ObjectReplacementCharacter);
    plain.replace(QChar::Nbsp, u' ');
    body.plainText = plain;

    const auto copy = withPicturesRenamed(document, [&](const QString &name) {
        // accept is asked before the picture is loaded; without an accept function every picture
        // is tried.
        const QByteArray gif =
            (accept && !accept(name)) ? QByteArray()
                                      : gifOf(imageOf(document.resource(QTextDocument::ImageResource, QUrl(name))));
        if (gif.isEmpty())
            return QString();   // unreadable or refused: the reference stays
        // Counted from the pictures already stored, so a failed one leaves no gap: if the first
        // cannot be read, the second becomes image1.gif.
        const int number = int(body.pictures.size()) + 1;
        body.pictures.append(OutgoingPicture{number, gif});
        return QStringLiteral("cid:image%1.gif").arg(number);
    });
    body.html = copy->toHtml();
    return body;
}

}
