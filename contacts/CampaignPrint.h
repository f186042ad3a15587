#pragma once
#include <QString>

#include <functional>

class TCampaignForm;

namespace reports {
class Report;
}

// The campaign summary printed on the report layer (layout "CampSum", a
// firm's own CampSum.vrl in the start-up folder first): the current
// campaign's title block, a picture of its whole plan as the timeline draws
// it (time frame "Start to end", every level from 0 in view) and one line per
// step in the task list's current order. The window's time frame, the
// timeline's height and scroll arrows are put back afterwards.
namespace CampaignPrint {

// Prepares the report and hands it to `output` (preview, printer, file).
void run(TCampaignForm &form, const std::function<void(reports::Report &)> &output);
// The print preview, from where the user prints.
void preview(TCampaignForm &form);
// The summary as a PDF file; the number of pages (the file is checked).
int writePdf(TCampaignForm &form, const QString &fileName);

// The picture's height in layout pixels when printed 647 wide.
double pictureHeight(int timelineWidth, int timelineHeight);

}
