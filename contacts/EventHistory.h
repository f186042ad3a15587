#pragma once
#include <QWidget>

class DateBox;
class DbEdit;
class DbGrid;
class DbMemo;
class GradientPanel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class QToolButton;
class RecordButtonBar;
class TEventHistoryStats;

namespace engine {
class DataSource;
class Query;
}
namespace PickLists {
class PickListComboBox;
}

// The history window, the customer card of the program: for one customer at
// a time its ledger details, its contacts one by one and, on seven tabs, its
// activities (all, contacts only, open opportunities, notes), its sales
// history from the ledger, its statistics and the contacts' user fields. It
// works on the data module's customers, their contacts (EventsContactsQry),
// activities (EventsQuery) and the three per-customer summary queries, which
// follow the customer table by themselves. The frame's close box minimises
// the window; its Close button frees it.
class TEventHistory : public QWidget
{
    Q_OBJECT

public:
    enum Tab { AllHistory, ContactHistory, SalesHistory, Opportunities, Notes, Statistics, UserFields };

    explicit TEventHistory(QWidget *owner = nullptr);
    ~TEventHistory() override;

    // Handlers.
    void GoToClick();
    void EditCustChange(int index);
    void CustomerChanged();
    void ContactChanged();
    void SetContactMode(bool byContact);
    void PageChanged(int tab);
    // Sorting an activity grid by the column's stored field.
    void SortBy(int tab, int column, bool descending);
    void DateFilterClick(bool on);
    void DisplayCurrencyChange(int index);
    void PhoneClick();
    void EmailClick();
    // Opens the activity window on the grid's current activity (a new one
    // when the grid has no data row): in contact mode from the contact tab.
    void GridDblClick(int tab, bool onDataRow);
    // Reads the customer, its contacts, activities and figures again, as
    // stored now (the window came back to the front): the current customer,
    // contact and activity stay current where they still exist.
    void Reread();

    bool byContact() const { return m_byContact; }
    // The symbol money is shown with (set by the display currency).
    QString moneySymbol() const { return m_moneySymbol; }
    int helpContext() const;

    RecordButtonBar *Buttons = nullptr;
    QToolButton *GoToButton = nullptr;
    PickLists::PickListComboBox *EditCust = nullptr;
    GradientPanel *Body = nullptr;
    QGroupBox *CustomerCard = nullptr;
    QGroupBox *ContactCard = nullptr;
    DbEdit *LimitEdit = nullptr;
    DbEdit *BalanceEdit = nullptr;
    QLabel *LimitLabel = nullptr;
    QLabel *BalanceLabel = nullptr;
    DbEdit *PhoneEdit = nullptr;
    DbEdit *EmailEdit = nullptr;
    QToolButton *PriorContact = nullptr;
    QToolButton *NextContact = nullptr;
    QRadioButton *ByCustomer = nullptr;
    QRadioButton *ByContact = nullptr;
    QTabWidget *PageControl1 = nullptr;
    DbGrid *AllGrid = nullptr;
    DbGrid *ContactGrid = nullptr;
    DbGrid *SalesGrid = nullptr;
    DbGrid *OpportunityGrid = nullptr;
    QCheckBox *DateFilter = nullptr;
    DateBox *FromDate = nullptr;
    DateBox *ToDate = nullptr;
    QComboBox *DisplayCurrency = nullptr;
    DbMemo *FollowupMemo = nullptr;
    DbMemo *NoteMemo = nullptr;
    TEventHistoryStats *Stats = nullptr;

    engine::DataSource *CustSource = nullptr;
    engine::DataSource *ContactsSource = nullptr;
    engine::DataSource *EventsSource = nullptr;
    engine::DataSource *SalesSource = nullptr;

    // The activity grid of a tab (tabs 0, 1 and 3), else nullptr.
    DbGrid *activityGrid(int tab) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    QWidget *buildCards();
    void buildTabs();
    void FormCreate();
    DbGrid *makeActivityGrid(int tab);
    void reopenActivities();
    void reopenContacts();
    void showContactColumns();
    void postUserFields();
    void closeQueries();
    int orderLineIndex() const;

    bool m_byContact = false;
    bool m_customerChanging = false;
    bool m_valuesInHome = true;
    QString m_moneySymbol;
    int m_sortTab = -1;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
    bool m_openedContacts = false;
    bool m_openedResources = false;
};

// The window while open (set by whoever creates it).
extern TEventHistory *EventHistory;
