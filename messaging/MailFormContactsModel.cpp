/*
 * Shows database contacts and in-memory users as one flat list, in the order chosen by the sort
 * mode. Loading reads the users at once, then sets the sort mode, which sorts them, restarts the
 * contacts query and rebuilds the rows. Contacts arrive in portions, and each portion is merged
 * with the sorted users from where the last merge stopped. A row holds just a user flag and an
 * index, so captions and addresses are looked up when asked for.
 */
#include "messaging/MailFormContactsModel.h"
#include "messaging/Logging.h"
#include "messaging/MailIcons.h"

#include "engine/Catalog.h"
#include "engine/CloseAtEnd.h"
#include "engine/Field.h"
#include "engine/Logging.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "widgets/DbLazyListModel.h"

#include <QHash>
#include <algorithm>

namespace {

// A contact's item text carries its address after this separator; the pane
// shows the part before it.
constexpr QChar AddressSeparator(0x1f);

// Negative, zero or positive, ignoring case. The user sort and the merge both rely on this one
// ordering; if they differed, users would land in the wrong places.
int compareKeys(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

}

MailContactsModel::MailContactsModel(QObject *parent) : QAbstractListModel(parent)
{
    m_contacts = new DbLazyListModel(this);
    // The lazy model keeps one text per row, so the address travels inside it and contactEntry()
    // splits it off again.
    m_contacts->setItemText([](engine::Dataset &d) {
        return d.fieldByName(QStringLiteral("LastName")).asString() + QLatin1Char(' ')
               + d.fieldByName(QStringLiteral("FirstName")).asString() + AddressSeparator
               + d.fieldByName(QStringLiteral("Email")).asString();
    });
    m_contacts->setSearchField(QStringLiteral("LastName"));
}

MailContactsModel::~MailContactsModel() = default;

void MailContactsModel::load(engine::Database *db, const QString &contactsTable, const QString &resourcesTable,
                             const QString &mailUsersTable)
{
    // Kept beyond this call: each later change of sort mode builds a new query on it, so the
    // database must outlive its use here.
    m_db = db;
    m_contactsTable = contactsTable;
    m_users.clear();
    if (m_db) {
        try {
            // The users' addresses: the first mail row of each resource.
            QHash<int, QString> addresses;
            engine::Table mailUsers(*m_db, mailUsersTable);
            mailUsers.open();
            {
                const engine::CloseAtEnd closing(mailUsers);
                for (mailUsers.first(); !mailUsers.eof(); mailUsers.next()) {
                    const int id = mailUsers.fieldByName(QStringLiteral("ResourceID")).asInteger();
                    // Without this test a later mail row of the same resource would overwrite the
                    // first one's address.
                    if (!addresses.contains(id))
                        addresses.insert(id, mailUsers.fieldByName(QStringLiteral("UserName")).asString());
                }
            }
            engine::Table resources(*m_db, resourcesTable);
            resources.open();
            const engine::CloseAtEnd closing(resources);
            for (resources.first(); !resources.eof(); resources.next()) {
                const engine::Field &description = resources.fieldByName(QStringLiteral("Description"));
                if (description.isNull())
                    continue;
                const int id = resources.fieldByName(QStringLiteral("ResourceID")).asInteger();
                // A resource without a mail row gets an empty address, which puts it ahead of the
                // other users when sorting by address.
                m_users.push_back({description.asString(), addresses.value(id), MailIcons::User});
            }
        } catch (...) {
            // The pane goes without the users; the window works without them.
            engine::logCaughtFailure(lcMessaging(), "Reading the users for the contacts pane");
            // Drops the users already added before the failure, so the pane never shows a partial
            // set.
            m_users.clear();
        }
    }
    setSortMode(m_mode);
}

void MailContactsModel::setSortMode(int mode)
{
    m_mode = mode;
    // Being stable, the sort keeps the previous order among equal keys: users sharing an address
    // stay in name order after a switch from name to address.
    std::stable_sort(m_users.begin(), m_users.end(), [this](const Entry &a, const Entry &b) {
        return compareKeys(keyOf(a), keyOf(b)) < 0;
    });
    // Must precede rebuild(), which merges whatever contact rows the restarted model holds.
    restartContacts();
    rebuild();
}

void MailContactsModel::restartContacts()
{
    if (!m_db) {
        m_contacts->setDataset(nullptr);
        return;
    }
    auto query = std::make_unique<engine::Query>(*m_db);
    // The leading column has to match what keyOf() returns for the mode, since the merge takes
    // contacts in query order and never sorts them. Sorting by type uses the name order.
    const QString order = m_mode == ByAddress ? QStringLiteral("order by Lower(Email), Lower(LastName), Lower(FirstName)")
                                              : QStringLiteral("order by Lower(LastName), Lower(FirstName), Lower(Email)");
    query->setSql({QStringLiteral("Select LastName, FirstName, Email from %1").arg(engine::quoteIdentifier(m_contactsTable)),
                   QStringLiteral("where Email is not null"), order});
    m_contacts->setDataset(std::move(query));
    m_contacts->restart();
}

QString MailContactsModel::keyOf(const Entry &e) const
{
    switch (m_mode) {
    case ByAddress:
        return e.address;
    default:
        return e.caption;
    }
}

MailContactsModel::Entry MailContactsModel::contactEntry(int contactRow) const
{
    const QString text = m_contacts->textAt(contactRow);
    // With the separator at position 9, the caption is the first 9 characters and the address
    // starts at 10. Without a separator the cut is -1, for which left() returns the whole text,
    // and the address is empty.
    const qsizetype cut = text.indexOf(AddressSeparator);
    return {text.left(cut), cut < 0 ? QString() : text.mid(cut + 1), MailIcons::Contact};
}

// Returns a user in place, or fills scratch and returns that. The caller's scratch must therefore
// live as long as the reference is used.
const MailContactsModel::Entry &MailContactsModel::entryOf(const Row &r, Entry &scratch) const
{
    if (r.user)
        return m_users[size_t(r.index)];
    scratch = contactEntry(r.index);
    return scratch;
}

// Appends contacts from up to, but not including, to, placing before each the pending users with a
// smaller key. With users b and d and contacts a and c, the result is a, b, c, and d waits because
// a contact still unread could precede it. On equal keys the contact comes first. By type, no
// users are interleaved, so all follow the last contact.
void MailContactsModel::mergeContacts(int from, int to, std::vector<Row> &into)
{
    for (int c = from; c < to; ++c) {
        if (m_mode != ByType) {
            const QString key = keyOf(contactEntry(c));
            while (m_nextUser < m_users.size() && compareKeys(keyOf(m_users[m_nextUser]), key) < 0)
                into.push_back({true, int(m_nextUser++)});
        }
        into.push_back({false, c});
    }
    m_mergedContacts = to;
    // Once every contact is in, the users left come last.
    if (!m_contacts->canFetchMore(QModelIndex()))
        while (m_nextUser < m_users.size())
            into.push_back({true, int(m_nextUser++)});
}

void MailContactsModel::rebuild()
{
    beginResetModel();
    m_rows.clear();
    // Both merge positions restart with the emptied rows; a stale one would leave out users or
    // contacts.
    m_nextUser = 0;
    m_mergedContacts = 0;
    mergeContacts(0, m_contacts->rowCount(), m_rows);
    endResetModel();
}

qint64 MailContactsModel::contactRowsRead() const
{
    return m_contacts->rowsRead();
}

int MailContactsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QString MailContactsModel::captionAt(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return QString();
    Entry scratch;
    return entryOf(m_rows[size_t(row)], scratch).caption;
}

QString MailContactsModel::addressAt(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return QString();
    Entry scratch;
    return entryOf(m_rows[size_t(row)], scratch).address;
}

int MailContactsModel::iconAt(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return -1;
    return m_rows[size_t(row)].user ? MailIcons::User : MailIcons::Contact;
}

QVariant MailContactsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return QVariant();
    Entry scratch;
    const Entry &e = entryOf(m_rows[size_t(index.row())], scratch);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return e.caption;
    case Qt::DecorationRole:
        return MailIcons::icon(e.icon);
    case Qt::ToolTipRole:
        return e.address.isEmpty() ? QVariant() : QVariant(e.address);
    case AddressRole:
        return e.address;
    case IconRole:
        return e.icon;
    default:
        return QVariant();
    }
}

bool MailContactsModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_contacts->canFetchMore(QModelIndex());
}

void MailContactsModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Even a fetch that brings no contacts can add rows, because reaching the end releases the
    // users held back.
    m_contacts->fetchMore(QModelIndex());
    // Merged into a separate list first, since beginInsertRows() needs the final count before
    // m_rows changes. New rows only go at the end, so existing row numbers stay valid.
    std::vector<Row> more;
    mergeContacts(m_mergedContacts, m_contacts->rowCount(), more);
    if (more.empty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(more.size()) - 1);
    m_rows.insert(m_rows.end(), more.begin(), more.end());
    endInsertRows();
}

// Lets a search reach contacts not read yet. A search without a hit reads all the remaining
// contacts.
QModelIndexList MailContactsModel::match(const QModelIndex &start, int role, const QVariant &value, int hits,
                                         Qt::MatchFlags flags) const
{
    QModelIndexList found = QAbstractListModel::match(start, role, value, hits, flags);
    // Only caption searches read further; for other roles the rows present decide.
    if (!found.isEmpty() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return found;
    // Not among the rows read: read on until one starts with the text (or
    // the list ends). Rows before it stay in the list, in order.
    auto *self = const_cast<MailContactsModel *>(this);
    const QString text = value.toString();
    // Exact and fixed-string searches compare the whole caption, other match types its beginning,
    // all ignoring case. This part returns one hit at most, whatever hits asks for.
    const bool exact = (flags & Qt::MatchTypeMask) == Qt::MatchExactly
                       || (flags & Qt::MatchTypeMask) == Qt::MatchFixedString;
    const auto fits = [&](int row) {
        const QString caption = captionAt(row);
        return exact ? compareKeys(caption, text) == 0 : caption.startsWith(text, Qt::CaseInsensitive);
    };
    int from = int(m_rows.size());
    while (self->canFetchMore(QModelIndex())) {
        self->fetchMore(QModelIndex());
        for (int row = from; row < int(m_rows.size()); ++row)
            if (fits(row))
                return {index(row, 0)};
        // The next pass tests only the rows its own fetch adds.
        from = int(m_rows.size());
    }
    return found;
}
