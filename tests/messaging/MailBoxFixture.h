/*
 * Gives a test a temporary start-up folder with a mailbox table and stores rows in it. The
 * constructor takes the folder's database from the shared default session, points StartupDir and
 * the current directory at the folder, then creates the table; the destructor leaves the folder,
 * closes the database and clears StartupDir. These settings belong to the whole process, so two
 * live fixtures would overwrite each other's.
 */
#pragma once
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "messaging/MailBoxTable.h"
#include "messaging/MailBoxViews.h"
#include "messaging/MimeMessage.h"
#include "tests/support/TempFolders.h"

#include <QDateTime>
#include <QDir>

// A start-up folder of its own with the mailbox made as the set-up command
// makes it, StartupDir pointing at it, and rows stored as the mail writers
// store them.
struct StoredRow {
    QByteArray raw;
    QString owner;
    QString folder = QStringLiteral("Inbox");
    bool read = false;
    // False also stores PopIndex 1 instead of 0.
    bool whole = true;          // Retrrieved
    bool markedDelete = false;
    QString account = QStringLiteral("pop.example.com");
    QDateTime received = QDateTime(QDate(2026, 3, 4), QTime(8, 0));
    int size = -1;              // -1: the length of the stored text
    int pri = -1;               // -1: from the message
};

class MailBoxFixture
{
public:
    MailBoxFixture()
        : m_dir(QDir(m_folders.startupDir()).absolutePath()),
          m_db(engine::Session::defaultSession().database(m_dir))
    {
        TolvaVars::StartupDir = m_dir;
        QDir::setCurrent(m_dir);
        mailbox::createMailBoxIfMissing(m_db);
    }
    ~MailBoxFixture()
    {
        // The process leaves the folder and the database is closed while m_folders still exists,
        // as members are destroyed after this body.
        QDir::setCurrent(QDir::tempPath());
        m_db.close();
        TolvaVars::StartupDir.clear();
    }
    MailBoxFixture(const MailBoxFixture &) = delete;
    MailBoxFixture &operator=(const MailBoxFixture &) = delete;

    QString dir() const { return m_dir; }
    engine::Database &db() { return m_db; }

    // Stores a row; its DocNum.
    int store(const StoredRow &r)
    {
        engine::Table t(m_db, mailbox::TableName);
        t.open();
        t.append();
        mime::MailMessage m;
        m.load(r.raw, !r.whole);
        // Comes first so that the assignments below win for a field both set; PRI is left alone
        // unless r.pri is 0 or more.
        mailbox::setStoredMessageFields(t, m, r.owner);
        t.fieldByName(QStringLiteral("Folder")).setAsString(r.folder);
        t.fieldByName(QStringLiteral("Message")).setAsBytes(m.save());
        t.fieldByName(QStringLiteral("Read")).setAsBoolean(r.read);
        t.fieldByName(QStringLiteral("Retrrieved")).setAsBoolean(r.whole);
        t.fieldByName(QStringLiteral("Delete")).setAsBoolean(r.markedDelete);
        t.fieldByName(QStringLiteral("Account")).setAsString(r.account);
        t.fieldByName(QStringLiteral("Received")).setAsDateTime(r.received);
        if (m.date().isValid())
            t.fieldByName(QStringLiteral("Sent")).setAsDateTime(m.date().toLocalTime());
        // Counts the bytes passed in, not those of m.save(): 120 raw bytes with size -1 give 120,
        // while size 0 stays 0.
        t.fieldByName(QStringLiteral("Size")).setAsInteger(r.size >= 0 ? r.size : int(r.raw.size()));
        t.fieldByName(QStringLiteral("PopIndex")).setAsInteger(r.whole ? 0 : 1);
        if (r.pri >= 0)
            t.fieldByName(QStringLiteral("PRI")).setAsInteger(r.pri);
        t.post();
        const int docNum = t.fieldByName(QStringLiteral("DocNum")).asInteger();
        t.close();
        return docNum;
    }

private:
    // The order matters: m_dir is initialised from m_folders, and m_db is looked up by m_dir.
    TempFolders m_folders;
    QString m_dir;
    engine::Database &m_db;
};
