#pragma once
#include <QImage>
#include <QTextDocument>
#include <QTextEdit>

// A text document that asks only its view for pictures and other resources.
// A plain document whose view finds nothing falls back to reading local files
// by the name the text gives, and so does Qt's picture drawing when the
// document answers with no picture: a received or forwarded mail could then
// show, or send on, files of the user's own disk. A picture the view refuses
// is therefore answered with an empty (transparent) one.
class ViewResourcesDocument : public QTextDocument
{
public:
    explicit ViewResourcesDocument(QTextEdit *view) : QTextDocument(view), m_view(view) {}

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        QVariant r = m_view->loadResource(type, name);
        if (type == ImageResource && (!r.isValid() || (r.canConvert<QImage>() && r.value<QImage>().isNull()))) {
            QImage none(1, 1, QImage::Format_ARGB32);
            none.fill(Qt::transparent);
            r = none;
        }
        return r;
    }

private:
    QTextEdit *m_view;
};
