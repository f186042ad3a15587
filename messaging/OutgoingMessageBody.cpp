#include "messaging/OutgoingMessageBody.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gif_lib.h>

#include <memory>

namespace mime {

namespace {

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

int gifWrite(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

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
    if (EGifPutScreenDesc(gif.get(), w, h, bits, 0, map.get()) == GIF_ERROR
        || EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) == GIF_ERROR)
        return QByteArray();
    for (int y = 0; y < h; ++y) {
        auto *line = const_cast<GifByteType *>(indexed.constScanLine(y));
        if (EGifPutLine(gif.get(), line, w) == GIF_ERROR)
            return QByteArray();
    }
    // Closing writes the trailer into out.
    GifFileType *raw = gif.release();
    if (EGifCloseFile(raw, &error) == GIF_ERROR)
        return QByteArray();
    return out;
}

OutgoingBody outgoingBody(const QTextDocument &document, const std::function<bool(const QString &name)> &accept)
{
    OutgoingBody body;
    QString plain = document.toPlainText();
    plain.remove(QChar::ObjectReplacementCharacter);
    plain.replace(QChar::Nbsp, u' ');
    body.plainText = plain;

    // The pictures are renamed in a copy of the document, which then gives
    // the HTML.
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
    QHash<QString, QString> renamed;   // source name -> cid reference; empty: unreadable
    for (Found &f : found) {
        const QString name = f.format.name();
        if (!renamed.contains(name)) {
            const QByteArray gif = (accept && !accept(name))
                                       ? QByteArray()
                                       : gifOf(imageOf(document.resource(QTextDocument::ImageResource, QUrl(name))));
            if (gif.isEmpty()) {
                renamed.insert(name, QString());
            } else {
                const int number = int(body.pictures.size()) + 1;
                body.pictures.append(OutgoingPicture{number, gif});
                renamed.insert(name, QStringLiteral("cid:image%1.gif").arg(number));
            }
        }
        const QString reference = renamed.value(name);
        if (reference.isEmpty())
            continue;
        f.format.setName(reference);
        QTextCursor cursor(copy.get());
        cursor.setPosition(f.position);
        cursor.setPosition(f.position + f.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(f.format);
    }
    body.html = copy->toHtml();
    return body;
}

}
