#pragma once
#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QWidget;

namespace engine {
class Query;
class Table;
}
namespace PickLists {
class PickListComboBox;
}

// What the activity and notes windows share: the customer list and the
// company label beside it, the contact list of the chosen customer's company
// (a query of the window's own on the company's contacts), the reading back
// of the chosen numbers and the close box that only minimises.
namespace ActivityParts {

// The customers of the open company, read as the list is shown.
void fillCustomers(PickLists::PickListComboBox *customers);

// The number a pick list's text carries: after the first ";" for customers,
// after the first ":" for contacts and users; none when the text holds no
// valid number (nothing chosen).
std::optional<int> chosenCustomer(const QComboBox *customers);
std::optional<int> chosenNumber(const QComboBox *list);

// Selects the first item whose number (after the first ":") is `number`;
// none when no item has it.
void selectNumbered(QComboBox *list, const QVariant &number);

// The contact list of a company: the query's CustCo set to the company, one
// contact item per row in the query's order, the query closed again.
void fillContacts(engine::Query &contactsQuery, QComboBox *contacts, const QString &company);

// A customer chosen from the list: the company label takes the item's
// company and the contact list is read again for it.
void customerChosen(PickLists::PickListComboBox *customers, QLabel *company, engine::Query &contactsQuery,
                    QComboBox *contacts);

// Shows the customer of an activity: the first customer (in code order)
// whose identity is `identity`, its company in the label and its contacts;
// nothing chosen when there is none.
void showCustomer(PickLists::PickListComboBox *customers, QLabel *company, engine::Query &contactsQuery,
                  QComboBox *contacts, const QVariant &identity);

// Puts the focus in the first of the boxes that can take it (enabled), so
// that typing goes into the window; with `onlyWhenOutside`, only when the
// focus is not inside the window already.
void focusFirstBox(QWidget *window, std::initializer_list<QWidget *> boxes, bool onlyWhenOutside = false);

// The activities table of the open company, on the main session.
std::unique_ptr<engine::Table> activitiesTable();
// The live contact query "where Company =:CustCo" of the open company.
std::unique_ptr<engine::Query> companyContactsQuery();

// The frame's close box, its system menu's Close (Ctrl+F4 too) and a double
// click on its icon minimise the working window instead of closing it; only
// the window's own Close button (or the program) frees it. Installed on the
// window's MDI frame once the window sits in one.
void minimiseOnCloseBox(QWidget *window);

}
