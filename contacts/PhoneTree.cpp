/*
 * Presents a flat lazy contact list as a two-level tree. Reading a row through the list's
 * item-text callback also stores that contact's phones in m_details. An index's internalId tells
 * the levels apart: 0 for a contact, the owning contact's record number for a phone. Contact rows
 * can shift as more are inserted, so phones are tied to record numbers and parent looks the row up
 * afresh. The list's reset, insert and remove signals are passed on as this model's own.
 */
#include "contacts/PhoneTree.h"

#include "contacts/ActivityImages.h"
#include "contacts/ContactFields.h"
#include "engine/Table.h"
#include "widgets/DbLazyListModel.h"


PhoneTreeModel::PhoneTreeModel(QObject *parent) : QAbstractItemModel(parent)
{
    m_contacts = new DbLazyListModel(this);
    std::unique_ptr<engine::Table> table = ContactFields::contactsByName();
    table->setFilter(QStringLiteral("(Phone1 <> '') or (Phone2 <> '') or (Phone3 <> '') or (Phone4 <> '') or "
                                    "(Phone5 <> '')"));
    table->setFiltered(true);
    m_contacts->setDataset(std::move(table));
    m_contacts->setSearchField(QStringLiteral("LastName"));
    // Each row read brings its phones along.
    m_contacts->setItemText([this](engine::Dataset &d) {
        Contact c;
        c.contactId = d.fieldByName(QStringLiteral("ContactID")).asInteger();
        // Unset phones are skipped, so child rows have no gaps: with Phone1 and Phone3 set, Phone3
        // is child row 1. A null type is kept as -1.
        for (int n = 1; n <= 5; ++n) {
            const QString number = d.fieldByName(QStringLiteral("Phone%1").arg(n)).asString();
            if (number.isEmpty())
                continue;
            const engine::Field &type = d.fieldByName(QStringLiteral("PhoneType%1").arg(n));
            c.phones.push_back({number, type.isNull() ? -1 : type.asInteger()});
        }
        m_details.insert(d.bookmark().recordId, std::move(c));
        return ContactFields::displayName(d);
    });

    DbLazyListModel *source = m_contacts;
    // Contact rows match the list's rows one to one, so row numbers pass through unchanged under
    // the invisible root. Each begin call must be paired with its end call, or attached views lose
    // track.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { beginRemoveRows({}, first, last); });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
}

PhoneTreeModel::~PhoneTreeModel() = default;

void PhoneTreeModel::restart()
{
    m_contacts->restart();
}

int PhoneTreeModel::rowOfBookmark(const engine::Bookmark &b)
{
    return m_contacts->rowOfBookmark(b);
}

engine::Table &PhoneTreeModel::table() const
{
    // The cast holds because the constructor gives the list a Table; another kind of dataset there
    // would make it invalid.
    return static_cast<engine::Table &>(*m_contacts->dataset());
}

const QList<QIcon> &PhoneTreeModel::phoneIcons()
{
    static const QList<QIcon> icons = [] {
        struct Look {
            QColor colour;
            char letter;
        };
        // The icon number from phoneTypeIcon indexes this order in data, so entries may not be
        // moved here alone.
        const Look looks[] = {{QColor(0x2e, 0x7d, 0x32), 'T'}, {QColor(0x15, 0x65, 0xc0), 'M'},
                              {QColor(0x6d, 0x4c, 0x41), 'F'}, {QColor(0xef, 0x6c, 0x00), 'H'},
                              {QColor(0x75, 0x75, 0x75), 'A'}};
        QList<QIcon> list;
        for (const Look &look : looks)
            list << ActivityImages::markedPicture(look.colour, QString(QChar::fromLatin1(look.letter)));
        return list;
    }();
    return icons;
}

// Null when the row's details have not been stored. The pointer goes into m_details and must not
// be kept across a row read, whose insert can move the entries.
const PhoneTreeModel::Contact *PhoneTreeModel::contactAt(int row) const
{
    const auto it = m_details.constFind(m_contacts->bookmarkAt(row).recordId);
    return it == m_details.cend() ? nullptr : &*it;
}

// For a contact at row 7 with record number 42, the second phone gets row 1 and id 42. A phone as
// parent gives an invalid index, since the tree stops at two levels.
QModelIndex PhoneTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_contacts->rowCount() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0)
        return {};
    const Contact *c = contactAt(parent.row());
    if (!c || row >= int(c->phones.size()))
        return {};
    // A phone carries its contact's record number.
    return createIndex(row, 0, quintptr(m_contacts->bookmarkAt(parent.row()).recordId));
}

// If three contacts are inserted above that one, id 42 is found at row 10, so the phone's index
// still leads to its contact without being remade.
QModelIndex PhoneTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    engine::Bookmark b;
    b.recordId = qint64(child.internalId());
    const int row = const_cast<PhoneTreeModel *>(this)->m_contacts->rowOfBookmark(b);
    return row < 0 ? QModelIndex() : createIndex(row, 0, quintptr(0));
}

int PhoneTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_contacts->rowCount();
    if (parent.internalId() != 0)
        return 0;
    const Contact *c = contactAt(parent.row());
    return c ? int(c->phones.size()) : 0;
}

int PhoneTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool PhoneTreeModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant PhoneTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == 0) {
        if (role == Qt::DisplayRole)
            return m_contacts->data(m_contacts->index(index.row(), 0), role);
        if (role == ContactIdRole) {
            const Contact *c = contactAt(index.row());
            return c ? c->contactId : 0;
        }
        return {};
    }
    // The parent is looked up before contactAt because that search may read rows and add to
    // m_details, which could leave an earlier pointer dangling.
    const QModelIndex owner = parent(index);
    const Contact *c = owner.isValid() ? contactAt(owner.row()) : nullptr;
    if (!c || index.row() >= int(c->phones.size()))
        return {};
    const Phone &phone = c->phones[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return phone.number;
    case Qt::DecorationRole: {
        // A negative icon number means no picture and must not reach at, which needs a valid list
        // position.
        const int icon = ContactFields::phoneTypeIcon(phone.type);
        return icon < 0 ? QVariant() : QVariant(phoneIcons().at(icon));
    }
    case ContactIdRole:
        return c->contactId;
    default:
        return {};
    }
}

bool PhoneTreeModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_contacts->canFetchMore({});
}

void PhoneTreeModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        m_contacts->fetchMore({});
}
