#pragma once
#include "messaging/OutgoingMessage.h"

#include <functional>
#include <memory>

class QImage;
class QTextDocument;

// The body of an outgoing message from the composer's document (Qt's rich
// text; Qt Gui, no window): what the HTML export of the text gives the build.
namespace mime {

struct OutgoingBody {
    QString plainText;        // the text without formatting (pictures left out)
    QString html;             // the document as HTML, each picture referred to as cid:imageK.gif
    QList<OutgoingPicture> pictures;   // numbered from 1 in the order they first appear
};

// Every picture of the document that can be read becomes a GIF; the same
// picture used twice is one part. A picture that cannot be read, or whose
// name accept refuses, keeps its reference as it was and gets no part.
OutgoingBody outgoingBody(const QTextDocument &document,
                          const std::function<bool(const QString &name)> &accept = {});

// A copy of the document with its pictures renamed: rename is asked once for
// each picture name and gives the new name, or an empty text to leave the
// picture as it is.
std::unique_ptr<QTextDocument> withPicturesRenamed(const QTextDocument &document,
                                                   const std::function<QString(const QString &name)> &rename);

// A picture as GIF (giflib): at most 256 colours, transparent pixels laid
// on white. Empty for a null picture.
QByteArray gifOf(const QImage &image);

}
