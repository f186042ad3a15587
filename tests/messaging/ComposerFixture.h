#pragma once
#include "messaging/MailEditor.h"
#include "tests/messaging/MailWindowFixture.h"

#include <QPointer>
#include <QTest>
#include <QTextDocument>

#include <memory>

// A mailbox of dave's and one composer at a time, shown offscreen at
// 700 by 500 with the focus in its text.
class ComposerFixture
{
public:
    ComposerFixture() : m_box(std::make_unique<MailWindowFixture>(QStringLiteral("dave@example.com")))
    {
        EditorHooks = {};
        EditorStartFile.clear();
    }
    ~ComposerFixture() { closeComposer(); }

    MailWindowFixture &box() { return *m_box; }

    // A new composer to bob with a subject; the one before is closed unsaved.
    TEditorForm &open(const QString &subject)
    {
        closeComposer();
        m_form = OpenEditorForm({QStringLiteral("bob@example.com"), {}, {}, subject, {}, {}, false});
        m_form->resize(700, 500);
        if (!QTest::qWaitForWindowExposed(m_form))
            qWarning("the composer was not exposed");
        m_form->Editor->setFocus();
        return *m_form;
    }

    void closeComposer()
    {
        if (!m_form)
            return;
        m_form->Editor->document()->setModified(false);
        m_form->close();
        delete m_form;
    }

private:
    std::unique_ptr<MailWindowFixture> m_box;
    QPointer<TEditorForm> m_form;
};
