/*
 * Builds a hidden, fixed-width widget whose constructor fills Pages once with the captions of six
 * pages and their buttons; it paints nothing itself.
 */
#include "app/NavigationBarStandIn.h"

TNavigationBarStandIn::TNavigationBarStandIn(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("JvOutlookBar1"));
    setFixedWidth(105);
    // The order must match PageIndex and ToolsButton: ToolsPage is entry 5 here, and BackupButton
    // is entry 3 of its buttons, "Backup Data Files". Qt button captions write one plain ampersand
    // as &&.
    Pages = {
        {QStringLiteral("Marketing"),
         {QStringLiteral("Campaigns \r\n&& Projects"), QStringLiteral("Sales Forecasting"),
          QStringLiteral("Sales Funnel")}},
        {QStringLiteral("Entities"),
         {QStringLiteral("Company"), QStringLiteral("Personnel"), QStringLiteral("Customers"),
          QStringLiteral("Contacts")}},
        {QStringLiteral("Activities && Events"),
         {QStringLiteral("Event History"), QStringLiteral("Event Entry"), QStringLiteral("Notes Entry"),
          QStringLiteral("Sales Invoice"), QStringLiteral("Customer Payment")}},
        {QStringLiteral("Diary && Tasks"),
         {QStringLiteral("Diary"), QStringLiteral("To-do List"), QStringLiteral("Contacts")}},
        {QStringLiteral("Communications"),
         {QStringLiteral("Phone"), QStringLiteral("E-mail"), QStringLiteral("Message Notes"), QStringLiteral("Chat")}},
        {QStringLiteral("Tools && Settings"),
         {QStringLiteral("Network Settings"), QStringLiteral("Accounts Link"), QStringLiteral("Import Data"),
          QStringLiteral("Backup Data Files"), QStringLiteral("Restore Data Files"),
          QStringLiteral("Invoice Settings")}},
    };
    // Hidden explicitly, so showing the parent does not show it too.
    hide();
}
