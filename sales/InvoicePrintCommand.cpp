// The invoice window's Print and E-mail buttons: one command that prints the
// shown invoice with its layout to the preview, or to a file it mails.
#include "sales/InvoicePrint.h"
#include "sales/LedgerDates.h"
#include "sales/Logging.h"
#include "sales/SInvoice.h"

#include "core/CRMData.h"
#include "core/TolvaVars.h"
#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Logging.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "messaging/MailCompose.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "reports/Pipeline.h"
#include "reports/ReportModel.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPreview.h"
#include "widgets/RecordButtonBar.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QToolButton>
#include <cmath>

namespace {

QString homeCurrency()
{
    // An unset base currency means that the core currency is the home currency.
    return TolvaVars::BaseCurrency.isEmpty() ? TolvaVars::CoreCurrency : TolvaVars::BaseCurrency;
}

// The customer's e-mail address, without moving the customer table.
QString customerEmail(engine::Table &addresses, const QString &customer)
{
    if (customer.isEmpty() || !addresses.isActive())
        return QString();
    return addresses.lookup(QStringLiteral("Customer"), customer, QStringLiteral("Email")).toString().trimmed();
}

// The county of the ledger customer: the state or county of the customer's
// own contact row (RA `Status` holds its ContactID); RA `State` holds the
// customer's type, not a place.
QString customerCounty(engine::Table &addresses)
{
    if (!CRMDataModule || !CRMDataModule->VpContacts || !addresses.isActive() || addresses.isEmpty())
        return QString();
    const double contact = addresses.fieldByName(QStringLiteral("Status")).asFloat();
    // Zero or less is taken as no linked contact, and the county stays blank.
    if (contact <= 0)
        return QString();
    try {
        engine::Table &contacts = *CRMDataModule->VpContacts;
        // The contact table is shared with the rest of the program, so it is closed again after
        // the lookup just when it was opened here.
        const bool wasOpen = contacts.isActive();
        if (!wasOpen)
            contacts.open();
        // The ID is held as a floating-point number. Rounding makes 1041.9999 the key 1042, where
        // cutting off the decimals would look up 1041.
        const QString county =
            contacts.lookup(QStringLiteral("ContactID"), qint64(std::llround(contact)), QStringLiteral("State"))
                .toString()
                .trimmed();
        if (!wasOpen)
            contacts.close();
        return county;
    } catch (const std::exception &) {
        // The county is one optional text on the page, so a failed lookup is logged and leaves it
        // blank instead of stopping the invoice.
        engine::logCaughtFailure(lcSales(), "Reading the customer's county for the invoice");
        return QString();
    }
}

QString dateText(const engine::Dataset &d, const QString &field)
{
    const double day = d.fieldByName(field).asFloat();
    // A stored 0 means no date and prints as blank, not as the day that 0 would convert to.
    return day == 0 ? QString() : Ledger::dateOf(day).toString(QStringLiteral("dd/MM/yyyy"));
}

}

void TSalesInvoice::PrintButtonClick()
{
    printOrMail(false);
}

void TSalesInvoice::EmailButtonClick()
{
    printOrMail(true);
}

void TSalesInvoice::updatePrintButtons(bool editing)
{
    // EmailButton is used below without a test of its own, so it must exist whenever PrintButton
    // does.
    if (!PrintButton)
        return;
    // The order matters: the pointer is tested before the table is asked whether it is open, and
    // that before it is asked for rows.
    const bool shown = !editing && RTran && RTran->isActive() && !RTran->isEmpty();
    PrintButton->setVisible(!editing);
    EmailButton->setVisible(!editing);
    PrintButton->setEnabled(shown);
    bool mail = false;
    if (shown && Addresses) {
        try {
            mail = !customerEmail(*Addresses, RTran->fieldByName(QStringLiteral("Customer")).asString()).isEmpty();
        } catch (const std::exception &) {
            // A failed lookup leaves mail false, so the button is disabled and the window goes on
            // working.
            engine::logCaughtFailure(lcSales(), "Reading the customer's e-mail address");
        }
    }
    EmailButton->setEnabled(mail);
}

void TSalesInvoice::printOrMail(bool mail)
{
    using namespace InvoicePrinting;
    if (!TolvaVars::ShowSalesValues)
        return;
    // The report reads the stored records, not the edit buffer, so nothing is printed while an
    // invoice is being edited.
    if (m_editMode || !STran || !STran->isActive() || STran->isEmpty() || !CRMDataModule)
        return;
    engine::Database &db = *CRMDataModule->QZ2DB;
    const bool dual = TolvaVars::UseDualTax;
    const QString startup = TolvaVars::StartupDir;

    // The tax analysis of the stored lines, in the currency shown.
    const int shown = RadioGroup1->checkedId();
    const QString totalField = shown == 1 ? QStringLiteral("Base Total Income")
                             : shown == 2 ? QStringLiteral("Euro Total Income")
                                          : QStringLiteral("Total Income");
    std::vector<Invoicing::AnalysedLine> analysed;
    {
        SDetail->disableControls();
        // The guard turns the controls on again even if reading a line throws.
        const auto enable = qScopeGuard([this] { SDetail->enableControls(); });
        const engine::Bookmark at = SDetail->bookmark();
        // Each amount is rounded to a whole number before it is analysed, which removes small
        // fractions left by floating-point storage.
        for (SDetail->first(); !SDetail->eof(); SDetail->next())
            analysed.push_back({SDetail->fieldByName(QStringLiteral("VAT Code")).asString(),
                                SDetail->fieldByName(QStringLiteral("T2")).asString(),
                                std::nearbyint(SDetail->fieldByName(totalField).asFloat())});
        // Goes back to the user's line before the guard at the end of the block enables the
        // controls, so they do not show the end of the table.
        SDetail->gotoBookmark(at);
    }
    const std::vector<Invoicing::TVATSummaryItem> rows = Invoicing::taxAnalysis(m_taxRates, analysed);

    // The layout.
    const IniFile ini(QStringLiteral("Tolva.Ini"));
    const LayoutSettings settings = readLayoutSettings(db);
    const LayoutSource source = chooseLayout(
        settings.layoutTables, settings.setting, dual,
        ini.readInteger(QStringLiteral("INVOICING"), QStringLiteral("Preprinted"), 0) != 0,
        QFileInfo::exists(layoutFile(startup, QStringLiteral("CUSTINVS"))), startup, m_lastLayoutFile);
    auto report = loadLayout(source, &db, dual, startup, [](const QString &m) { Dialogs::showMessage(m); });
    // Remembers the file that was chosen, not a fallback loadLayout may have used. A stored layout
    // leaves the earlier file in place for a later unknown setting.
    if (source.kind == LayoutSource::File)
        m_lastLayoutFile = source.name;

    InvoiceCaptions captions;
    captions.displayCurrency = shown == 1 ? homeCurrency() : shown == 2 ? TolvaVars::CoreCurrency : m_currencyCode;
    captions.moneySymbol = m_moneySymbol;
    // The totals are taken as the texts on show in the window, so the page repeats them without
    // calculating again.
    captions.net = NetTotal->text();
    captions.tax1 = VATTotal->text();
    captions.tax2 = Label22->text();
    captions.total = GrandTotal->text();
    captions.received = AmtPaid->text();
    captions.balance = BalDue->text();
    captions.dualTax = dual;
    captions.tax1Name = TolvaVars::Tax1Name;
    captions.tax2Name = TolvaVars::Tax2Name;
    captions.tax1Abbrev = TolvaVars::Tax1Abbrev;
    captions.tax2Abbrev = TolvaVars::Tax2Abbrev;
    captions.serviceInvoice = STran->fieldByName(QStringLiteral("Invoice Type")).asString() == QLatin1String("S");
    if (!TolvaVars::AccountsLinkActive && CRMDataModule->Company) {
        engine::Table &company = *CRMDataModule->Company;
        const bool wasOpen = company.isActive();
        if (!wasOpen)
            company.open();
        company.first();
        QStringList header;
        // prepareLayout reads these by position, so the order is fixed: Address3 and Address4, at
        // 3 and 4, share one printed line, and VatNum is at 8.
        for (const char *f : {"CoName", "Address1", "Address2", "Address3", "Address4", "Phone", "Fax", "eMailFull",
                              "VatNum"})
            header << company.fieldByName(QLatin1String(f)).asString();
        captions.companyHeader = header;
        if (!wasOpen)
            company.close();
    }
    if (source.useLogo)
        captions.logoFile = ini.readString(QStringLiteral("INVOICING"), QStringLiteral("Logo File"), QStringLiteral("NONE"));
    prepareLayout(*report, captions);

    // The pipelines over the window's data.
    const QString customer = RTran->fieldByName(QStringLiteral("Customer")).asString();
    // The customer and delivery pipelines print the current record, and customerCounty reads it as
    // well, so the table must stand on this customer before the report runs.
    Addresses->locate(QStringLiteral("Customer"), customer);
    reports::DatasetPipeline header(QStringLiteral("ppBDEPipeline4"), STran.get(), reports::DatasetPipeline::CurrentRecord);
    header.addField(QStringLiteral("InvDateTxt"), [this] { return dateText(*STran, QStringLiteral("Date")); });
    header.addField(QStringLiteral("ShpDateTxt"), [this] { return dateText(*STran, QStringLiteral("Date Shipped")); });
    reports::DatasetPipeline lines(QStringLiteral("ppBDEPipeline2"), SDetail.get(), reports::DatasetPipeline::AllRecords);
    reports::DatasetPipeline customerPipe(QStringLiteral("ppBDEPipeline3"), Addresses.get(),
                                          reports::DatasetPipeline::CurrentRecord);
    customerPipe.addField(QStringLiteral("County"), [this] { return customerCounty(*Addresses); });
    reports::DatasetPipeline deliveryPipe(QStringLiteral("ppBDEPipeline1"), Addresses.get(),
                                          reports::DatasetPipeline::CurrentRecord);
    // A copy of the symbol, because the pipeline keeps a pointer to it; a later change of
    // m_moneySymbol does not reach this report.
    const QString symbol = m_moneySymbol;
    auto analysis = analysisPipeline(&rows, &symbol);
    // The report is given pointers to these local pipelines, under the names that prepareLayout
    // bound. It must therefore not be run after this method has returned.
    for (reports::Pipeline *p : std::initializer_list<reports::Pipeline *>{&header, &lines, &customerPipe,
                                                                          &deliveryPipe, analysis.get()})
        report->setPipeline(p->name(), p);

    // The filler below the lines, made once the lines have been counted.
    const std::optional<DunningMessage> dunning = readDunningMessage(db);
    // The callback can come more than once, and the first count is the one used; later calls leave
    // the memo as it is. It refers to local variables, which must live as long as the report runs.
    bool filled = false;
    report->afterDetails = [&](int printed) {
        if (filled)
            return;
        filled = true;
        applyFiller(*report, fillerLines(printed, dunning), dunning);
    };

    // The report walks through SDetail, so the window's controls are held still until it is done.
    // The guard covers the preview, the mail path and any exception.
    SDetail->disableControls();
    const auto restore = qScopeGuard([this] {
        SDetail->enableControls();
        SDetail->refresh();
    });
    if (!mail) {
        reports::previewReport(*report, this);
        return;
    }

    const QString invoice = STran->fieldByName(QStringLiteral("Invoice")).asString();
    const bool tiff = ini.readInteger(QStringLiteral("INVOICING"), QStringLiteral("Email Attachment"), 0) != 0;
    const QString name = attachmentFileName(invoice, tiff);
    const QString file = QDir(privateMailFolder()).filePath(name);
    // The file is written in full before the composer opens, so a failure while writing leaves by
    // exception and no message appears without its attachment.
    if (tiff)
        reports::writeTiff(*report, file);
    else
        reports::writePdf(*report, file);

    // The composer opens as a window of its own and sends the file later:
    // it lies in the private folder until the program ends.
    MailComposeRequest message;
    // updatePrintButtons enables the button when this same lookup finds an address.
    message.to = customerEmail(*Addresses, customer);
    message.subject = QStringLiteral("Attached Invoice No. ") + invoice;
    message.bodyLines = {QStringLiteral("Please find attached for your attention Invoice No. ") + invoice};
    message.attachments = {file};
    message.modified = true;
    qCInfo(lcSales).noquote() << "Mailing invoice" << invoice << "as" << attachmentCaption(name, QFileInfo(file).size());
    composeMail(message);
}
