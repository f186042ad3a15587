#pragma once
#include "sales/FunnelData.h"

#include <QHash>
#include <QWidget>

#include <memory>

class DateBox;
class DbGrid;
class DbMemo;
class FunnelChart;
class QComboBox;
class QPushButton;
class TJvDesktopAlert;

namespace engine {
class DataSource;
class Database;
class Table;
}
namespace reports {
class Report;
}

// "Sales Funnel": the open activities of a date range by sales stage, as a
// funnel of bars (count, value or probable value), with the activities in a
// grid below. A click on a bar pops up the activity's details for 7 seconds.
class TSalesFunnel : public QWidget
{
    Q_OBJECT

public:
    // Where the activities (stub + "EV", the resources stub + "VR") and the
    // customers (core + "RA") lie; by default the open company's.
    struct Tables {
        engine::Database *crm = nullptr;
        QString stub;
        engine::Database *accounts = nullptr;
        QString core;
    };
    explicit TSalesFunnel(QWidget *parent = nullptr);
    TSalesFunnel(const Tables &tables, QWidget *parent = nullptr);
    ~TSalesFunnel() override;

    QSize sizeHint() const override { return QSize(760, 560); }

    DateBox *FromDate, *ToDate;
    QComboBox *DisplayBox;   // "Events", "Raw Value", "Fcst. Value"
    QPushButton *CloseButton, *PrintButton, *HelpButton, *ExplainButton;
    QPushButton *LeftButton, *RightButton;   // "<" and ">"
    FunnelChart *Chart;
    DbGrid *Grid;
    DbMemo *Comments;
    std::unique_ptr<engine::Table> events;

    void Draw();
    void DatesChanged();
    void BarClicked(int eventId, const QPoint &globalPos);
    void PrintClick();
    // The funnel report as Print previews it.
    std::unique_ptr<reports::Report> funnelReport();
    // The pop-ups the window owns that are showing.
    QList<TJvDesktopAlert *> openAlerts() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void openTables();
    void closeAlerts();
    double activityValue() const;
    // The code of the customer whose number is given ("" when none).
    QString customerCode(int customerId);

    Tables m_tables;
    std::unique_ptr<engine::Table> m_resources;
    std::unique_ptr<engine::Table> m_customers;
    std::unique_ptr<engine::DataSource> m_source;
    QHash<int, QString> m_customerCodes;   // for the chart drawn last
};

// The funnel window the main window opened (null when none is open).
extern TSalesFunnel *SalesFunnel;
