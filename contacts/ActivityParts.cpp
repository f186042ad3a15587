/*
 * Fills, reads and synchronises the customer and contact boxes of the activity windows, and turns
 * closing an MDI frame into minimising it. List items carry their number inside their text, so
 * choosing means parsing text and selecting means searching for it. Choosing a customer sets the
 * company label, and the label's text then drives the contact query. For the close box, one event
 * filter waits until the window sits in a frame and a second one then watches that frame.
 */
#include "contacts/ActivityParts.h"

#include "core/CRMData.h"
#include "core/CRMDataSql.h"
#include "core/CompanyTables.h"
#include "core/PickLists.h"
#include "core/TolvaVars.h"
#include "engine/CloseAtEnd.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "platform/Guarded.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace ActivityParts {

namespace {

// Only the first separator counts, and everything after it must be a number. With ':' the text
// "Smith, Ann: 42" gives 42, while "A: B: 7" leaves "B: 7" and gives nothing.
std::optional<int> numberAfter(const QString &text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return std::nullopt;
    bool ok = false;
    const int n = text.mid(at + 1).trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

}

void fillCustomers(PickLists::PickListComboBox *customers)
{
    customers->setLazyItems(PickLists::CustomerListModel(*CRMDataModule->CustRecs, customers));
    // Leaves no row selected, so chosenCustomer reports nothing until one is picked.
    customers->setCurrentIndex(-1);
}

std::optional<int> chosenCustomer(const QComboBox *customers)
{
    return customers->currentIndex() < 0 ? std::nullopt : numberAfter(customers->currentText(), u';');
}

std::optional<int> chosenNumber(const QComboBox *list)
{
    return list->currentIndex() < 0 ? std::nullopt : numberAfter(list->currentText(), u':');
}

void selectNumbered(QComboBox *list, const QVariant &number)
{
    // Cleared first, so that an invalid number or a number not in the list ends with no selection.
    list->setCurrentIndex(-1);
    if (!number.isValid())
        return;
    const int wanted = number.toInt();
    for (int i = 0; i < list->count(); ++i) {
        // An item without a readable number yields an empty optional, which never equals a number,
        // not even 0.
        if (numberAfter(list->itemText(i), u':') == wanted) {
            list->setCurrentIndex(i);
            return;
        }
    }
}

void fillContacts(engine::Query &contactsQuery, QComboBox *contacts, const QString &company)
{
    // Closed before the parameter changes, so that open() below reads the rows of the new company.
    contactsQuery.close();
    contactsQuery.params().setValue(QStringLiteral("CustCo"), company);
    // Set up before open(), so that the closing is tied to leaving the function, even when reading
    // a row throws.
    const engine::CloseAtEnd closeQuery(contactsQuery);
    contactsQuery.open();
    contacts->clear();
    for (contactsQuery.first(); !contactsQuery.eof(); contactsQuery.next())
        contacts->addItem(PickLists::ContactItem(contactsQuery.fieldByName(QStringLiteral("LastName")).asString(),
                                                 contactsQuery.fieldByName(QStringLiteral("FirstName")).asString(),
                                                 contactsQuery.fieldByName(QStringLiteral("ContactID")).asInteger()));
    // A combo box selects the first item added to an empty list by itself; this undoes that, so no
    // contact looks chosen.
    contacts->setCurrentIndex(-1);
}

void customerChosen(PickLists::PickListComboBox *customers, QLabel *company, engine::Query &contactsQuery,
                    QComboBox *contacts)
{
    // Text counts only when a row is selected; otherwise an empty item is passed on.
    const QString item = customers->currentIndex() < 0 ? QString() : customers->currentText();
    // The label must be set before the contacts are read, since the next call takes the company
    // from it.
    company->setText(PickLists::CustomerCompany(item));
    fillContacts(contactsQuery, contacts, company->text());
}

void showCustomer(PickLists::PickListComboBox *customers, QLabel *company, engine::Query &contactsQuery,
                  QComboBox *contacts, const QVariant &identity)
{
    customers->setCurrentIndex(-1);
    if (!identity.isValid())
        return;
    // The customer's code by its identity (one indexed read, not a walk of
    // the list), then its item by code.
    engine::Table &table = *CRMDataModule->CustRecs;
    // The table is shared with other code: it is opened only when found closed, and the guard
    // returns it to the state it was in.
    const engine::CloseAtEnd closeCustomers(table, engine::CloseAtEnd::AsFound);
    if (!table.isActive())
        table.open();
    // The Status column is the one matched against the identity, as a double, and the Customer
    // column gives the code.
    const QVariant code =
        table.lookup(QStringLiteral("Status"), double(identity.toInt()), QStringLiteral("Customer"));
    if (!code.isValid())
        return;
    const int row = customers->findCustomerCode(code.toString().trimmed());
    if (row < 0)
        return;
    // Selecting a row from code is not a user's choice, so the label and contacts are filled by
    // calling customerChosen directly.
    customers->setCurrentIndex(row);
    customerChosen(customers, company, contactsQuery, contacts);
}

void focusFirstBox(QWidget *window, std::initializer_list<QWidget *> boxes, bool onlyWhenOutside)
{
    if (onlyWhenOutside) {
        // focusWidget() remembers the window's last focused child even while another window is
        // active. A disabled child does not count, as it could take no typing.
        const QWidget *focus = window->focusWidget();
        if (focus && focus->isEnabled() && window->isAncestorOf(focus))
            return;
    }
    for (QWidget *box : boxes) {
        // Null entries are skipped, so a caller may list boxes that do not exist.
        if (box && box->isEnabled() && box->focusPolicy() != Qt::NoFocus) {
            box->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

std::unique_ptr<engine::Table> activitiesTable()
{
    auto t = std::make_unique<engine::Table>();
    t->setSessionName(QStringLiteral("CRMSession"));
    t->setDatabaseName(QStringLiteral("CRMDB"));
    // The name is built from the company open at this moment; a table made earlier does not follow
    // a later change of CurrentFileStub.
    t->setTableName(CompanyTables::tableName(TolvaVars::CurrentFileStub, CompanyTables::Suffix::Events));
    return t;
}

std::unique_ptr<engine::Query> companyContactsQuery()
{
    auto q = std::make_unique<engine::Query>();
    q->setSessionName(QStringLiteral("CRMSession"));
    q->setDatabaseName(QStringLiteral("CRMDB"));
    q->setSql(CRMDataSql::eventsContacts(TolvaVars::CurrentFileStub));
    q->setRequestLive(true);
    return q;
}

namespace {

// Watches one MDI frame: its close box and its Close command minimise it.
class MinimiseOnClose : public QObject
{
public:
    // Owned by the frame, so the filter and its connections go when the frame goes.
    explicit MinimiseOnClose(QMdiSubWindow *frame) : QObject(frame), m_frame(frame)
    {
        frame->installEventFilter(this);
        if (QMenu *menu = frame->systemMenu()) {
            for (QAction *a : menu->actions()) {
                // Close is recognised by its standard shortcut or by its text without the
                // mnemonic, so "&Close" matches. The shortcut still finds it when the text is
                // translated.
                if (a->shortcut() == QKeySequence(QKeySequence::Close)
                    || a->text().remove(u'&').compare(QStringLiteral("Close"), Qt::CaseInsensitive) == 0) {
                    // Removes the frame's own reaction to the command; without this the window
                    // would close as well as minimise.
                    QObject::disconnect(a, &QAction::triggered, frame, nullptr);
                    connect(a, &QAction::triggered, this, [this] { minimise(); });
                }
            }
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Once the frame is being destroyed the pointer is null, nothing matches and the event
        // passes on.
        if (watched != m_frame.data())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            const QStyle::SubControl hit = titleBarControl(mouse->position().toPoint());
            // A single click on the icon is left alone so that the system menu still opens; only
            // the double click counts as closing.
            const bool closing = hit == QStyle::SC_TitleBarCloseButton
                                 || (hit == QStyle::SC_TitleBarSysMenu && event->type() == QEvent::MouseButtonDblClick);
            if (!closing)
                return false;
            // The press is swallowed without acting, and the release or double click minimises.
            // Returning true keeps these events from the frame, which would otherwise close
            // itself.
            if (event->type() != QEvent::MouseButtonPress)
                minimise();
            return true;
        }
        default:
            return false;
        }
    }

private:
    QStyle::SubControl titleBarControl(const QPoint &at) const
    {
        // While maximised no point counts as title bar, so mouse events go through untouched.
        if (m_frame->isMaximized())
            return QStyle::SC_None;
        // Rebuilds the title bar's style option from the frame's present state, so that the
        // style's hit test can tell which button lies under the point.
        QStyleOptionTitleBar opt;
        opt.initFrom(m_frame);
        opt.subControls = QStyle::SC_All;
        opt.titleBarFlags = m_frame->windowFlags();
        opt.titleBarState = int(m_frame->windowState());
        opt.text = m_frame->windowTitle();
        opt.icon = m_frame->windowIcon();
        QStyle *style = m_frame->style();
        const int height = style->pixelMetric(QStyle::PM_TitleBarHeight, &opt, m_frame);
        const int border = m_frame->isMinimized() ? 0 : style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, &opt, m_frame);
        // With a width of 300, a border of 4 and a title height of 26 this is a 292 by 22 bar at
        // (4, 4). A minimised frame counts no border.
        opt.rect = QRect(border, border, m_frame->width() - 2 * border, height - border);
        if (!opt.rect.contains(at))
            return QStyle::SC_None;
        return style->hitTestComplexControl(QStyle::CC_TitleBar, &opt, at, m_frame);
    }

    void minimise()
    {
        if (m_frame)
            m_frame->showMinimized();   // the frame, minimised in its MDI area
    }

    // A QWidget pointer: while the frame is being destroyed it is no longer
    // a QMdiSubWindow, and events still reach this filter.
    QPointer<QWidget> m_frame;
};

class FrameWatch : public QObject
{
public:
    explicit FrameWatch(QWidget *window) : QObject(window), m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A window is usually built before it has a frame, so each change of parent and each show
        // is a chance to find one.
        if (watched == m_window && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
            attach();
        return false;
    }

private:
    void attach()
    {
        auto *frame = qobject_cast<QMdiSubWindow *>(m_window->parentWidget());
        // The same frame is not given a second filter, whereas a window moved to another frame
        // gets a new one there.
        if (!frame || frame == m_frame)
            return;
        m_frame = frame;
        new MinimiseOnClose(frame);
    }

    QWidget *m_window;
    QPointer<QWidget> m_frame;
};

}

void minimiseOnCloseBox(QWidget *window)
{
    // The window owns the watch. Nothing is attached yet, even if a frame already exists: that
    // waits for the next change of parent or show.
    new FrameWatch(window);
}

}
