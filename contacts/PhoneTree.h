#pragma once
#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <vector>

class DbLazyListModel;

namespace engine {
struct Bookmark;
class Table;
}

// The dialler's tree: the contacts with at least one phone, in name order,
// each with its phones (Phone1 .. Phone5 that are set, in that order) as
// children carrying the picture of their phone type. The contacts are read a
// page at a time as the view scrolls (a lazy list over the contacts' name
// index); a contact's phones come with its row, so opening a node reads
// nothing.
class PhoneTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles { ContactIdRole = Qt::UserRole + 1 };

    explicit PhoneTreeModel(QObject *parent = nullptr);
    ~PhoneTreeModel() override;

    // Starts reading again from the first contact.
    void restart();
    // The top-level row of the contact at the bookmark, read with the
    // contacts around it when needed; -1 when it is not listed.
    int rowOfBookmark(const engine::Bookmark &b);
    // The contacts table the list reads through (its cursor may be moved).
    engine::Table &table() const;
    DbLazyListModel *contacts() const { return m_contacts; }

    // The five phone-type pictures (see ContactFields::phoneTypeIcon).
    static const QList<QIcon> &phoneIcons();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    struct Phone {
        QString number;
        int type = -1;
    };
    struct Contact {
        int contactId = 0;
        std::vector<Phone> phones;
    };
    const Contact *contactAt(int row) const;

    DbLazyListModel *m_contacts = nullptr;
    QHash<qint64, Contact> m_details;   // by the row's record number
};
