#pragma once

class QWidget;

namespace reports {

class Report;

// Shows the report in the print preview (through the dialog service), from
// where the user prints it. Raises ReportError when the report fails.
void previewReport(Report &report, QWidget *parent = nullptr);

// Prints the report on the default printer, after the print dialog when
// `askFirst`; false when the user cancelled the dialog.
bool printReport(Report &report, bool askFirst, QWidget *parent = nullptr);

}
