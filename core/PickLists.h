#pragma once
#include <QComboBox>
#include <QStringList>
#include <QStyledItemDelegate>

class QPainter;
class QRect;

namespace engine {
class Dataset;
class Table;
}
class DbLazyListModel;

// Pick lists of customers, contacts and users. An item carries the number it
// stands for in its text and is drawn without it:
//   customer  "CODE  :Company;57"  (code padded with blanks to 6 characters)
//   contact   "Lee, Ann:12"
//   user      "Ann Lee:3"
// A code holding ":", a company holding ":" or ";", or a contact or user name
// holding ":" cannot be read back correctly.
namespace PickLists {

// Making items.
QString CustomerItem(const QString &code, const QString &company, double identity);
QString ContactItem(const QString &lastName, const QString &firstName, int contactId);
QString UserItem(const QString &description, int resourceId);

// Reading items back.
int CustomerIdentity(const QString &item);   // the text after the first ";" as an integer (0 when none)
QString CustomerCode(const QString &item);    // the first 6 characters, blanks trimmed
QString CustomerCodePart(const QString &item); // the text before the first ":", trimmed
QString CustomerCompany(const QString &item); // between the first ":" and the first ";"
int ContactNumber(const QString &item);       // the text after the first ":" as an integer
int UserNumber(const QString &item);          // the same rule for user items
QString ReadablePart(const QString &item);    // the text before the first ":"

// Filling lists by walking a table from its first row in its index order. A
// table that is open keeps its current row (bookmark, bound controls paused);
// a closed one is opened for the walk and closed again.
// Customer rows: fields Customer, Company, Status.
QStringList CustomerItems(engine::Dataset &customers);
// Contact rows: fields LastName, FirstName, ContactID.
QStringList ContactItems(engine::Dataset &contacts);
// Resource rows: fields Description, ResourceID.
QStringList UserItems(engine::Dataset &resources);

// The customer items of the table `customers` names (its session, database,
// table and index), read a page at a time as the list is shown: the list of
// a company of any size opens at once. The model reads through a table of
// its own, so `customers` keeps its row.
DbLazyListModel *CustomerListModel(const engine::Table &customers, QObject *parent);

// Drawing one item into rect: customers get a vertical line 50 pixels from
// the left edge, the code at 2,2 and the company at 55,2; contacts and users
// the readable part at 2,2. The pen and font are the painter's.
void DrawCustomerItem(QPainter &painter, const QRect &rect, const QString &item);
void DrawNamedItem(QPainter &painter, const QRect &rect, const QString &item);

// A delegate for combo boxes and list views showing pick-list items: paints
// the selection background, then the item as above.
class PickListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum Kind { Customers, Named };
    explicit PickListDelegate(Kind kind, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Kind m_kind;
};

// A drop-down list of pick-list items that draws them, closed and open,
// without their numbers, and keeps its items sorted (letter case ignored)
// when they are added through addSortedItem. Over a list read on demand
// (setLazyItems) the items come from the table in its order, and finding or
// adding an item reads the rows around it.
class PickListComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PickListComboBox(PickListDelegate::Kind kind, QWidget *parent = nullptr);
    PickListDelegate::Kind kind() const { return m_kind; }
    // Inserts the item at its sorted place and gives its index.
    int addSortedItem(const QString &item);
    void setSortedItems(const QStringList &items);
    // The items of a list model read on demand (the box takes the model).
    void setLazyItems(DbLazyListModel *model);
    // The first customer item whose code part equals code; -1 when none.
    int findCustomerCode(const QString &code) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PickListDelegate::Kind m_kind;
};

}
