/*
 * Turns customer, contact and user rows into single texts that carry a number, takes the parts out
 * again and paints the items without the number. The separators bind both halves: a change in how
 * an item is made has to be matched where it is read. Lists are filled by walking a dataset into
 * strings or, for customers, through a lazy model that reads from its own table. The combo box
 * handles both and tells them apart by casting its model.
 */
#include "core/PickLists.h"

#include "engine/CloseAtEnd.h"
#include "engine/Dataset.h"
#include "engine/Table.h"
#include "widgets/DbDatasetWalk.h"
#include "widgets/DbLazyListModel.h"

#include <QAbstractItemView>

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <cmath>
#include <optional>

namespace PickLists {

// "AB", "Acme" and 57.0 give "AB    :Acme;57". A code longer than 6 characters is not cut here;
// CustomerCodePart reads it back whole, while CustomerCode returns its first 6 characters.
QString CustomerItem(const QString &code, const QString &company, double identity)
{
    QString padded = code;
    while (padded.size() <= 5)
        padded += QLatin1Char(' ');
    // The identity comes as a floating-point number. Rounding it to an integer before printing
    // keeps decimals and exponents out of the text, which numberAfter could not convert back.
    return padded + QLatin1Char(':') + company + QLatin1Char(';')
           + QString::number(qint64(std::nearbyint(identity)));
}

QString ContactItem(const QString &lastName, const QString &firstName, int contactId)
{
    return lastName + QStringLiteral(", ") + firstName + QLatin1Char(':') + QString::number(contactId);
}

QString UserItem(const QString &description, int resourceId)
{
    return description + QLatin1Char(':') + QString::number(resourceId);
}

namespace {

// Gives 0 when the separator is missing and also when the rest is not a whole number that fits an
// int, so callers cannot tell these cases from a stored 0. "Lee, Ann:12" with ":" gives 12.
int numberAfter(const QString &item, QChar separator)
{
    const qsizetype at = item.indexOf(separator);
    if (at < 0)
        return 0;
    return item.mid(at + 1).trimmed().toInt();
}

}

int CustomerIdentity(const QString &item)
{
    return numberAfter(item, QLatin1Char(';'));
}

// Relies on the padding done by CustomerItem: with a code of up to 6 characters the colon stands
// at position 6, just outside the part taken.
QString CustomerCode(const QString &item)
{
    return item.left(6).trimmed();
}

QString CustomerCodePart(const QString &item)
{
    return ReadablePart(item).trimmed();
}

QString CustomerCompany(const QString &item)
{
    const qsizetype colon = item.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return QString();
    const qsizetype semi = item.indexOf(QLatin1Char(';'));
    // A missing ";" gives -1, which is also less than colon, so the rest of the item then counts
    // as the company.
    if (semi < colon)
        return item.mid(colon + 1);
    // In "AB    :Acme;57" colon is 6 and semi is 11, so 4 characters are taken from position 7:
    // "Acme".
    return item.mid(colon + 1, semi - colon - 1);
}

int ContactNumber(const QString &item)
{
    return numberAfter(item, QLatin1Char(':'));
}

int UserNumber(const QString &item)
{
    return numberAfter(item, QLatin1Char(':'));
}

QString ReadablePart(const QString &item)
{
    const qsizetype colon = item.indexOf(QLatin1Char(':'));
    return colon < 0 ? item : item.left(colon);
}

namespace {

// Walks a table from its first row, calling `read` on each row. An open table
// keeps its current row; a closed one is opened and closed again.
QStringList walk(engine::Dataset &d, const std::function<QString(engine::Dataset &)> &read)
{
    QStringList items;
    auto collect = [&] {
        for (d.first(); !d.eof(); d.next())
            items << read(d);
    };
    if (d.isActive()) {
        DbDatasetWalk keep(d);
        collect();
    } else {
        // Set up before the open, so that the dataset is also closed when reading a row throws.
        const engine::CloseAtEnd closeAfter(d);
        d.open();
        collect();
    }
    return items;
}

QString text(engine::Dataset &d, const char *name)
{
    return d.fieldByName(QString::fromLatin1(name)).asString();
}

}

// The number in a customer item comes from the Status field. CustomerListModel builds its items by
// the same rule, and the two have to stay alike for the reading functions to work on both.
QStringList CustomerItems(engine::Dataset &customers)
{
    return walk(customers, [](engine::Dataset &d) {
        return CustomerItem(text(d, "Customer"), text(d, "Company"),
                            d.fieldByName(QStringLiteral("Status")).asFloat());
    });
}

DbLazyListModel *CustomerListModel(const engine::Table &customers, QObject *parent)
{
    auto table = std::make_unique<engine::Table>();
    table->setSessionName(customers.sessionName());
    // A database known by name is passed on by name; otherwise the new table is given the database
    // object of the original.
    if (!customers.databaseName().isEmpty())
        table->setDatabaseName(customers.databaseName());
    else
        table->setDatabase(customers.database());
    table->setTableName(customers.tableName());
    table->setIndexName(customers.indexName());
    auto *model = new DbLazyListModel(parent);
    model->setDataset(std::move(table));
    // rowOfKey is called with customer codes, so the search field has to be the one that holds
    // them.
    model->setSearchField(QStringLiteral("Customer"));
    model->setItemText([](engine::Dataset &d) {
        return CustomerItem(text(d, "Customer"), text(d, "Company"), d.fieldByName(QStringLiteral("Status")).asFloat());
    });
    return model;
}

QStringList ContactItems(engine::Dataset &contacts)
{
    return walk(contacts, [](engine::Dataset &d) {
        return ContactItem(text(d, "LastName"), text(d, "FirstName"),
                           d.fieldByName(QStringLiteral("ContactID")).asInteger());
    });
}

QStringList UserItems(engine::Dataset &resources)
{
    return walk(resources, [](engine::Dataset &d) {
        return UserItem(text(d, "Description"), d.fieldByName(QStringLiteral("ResourceID")).asInteger());
    });
}

void DrawCustomerItem(QPainter &painter, const QRect &rect, const QString &item)
{
    const int x = rect.left() + 50;
    painter.drawLine(x, rect.top(), x, rect.bottom());
    const QFontMetrics fm = painter.fontMetrics();
    // drawText takes the baseline as its y, so the font's ascent is added to the 2-pixel margin:
    // with top 20 and ascent 11 the baseline is 33. The texts are not shortened to fit; a caller
    // that needs them kept inside rect has to clip.
    const int baseline = rect.top() + 2 + fm.ascent();
    painter.drawText(rect.left() + 2, baseline, ReadablePart(item));
    painter.drawText(rect.left() + 55, baseline, CustomerCompany(item));
}

void DrawNamedItem(QPainter &painter, const QRect &rect, const QString &item)
{
    const QFontMetrics fm = painter.fontMetrics();
    painter.drawText(rect.left() + 2, rect.top() + 2 + fm.ascent(), ReadablePart(item));
}

PickListDelegate::PickListDelegate(Kind kind, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_kind(kind)
{
}

void PickListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString item = opt.text;
    // The text is removed before the style draws; otherwise the style would paint the full item,
    // number included, under the readable parts.
    opt.text.clear();
    // Background and selection from the style, then the readable parts.
    const QStyle *style = opt.widget ? opt.widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    // The view goes on using this painter for its other items, so the font and pen set here have
    // to be undone.
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                         : QPalette::Text));
    if (m_kind == Customers)
        DrawCustomerItem(*painter, opt.rect, item);
    else
        DrawNamedItem(*painter, opt.rect, item);
    painter->restore();
}

PickListComboBox::PickListComboBox(PickListDelegate::Kind kind, QWidget *parent)
    : QComboBox(parent)
    , m_kind(kind)
{
    // The delegate paints the items of the opened list; the closed box is painted by paintEvent.
    setItemDelegate(new PickListDelegate(kind, this));
}

void PickListComboBox::setLazyItems(DbLazyListModel *model)
{
    // As the model's parent the box deletes it. The restart comes last, when the box already shows
    // the model and is attached to it.
    model->setParent(this);
    setModel(model);
    DbLazyListModel::attach(model, this);
    model->restart();
}

int PickListComboBox::addSortedItem(const QString &item)
{
    if (auto *lazy = qobject_cast<DbLazyListModel *>(model())) {
        // The row is stored already: the list reads again around it.
        lazy->restart();
        // Just the code part of the item is used; the row's place follows from the table's order.
        return lazy->rowOfKey(CustomerCodePart(item));
    }
    int at = 0;
    // Equal items are passed, so a new one goes behind them: "b" added to "A", "B", "C" gets index
    // 2. The search stops at the first greater item and so needs a list that is already sorted.
    while (at < count() && QString::compare(itemText(at), item, Qt::CaseInsensitive) <= 0)
        ++at;
    insertItem(at, item);
    return at;
}

void PickListComboBox::setSortedItems(const QStringList &items)
{
    QStringList sorted = items;
    // The same comparison as in addSortedItem, so later insertions find a matching order. Items
    // that differ just in letter case keep the order they were given in.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    clear();
    addItems(sorted);
}

int PickListComboBox::findCustomerCode(const QString &code) const
{
    if (auto *lazy = qobject_cast<DbLazyListModel *>(model()))
        return code.isEmpty() ? -1 : lazy->rowOfKey(code);
    // Unlike the sorting, this comparison heeds letter case.
    for (int i = 0; i < count(); ++i)
        if (CustomerCodePart(itemText(i)) == code)
            return i;
    return -1;
}

void PickListComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QString item = opt.currentText;
    opt.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect text = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // The drawing functions do not shorten long texts, so the clip keeps a long company name off
    // the drop-down arrow.
    painter.setClipRect(text);
    // With nothing chosen the box stays blank; drawing an empty customer item would still leave
    // its vertical line.
    if (item.isEmpty())
        return;
    if (m_kind == PickListDelegate::Customers)
        DrawCustomerItem(painter, text.adjusted(0, 0, 0, 0), item);
    else
        DrawNamedItem(painter, text, item);
}

}
