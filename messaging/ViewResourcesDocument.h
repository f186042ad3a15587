#pragma once
#include <QTextDocument>
#include <QTextEdit>

// A text document that asks only its view for pictures and other resources.
// A plain document whose view finds nothing falls back to reading local files
// by the name the text gives: a received or forwarded mail could then show,
// or send on, files of the user's own disk.
class ViewResourcesDocument : public QTextDocument
{
public:
    explicit ViewResourcesDocument(QTextEdit *view) : QTextDocument(view), m_view(view) {}

protected:
    QVariant loadResource(int type, const QUrl &name) override { return m_view->loadResource(type, name); }

private:
    QTextEdit *m_view;
};
