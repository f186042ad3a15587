#pragma once
#include "messaging/MailForm.h"
#include "tests/messaging/MailBoxFixture.h"

#include <QTest>
#include <memory>

// The mail window over a start-up folder of its own, for one logged-on user.
class MailWindowFixture : public MailBoxFixture
{
public:
    explicit MailWindowFixture(const QString &user = QStringLiteral("ann@example.com")) : m_user(user)
    {
        TolvaVars::UserMailAddress = user;
    }
    ~MailWindowFixture() { TolvaVars::UserMailAddress.clear(); }

    QString user() const { return m_user; }

    // A row of the user's.
    int add(const QByteArray &raw, const QString &folder = QStringLiteral("Inbox"), bool whole = true, bool read = false)
    {
        StoredRow r;
        r.raw = raw;
        r.owner = m_user;
        r.folder = folder;
        r.whole = whole;
        r.read = read;
        return store(r);
    }

    TMainMailForm &open()
    {
        window = std::make_unique<TMainMailForm>();
        MainMailForm = window.get();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the mail window was not exposed");
        return *window;
    }
    // Selects a folder by name, as a click in the tree does.
    void select(const QString &folder)
    {
        QTreeWidgetItem *node = window->folderNode(folder);
        QVERIFY2(node, qPrintable(folder));
        window->FolderTree->setCurrentItem(node);
    }

    std::unique_ptr<TMainMailForm> window;

private:
    QString m_user;
};
