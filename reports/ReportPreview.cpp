#include "reports/ReportPreview.h"
#include "reports/Logging.h"
#include "reports/ReportModel.h"
#include "reports/ReportOutput.h"

#include "engine/Logging.h"
#include "platform/DialogService.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <exception>

namespace reports {

namespace {

void preparePrinter(QPrinter &printer, const Report &report)
{
    printer.setFullPage(true);
    printer.setDocName(report.documentName.isEmpty() ? report.name : report.documentName);
}

}

void previewReport(Report &report, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, report);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(printer.docName());
    // The preview asks for the pages whenever it redraws them; a failure
    // there is kept and raised once the dialog is closed (never thrown
    // through Qt's event loop).
    std::exception_ptr failure;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *p) {
        if (failure)
            return;
        try {
            paintReport(report, *p);
        } catch (...) {
            engine::logCaughtFailure(lcReports(), "Printing a report page");
            failure = std::current_exception();
            dialog.reject();
        }
    });
    Dialogs::showModal(dialog);
    if (failure)
        std::rethrow_exception(failure);
}

bool printReport(Report &report, bool askFirst, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, report);
    if (askFirst) {
        QPrintDialog dialog(&printer, parent);
        if (Dialogs::showModal(dialog) != mrOk)
            return false;
    }
    paintReport(report, printer);
    return true;
}

}
