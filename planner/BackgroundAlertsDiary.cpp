// The diary reminder: the alert that an appointment's alarm raises, and its
// close button, which dismisses the alarm.
#include "planner/BackgroundAlerts.h"

#include "core/AlertSound.h"
#include "core/DesktopAlert.h"
#include "core/DesktopAlertButton.h"
#include "core/DesktopAlertImages.h"
#include "core/DesktopAlertStyles.h"
#include "core/DesktopAlertWindow.h"
#include "planner/AppointmentAlarm.h"
#include "planner/DiaryReminder.h"
#include "platform/Guarded.h"

#include <algorithm>

namespace {
const QColor DiaryReminderColor(255, 255, 128);
// Must agree with the -1 case of HelpContextOfTag.
constexpr int DiaryHelpTag = -1;
}

void TBackgroundAlerts::JvTFAlarm1Alarm(const AlarmAppointment &appt, int &, bool &)
{
    // The alarm rests while its reminder is made, and is on again afterwards
    // only if it was on before.
    const bool alarmWasOn = JvTFAlarm1->Enabled();
    JvTFAlarm1->SetEnabled(false);
    guarded([&] {
        // The sound at every ring; the reminder only once.
        JvWavePlayer1->Play();
        const QList<TJvDesktopAlert *> open = OpenAlerts();
        // A reminder counts as shown when its first button holds the appointment's ID. The alert's
        // Tag must be 0 as well, because note alerts also fill that button's AlarmID, with the
        // name of the sender.
        const bool shown = std::any_of(open.cbegin(), open.cend(), [&](TJvDesktopAlert *alert) {
            const TJvDesktopAlertButtonItem *button = FirstButton(alert);
            return alert->Tag == 0 && button && button->AlarmID == appt.ApptID;
        });
        if (!shown)
            showDiaryReminder(appt);
    });
    if (alarmWasOn)
        JvTFAlarm1->SetEnabled(true);
}

void TBackgroundAlerts::showDiaryReminder(const AlarmAppointment &appt)
{
    TJvDesktopAlert *alert = NewAlert(Image1, DiaryReminderColor, QStringLiteral("Diary Reminder"));
    // Marks the alert as a diary reminder for the test in JvTFAlarm1Alarm; note alerts put their
    // message ID here.
    alert->Tag = 0;
    TJvDesktopAlertButtonItem *close = alert->Buttons().Add();
    close->ImageIndex = CloseImage;
    close->Tag = DiaryCloseTag;
    // Ties the alert to its appointment. Both the search for a reminder already open and
    // DACloseButtonClick go by this ID, so the close button has to stay the first one.
    close->AlarmID = appt.ApptID;
    close->OnClick = [this](TJvDesktopAlertButton *sender) { DACloseButtonClick(sender); };
    TJvDesktopAlertButtonItem *help = alert->Buttons().Add();
    help->ImageIndex = HelpImage;
    help->Tag = DiaryHelpTag;
    help->OnClick = [this](TJvDesktopAlertButton *sender) { DAHelpButtonClick(sender); };
    alert->SetMessageText(DiaryReminder::MessageText(appt));
    alert->Execute();
    if (TJvFormDesktopAlert *window = alert->Window())
        window->raise();
}

void TBackgroundAlerts::DACloseButtonClick(TJvDesktopAlertButton *sender)
{
    if (!sender || sender->Tag != DiaryCloseTag)
        return;
    // Copied out first, because the sender belongs to one of the alerts about to be closed, and
    // the ID is still compared while they close.
    const QString apptID = sender->AlarmID;
    JvTFAlarm1->DismissAppt(apptID);
    CloseAlertsWhere([&](TJvDesktopAlert *alert) {
        const TJvDesktopAlertButtonItem *button = FirstButton(alert);
        return button && button->AlarmID == apptID;
    });
}
