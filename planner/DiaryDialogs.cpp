/*
 * Fills the diary's four hooks with functions that open the matching window. They capture nothing:
 * each works on the diary handed to it when the hook is called.
 */
#include "planner/DiaryDialogs.h"

#include "planner/ApptEdit.h"
#include "planner/Diary.h"
#include "planner/DiaryResources.h"
#include "planner/DiarySettings.h"
#include "platform/DialogService.h"

void connectDiaryDialogs(TDeskDiary *diary)
{
    diary->OnEditAppt = [](TDeskDiary *d, TJvTFAppt *appt) { TApptEdit::Run(d, appt); };
    diary->OnShareAppt = [](TDeskDiary *d, TJvTFAppt *) { TShare::Run(d); };
    diary->OnDiarySettings = [](TDeskDiary *d) {
        TDiarySettings dialog(d);
        Dialogs::showModal(dialog);
    };
    diary->OnChooseTeam = [](TDeskDiary *d, QStringList &team) { return TVisibleResources::Run(d, team); };
}
