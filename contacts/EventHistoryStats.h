#pragma once
#include <QWidget>

class QGroupBox;
class QLabel;

namespace engine {
class DataSource;
}

// The statistics tab of the history window: one customer summed up in three
// groups, "Financial" (ledger figures, for users who may see sales values),
// "Contacts" and "Opportunities". The figures come from the data module's
// sales and contact statistics queries, which follow the customer table; the
// average sale per month, the contact interval and the win rate are worked
// out here (ActivityFigures), the same way whether the tab opens or the
// customer changes while it is shown.
class TEventHistoryStats : public QWidget
{
    Q_OBJECT

public:
    explicit TEventHistoryStats(QWidget *parent = nullptr);

    // Opens the two statistics queries and shows the figures.
    void open();
    void closeQueries();
    // Reads the figures again (the queries follow the customer by themselves).
    void refresh();

    void setValuesInHome(bool home);
    void setMoneySymbol(const QString &symbol);
    // Without the right to see sales values: no financial group, no probable
    // value, the other groups moved to the left.
    void hideMoney();

    QGroupBox *Financial = nullptr;
    QGroupBox *ContactsGroup = nullptr;
    QGroupBox *OpportunitiesGroup = nullptr;

    QLabel *OpeningBalance = nullptr;
    QLabel *CurrentBalance = nullptr;
    QLabel *TotalSales = nullptr;
    QLabel *NumberOfSales = nullptr;
    QLabel *AverageInvoice = nullptr;
    QLabel *AveragePerMonth = nullptr;

    QLabel *NoOfContacts = nullptr;
    QLabel *ByPhone = nullptr;
    QLabel *ByEmail = nullptr;
    QLabel *Meetings = nullptr;
    QLabel *FirstContact = nullptr;
    QLabel *LastContact = nullptr;
    QLabel *ContactInterval = nullptr;

    QLabel *NoOfOpportunities = nullptr;
    QLabel *ProbableValue = nullptr;
    QLabel *Converted = nullptr;
    QLabel *LostToCompetitor = nullptr;
    QLabel *WinRate = nullptr;

private:
    QString money(double units) const;

    bool m_home = true;
    QString m_symbol;
    bool m_showMoney = true;
};
