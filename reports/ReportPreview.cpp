#include "reports/ReportPreview.h"
#include "reports/Logging.h"
#include "reports/ReportModel.h"
#include "reports/ReportOutput.h"

#include "engine/Logging.h"
#include "platform/DialogService.h"

#include <QAction>
#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>
#include <exception>

namespace reports {

namespace {

void preparePrinter(QPrinter &printer, const Report &report)
{
    printer.setFullPage(true);
    printer.setDocName(report.documentName.isEmpty() ? report.name : report.documentName);
}

// The preview's own tool bar ends with Print, which falls into the bar's
// overflow menu at the size the preview opens with: Print (with its page
// setup) goes first, where it is always in sight, and Ctrl+P prints.
void bringPrintForward(QPrintPreviewDialog &dialog)
{
    auto *bar = dialog.findChild<QToolBar *>();
    if (!bar || bar->actions().isEmpty())
        return;
    const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    const QString setupText = QCoreApplication::translate("QPrintPreviewDialog", "Page setup");
    QAction *print = nullptr;
    QAction *setup = nullptr;
    for (QAction *a : bar->actions()) {
        if (a->text() == printText)
            print = a;
        else if (a->text() == setupText)
            setup = a;
    }
    if (!print) {
        qCWarning(lcReports, "The print preview has no Print button to bring forward");
        return;
    }
    QAction *first = bar->actions().constFirst();
    for (QAction *a : {print, setup}) {
        if (!a || a == first)
            continue;
        bar->removeAction(a);
        bar->insertAction(first, a);
    }
    bar->insertSeparator(first);
    print->setShortcut(QKeySequence::Print);
    print->setToolTip(print->text() + QStringLiteral(" (") + print->shortcut().toString(QKeySequence::NativeText)
                      + QLatin1Char(')'));
}

}

void previewReport(Report &report, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, report);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(printer.docName());
    bringPrintForward(dialog);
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
