// The desktop alerts of the background-alerts window: how they are made and
// found, the program's closing of them all, and the buttons they share.
#include "planner/BackgroundAlerts.h"

#include "core/DesktopAlert.h"
#include "core/DesktopAlertButton.h"
#include "core/DesktopAlertImages.h"
#include "core/DesktopAlertStyles.h"
#include "platform/Guarded.h"
#include "platform/Help.h"

#include <QPointer>

namespace {
constexpr int AlertHeight = 100;
}

const TJvDesktopAlertButtonItem *TBackgroundAlerts::FirstButton(TJvDesktopAlert *alert)
{
    return alert->Buttons().Count() > 0 ? alert->Buttons().Items(0) : nullptr;
}

void TBackgroundAlerts::CloseAlertsWhere(const std::function<bool(TJvDesktopAlert *alert)> &test)
{
    const QList<TJvDesktopAlert *> alerts = findChildren<TJvDesktopAlert *>(Qt::FindDirectChildrenOnly);
    // An alert freed by another one's close handler is skipped.
    QList<QPointer<TJvDesktopAlert>> guardedAlerts;
    for (TJvDesktopAlert *alert : alerts)
        guardedAlerts.append(alert);
    for (const QPointer<TJvDesktopAlert> &alert : std::as_const(guardedAlerts)) {
        if (alert && test(alert.data()))
            alert->Close(true);
    }
}

TJvDesktopAlert *TBackgroundAlerts::NewAlert(const QPixmap &picture, const QColor &windowTo, const QString &header)
{
    auto *alert = new TJvDesktopAlert(this);
    alert->AutoFree = true;
    alert->AutoFocus = true;
    alert->Location().SetPosition(dapBottomRight);
    alert->Location().SetHeight(AlertHeight);
    // The style first: choosing it resets the timing.
    alert->SetAlertStyle(asCenterGrow);
    TJvCustomDesktopAlertStyleHandler *style = alert->StyleOptions();
    style->SetStartInterval(25);
    style->SetStartSteps(10);
    style->SetDisplayDuration(0);   // stays until closed
    style->SetEndInterval(0);
    style->SetEndSteps(10);
    alert->SetOptions(TJvDesktopAlertOptions(daoCanMove | daoCanClose));
    TJvDesktopAlertColors &colors = alert->Colors();
    colors.SetCaptionFrom(TJvDesktopAlertColors::SystemActiveCaption());
    colors.SetCaptionTo(TJvDesktopAlertColors::SystemInactiveCaption());
    colors.SetWindowFrom(TJvDesktopAlertColors::SystemInfoBackground());
    colors.SetWindowTo(windowTo);
    alert->Image = picture;
    alert->Images = StateImageList;
    alert->HeaderText = header;
    return alert;
}

QList<TJvDesktopAlert *> TBackgroundAlerts::OpenAlerts() const
{
    QList<TJvDesktopAlert *> open;
    const QList<TJvDesktopAlert *> alerts = findChildren<TJvDesktopAlert *>(Qt::FindDirectChildrenOnly);
    for (TJvDesktopAlert *alert : alerts) {
        // A closed alert that frees itself stays a child until the event loop
        // runs again; it is not on the screen any more.
        if (alert->Showing())
            open.append(alert);
    }
    return open;
}

void TBackgroundAlerts::CloseAllAlerts()
{
    CloseAlertsWhere([](TJvDesktopAlert *) { return true; });
}

int TBackgroundAlerts::HelpContextOfTag(int tag)
{
    switch (tag) {
    case -1:
        return 501330;   // diary reminder
    case -2:
        return 501400;   // tasks reminder
    case -3:
        return 501700;   // message note
    case -4:
        return 501600;   // new mail
    default:
        return 0;
    }
}

void TBackgroundAlerts::DAHelpButtonClick(TJvDesktopAlertButton *sender)
{
    if (!sender)
        return;
    if (const int context = HelpContextOfTag(sender->Tag))
        Help::showContext(context);
}

void TBackgroundAlerts::DAMailReadButtonClick(TJvDesktopAlertButton *)
{
    PauseChecking pause(this);
    if (OnReadMail)
        guarded(OnReadMail);
    CloseAlertsWhere([](TJvDesktopAlert *alert) {
        const TJvDesktopAlertButtonItem *button = FirstButton(alert);
        return button && button->Tag == NewMailTag;
    });
}
