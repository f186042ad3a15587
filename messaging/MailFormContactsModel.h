#pragma once
#include <QAbstractListModel>
#include <QString>
#include <vector>

class DbLazyListModel;

namespace engine {
class Database;
}

// The mail window's contacts pane: the company's contacts that have a mail
// address and its users, in one list sorted by name, by address or by type
// (contacts before users).
//
// The contacts are read on demand, a page at a time as the list is shown or
// scrolled (DbLazyListModel over a query in the sort order): the window opens
// in the same time with ten contacts or a hundred thousand. The users (the
// firm's staff, a handful of rows) are read whole and merged into the
// contacts by the sort key: a user whose key comes after the last contact
// read so far waits until the contacts that come before it have been read.
class MailContactsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { AddressRole = Qt::UserRole, IconRole };
    enum SortMode { ByName = 0, ByAddress = 1, ByType = 2 };

    explicit MailContactsModel(QObject *parent = nullptr);
    ~MailContactsModel() override;

    // Reads afresh from the company database: the contacts table and the
    // users (resources with a description, their addresses from the mail
    // users table) named by their tables. Without a database the list is
    // empty.
    void load(engine::Database *db, const QString &contactsTable, const QString &resourcesTable,
              const QString &mailUsersTable);
    // Sorts anew (reading the contacts from the start in the new order).
    void setSortMode(int mode);
    int sortMode() const { return m_mode; }

    QString captionAt(int row) const;
    QString addressAt(int row) const;
    int iconAt(int row) const;
    // Contact rows visited in the database so far.
    qint64 contactRowsRead() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // A keyboard search: a text no row read so far starts with is looked up
    // among all contacts (by last name), read with the rows around it.
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

private:
    struct Entry {
        QString caption;
        QString address;
        int icon = 0;
    };
    struct Row {
        bool user = false;
        int index = 0;   // into the users, or the contacts model's row
    };

    void restartContacts();
    void rebuild();
    // Appends the merged rows for the contacts model's rows from..to-1.
    void mergeContacts(int from, int to, std::vector<Row> &into);
    Entry contactEntry(int contactRow) const;
    const Entry &entryOf(const Row &r, Entry &scratch) const;
    QString keyOf(const Entry &e) const;

    engine::Database *m_db = nullptr;
    QString m_contactsTable;
    DbLazyListModel *m_contacts = nullptr;
    std::vector<Entry> m_users;   // sorted by the current key
    std::vector<Row> m_rows;
    size_t m_nextUser = 0;        // the first user not yet merged
    int m_mergedContacts = 0;     // contacts model rows merged so far
    int m_mode = ByName;
};
