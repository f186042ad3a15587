#pragma once
#include <QList>
#include <QStringList>
#include <QWidget>

// Stands in for the navigation bar until the shared bar widget arrives: a
// hidden widget (the bar shows only after log-on) that keeps each page's
// caption and its buttons' captions in order, so that start-up can take away
// the buttons the database server refuses.
class TNavigationBarStandIn : public QWidget
{
    Q_OBJECT

public:
    struct Page {
        QString caption;
        QStringList buttons;
    };

    enum PageIndex { MarketingPage, EntitiesPage, ActivitiesPage, DiaryPage, CommunicationsPage, ToolsPage };
    enum ToolsButton { NetworkSettingsButton, AccountsLinkButton, ImportDataButton, BackupButton, RestoreButton,
                       InvoiceSettingsButton };

    explicit TNavigationBarStandIn(QWidget *parent = nullptr);

    QList<Page> Pages;
};
