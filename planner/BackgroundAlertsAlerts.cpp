// The desktop alerts of the background-alerts window: how they are made and
// found, the program's closing of them all, and the buttons they share.
#include "planner/BackgroundAlerts.h"

#include "core/AlertSound.h"
#include "core/DesktopAlert.h"
#include "core/DesktopAlertButton.h"
#include "core/DesktopAlertImages.h"
#include "core/DesktopAlertStyles.h"
#include "core/DesktopAlertWindow.h"
#include "platform/Guarded.h"
#include "platform/Help.h"

#include <QPointer>

namespace {
constexpr int AlertHeight = 100;
// The new-mail alert's window colour towards which the tooltip colour fades.
const QColor NewMailColor(192, 192, 255);
constexpr int NewMailHelpTag = -4;
}

// The first button carries an alert's identity: the read, close and reply handlers compare its Tag
// or AlarmID to find their own alerts. So the button that identifies an alert has to be added
// before its help button. An alert without buttons gives null, and callers test for that.
const TJvDesktopAlertButtonItem *TBackgroundAlerts::FirstButton(TJvDesktopAlert *alert)
{
    return alert->Buttons().Count() > 0 ? alert->Buttons().Items(0) : nullptr;
}

void TBackgroundAlerts::CloseAlertsWhere(const std::function<bool(TJvDesktopAlert *alert)> &test)
{
    // This list is a copy, so alerts made or freed while others close do not disturb the loop.
    // Unlike OpenAlerts, it also takes in alerts that are closed but not freed yet.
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
    // The alert is made a direct child of this object, which is how CloseAlertsWhere and
    // OpenAlerts find it again. It is returned unshown: the caller still adds the buttons, the
    // message and, where needed, the Tag, and then calls Execute.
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
    // The ImageIndex of each button counts into this list, so it has to match the order in which
    // FillStateImages adds the images.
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
    // Help buttons carry these negative tags, and the constants beside each alert must agree with
    // the cases. The new-mail help button has NewMailHelpTag, -4, and so leads to 501600. Any
    // other tag gives 0, which DAHelpButtonClick takes as nothing to show.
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
    // The pause object lives until the method returns, so it spans both the mail handler and the
    // closing of the alerts.
    PauseChecking pause(this);
    if (OnReadMail)
        guarded(OnReadMail);
    CloseAlertsWhere([](TJvDesktopAlert *alert) {
        const TJvDesktopAlertButtonItem *button = FirstButton(alert);
        return button && button->Tag == NewMailTag;
    });
}

QString TBackgroundAlerts::NewMailText(int count)
{
    if (count == 1)
        return QStringLiteral("\r\nYou have have %1 new email message in your Inbox").arg(count);
    return QStringLiteral("\r\nYou have %1 new email messages in your Inbox").arg(count);
}

void TBackgroundAlerts::AnnounceNewMail(int count)
{
    if (count <= 0)
        return;
    // The sound comes before the search for an open alert, so it plays at every call with a
    // positive count. If an alert made for 2 messages is still open when a call brings 3, the
    // sound plays and the alert keeps its text.
    JvWavePlayer1->Play();
    for (TJvDesktopAlert *open : OpenAlerts())
        if (open->Tag == NewMailTag)
            return;
    TJvDesktopAlert *alert = NewAlert(Image4, NewMailColor, QStringLiteral("You've got mail!"));
    TJvDesktopAlertButtonItem *read = alert->Buttons().Add();
    read->ImageIndex = ReadImage;
    // The tag is set twice: here for DAMailReadButtonClick, which looks at the first button, and
    // below on the alert itself for the loop above.
    read->Tag = NewMailTag;
    read->OnClick = [this](TJvDesktopAlertButton *b) { DAMailReadButtonClick(b); };
    TJvDesktopAlertButtonItem *help = alert->Buttons().Add();
    help->ImageIndex = HelpImage;
    help->Tag = NewMailHelpTag;
    help->OnClick = [this](TJvDesktopAlertButton *b) { DAHelpButtonClick(b); };
    alert->SetMessageText(NewMailText(count));
    alert->Tag = NewMailTag;
    alert->Execute();
    if (TJvFormDesktopAlert *window = alert->Window())
        window->raise();
}
