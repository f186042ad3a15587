#pragma once
#include <QPixmap>

class DesktopAlertImages;

// The pictures of the background-alerts window, drawn at run time: one
// 32 by 32 picture per kind of alert, and the 16 by 16 images of the alert
// buttons and of the diary's appointment states.
namespace BackgroundAlertImages {

QPixmap DiaryReminderPicture();   // a clock
QPixmap TasksReminderPicture();   // a ticked list
QPixmap MessageNotePicture();     // a note
QPixmap NewMailPicture();         // an envelope

// Fills the list: 0 alarm on, 1 alarm off, 2 and 3 empty, 4 close, 5 help,
// 6 reply, 7 read.
void FillStateImages(DesktopAlertImages &images);

}
