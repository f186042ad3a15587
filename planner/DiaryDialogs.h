#pragma once

class TDeskDiary;

// Gives the desk diary its dialogs: the appointment editor, the sharing
// dialog, the choice of team members and the diary settings.
void connectDiaryDialogs(TDeskDiary *diary);
