/*
 * Picks a report layout for an invoice, loads it with fallbacks and fills it in, so that it can be
 * printed or mailed. The settings from readLayoutSettings go into chooseLayout, whose LayoutSource
 * goes into loadLayout; prepareLayout then changes the loaded report in place. The filler comes
 * last, because fillerLines needs the number of lines printed before applyFiller can write the
 * memo. Components are looked up by name, and those a layout lacks are skipped. Nothing is kept
 * between calls but the one mail folder that privateMailFolder holds.
 */
#include "sales/InvoicePrint.h"
#include "sales/Logging.h"

#include "core/MoneyText.h"
#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "platform/Paths.h"
#include "reports/LayoutFormat.h"
#include "reports/Pipeline.h"
#include "reports/ReportModel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

namespace InvoicePrinting {

namespace {

// Turns QZSINVF into QZSINVFT2, for example. The CUSTINV layouts are used without it.
QString suffix(bool dualTax)
{
    return dualTax ? QStringLiteral("T2") : QString();
}

reports::Component *component(reports::Report &r, const char *name)
{
    return r.find(QLatin1String(name));
}

void setCaption(reports::Report &r, const char *name, const QString &text)
{
    if (reports::Component *c = component(r, name))
        c->caption = text;
}

// A component that holds a sub-report passes the pipeline on to it; otherwise the inner report
// would keep the pipeline its layout named.
void bind(reports::Report &r, const char *name, const QString &pipeline)
{
    if (reports::Component *c = component(r, name)) {
        c->pipeline = pipeline;
        if (c->subReport)
            c->subReport->pipeline = pipeline;
    }
}

// The first "VAT" in any letter case becomes `name`.
void replaceVat(reports::Report &r, const char *component, const QString &name)
{
    reports::Component *c = r.find(QLatin1String(component));
    // An empty tax name leaves the layout's own caption standing instead of cutting the word out
    // of it.
    if (!c || name.isEmpty())
        return;
    // With the name "GST", "Total Vat" becomes "Total GST". The 3 below is the length of the word
    // found, and a second "VAT" in the same caption stays.
    const qsizetype at = c->caption.indexOf(QLatin1String("VAT"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        c->caption.replace(at, 3, name);
}

}

QString layoutFile(const QString &startupDir, const QString &name)
{
    return Paths::matchFileCase(QDir(startupDir).filePath(name + LayoutExtension));
}

LayoutSource chooseLayout(bool layoutTables, std::optional<int> setting, bool dualTax, bool preprinted,
                          bool customFileExists, const QString &startupDir, const QString &previousFile)
{
    const QString s = suffix(dualTax);
    auto file = [&](const QString &name, bool logo = false) {
        return LayoutSource{LayoutSource::File, layoutFile(startupDir, name), logo};
    };
    auto stored = [](const QString &name) { return LayoutSource{LayoutSource::Stored, name, false}; };
    // Without both tables the setting plays no part. This is the one branch that asks for the
    // logo.
    if (!layoutTables)
        return file((preprinted ? QStringLiteral("SASINVS") : QStringLiteral("SASINVF")) + s, true);
    // A missing "Invoice" row is not the same as setting 0: it takes QZSINVF from a file, while 0
    // takes the stored layout of that name.
    if (!setting)
        return file(QStringLiteral("QZSINVF") + s);
    // Even settings up to 4 name stored layouts, odd ones up to 5 name files. Setting 3 with two
    // taxes gives the file SASINVST2, for example.
    switch (*setting) {
    case 0:
        return stored(QStringLiteral("QZSINVF") + s);
    case 1:
        return file(QStringLiteral("QZSINVS") + s);
    case 2:
        return stored(QStringLiteral("SASINVF") + s);
    case 3:
        return file(QStringLiteral("SASINVS") + s);
    case 4:
        return stored(QStringLiteral("CUSTINVF"));
    case 5:
        // The customer's own file has one form for one or two taxes. When it is absent the choice
        // is the same as for setting 1, suffix included.
        return customFileExists ? file(QStringLiteral("CUSTINVS")) : file(QStringLiteral("QZSINVS") + s);
    default:
        // The previous file is already a full path, so it does not go through layoutFile. It may
        // be empty when no file was used before; loadLayout then raises internally and falls back
        // to SASINVF.
        return LayoutSource{LayoutSource::File, previousFile, false};
    }
}

LayoutSettings readLayoutSettings(engine::Database &db)
{
    LayoutSettings out;
    out.layoutTables = db.tableExists(QStringLiteral("RBTemplates")) && db.tableExists(QStringLiteral("MyLayouts"));
    if (!out.layoutTables)
        return out;
    engine::Table layouts(db, QStringLiteral("MyLayouts"));
    layouts.open();
    // Without a matching row the setting stays empty, which chooseLayout tells apart from a stored
    // 0.
    if (layouts.locate(QStringLiteral("Document"), QStringLiteral("Invoice")))
        out.setting = layouts.fieldByName(QStringLiteral("Setting")).asInteger();
    layouts.close();
    return out;
}

std::unique_ptr<reports::Report> loadStoredLayout(engine::Database &db, const QString &name)
{
    engine::Table templates(db, QStringLiteral("RBTemplates"));
    templates.open();
    // Raised rather than returned as null, so that loadLayout handles a missing row and an
    // unreadable layout in the same catch.
    if (!templates.locate(QStringLiteral("Report Name"), name))
        throw reports::ReportError(QStringLiteral("There is no stored layout named %1").arg(name));
    const QByteArray text = templates.fieldByName(QStringLiteral("Report Template")).asBytes();
    templates.close();
    return reports::parseLayout(text, name);
}

std::unique_ptr<reports::Report> loadLayout(const LayoutSource &source, engine::Database *db, bool dualTax,
                                            const QString &startupDir,
                                            const std::function<void(const QString &)> &tell)
{
    const QString s = suffix(dualTax);
    auto failed = [&](const QString &name) {
        // The failure is not passed in, so this lambda is called from inside the catch blocks,
        // while the exception is still the current one.
        engine::logCaughtFailure(lcSales(), "Loading an invoice layout");
        tell(QStringLiteral("Cannot find report template: ") + name);
    };
    if (source.kind == LayoutSource::Stored) {
        try {
            // A missing database counts as a failed stored layout and leads to the file, not to an
            // error for the caller.
            if (!db)
                throw reports::ReportError(QStringLiteral("No accounting database"));
            return loadStoredLayout(*db, source.name);
        } catch (const std::exception &) {
            // A failed stored layout is logged without a message to the user; tell is called when
            // the file that replaces it fails too.
            engine::logCaughtFailure(lcSales(), "Loading a stored invoice layout");
        }
        const QString fallback = layoutFile(startupDir, QStringLiteral("QZSINVF") + s);
        try {
            return reports::loadLayoutFile(fallback);
        } catch (const std::exception &) {
            failed(fallback);
        }
        // The same file is tried once more after the message. This attempt is outside any try
        // block, so its exception reaches the caller and the function does not return a null
        // report.
        return reports::loadLayoutFile(layoutFile(startupDir, QStringLiteral("QZSINVF") + s));
    }
    try {
        // Happens when chooseLayout had an unknown setting and no previous file. Raising here
        // sends it down the same fallback as an unreadable file.
        if (source.name.isEmpty())
            throw reports::ReportError(QStringLiteral("No layout file"));
        return reports::loadLayoutFile(source.name);
    } catch (const std::exception &) {
        failed(source.name);
    }
    return reports::loadLayoutFile(layoutFile(startupDir, QStringLiteral("SASINVF") + s));
}

QString analysisField(const Invoicing::TVATSummaryItem &row, const QString &field, const QString &moneySymbol)
{
    auto money = [&](double v) { return v == 0 ? QString() : ::moneyText(v, moneySymbol); };
    // Layouts may write the field names in any letter case, since the comparison is made in
    // capitals.
    const QString f = field.toUpper();
    if (f == QLatin1String("VATCODE"))
        return row.code;
    if (f == QLatin1String("VATRATE"))
        return row.description;
    if (f == QLatin1String("NETAMOUNT"))
        return money(row.net);
    if (f == QLatin1String("VATAMOUNT"))
        return money(row.tax);
    if (f == QLatin1String("NETT2AMOUNT"))
        return money(row.net2);
    if (f == QLatin1String("T2AMOUNT"))
        return money(row.tax2);
    return QString();
}

std::unique_ptr<reports::JitPipeline> analysisPipeline(const std::vector<Invoicing::TVATSummaryItem> *rows,
                                                       const QString *moneySymbol)
{
    // The pipeline keeps the two pointers, not copies, so the rows and the symbol must outlive it.
    // The row count is taken from the vector at each request, and a row outside it makes at()
    // throw.
    return std::make_unique<reports::JitPipeline>(
        QStringLiteral("ppJITPipeline1"), [rows] { return int(rows->size()); },
        [rows, moneySymbol](int row, const QString &field) -> QVariant {
            return analysisField(rows->at(size_t(row)), field, *moneySymbol);
        });
}

std::optional<DunningMessage> readDunningMessage(engine::Database &db)
{
    if (!db.tableExists(QStringLiteral("Dunning")))
        return std::nullopt;
    engine::Table dunning(db, QStringLiteral("Dunning"));
    dunning.open();
    std::optional<DunningMessage> out;
    // Stepping once past the first row reaches the second. A table with no row or one row is then
    // at its end, and the result stays empty.
    dunning.first();
    dunning.next();
    if (!dunning.eof()) {
        DunningMessage m;
        m.message = dunning.fieldByName(QStringLiteral("Message")).asString();
        m.colour = dunning.fieldByName(QStringLiteral("Colour")).asInteger();
        m.lines = dunning.fieldByName(QStringLiteral("Lines")).asInteger();
        // A row without text counts as no message, so callers need not test for an empty one.
        if (!m.message.isEmpty())
            out = m;
    }
    dunning.close();
    return out;
}

QColor colourOf(int platformColour)
{
    // Red is in bits 0 to 7, green in 8 to 15 and blue in 16 to 23: 255 gives pure red and
    // 16711680 pure blue. Higher bits are dropped.
    return QColor(platformColour & 0xFF, (platformColour >> 8) & 0xFF, (platformColour >> 16) & 0xFF);
}

// Pads the printed lines to a full page of 25. With 30 lines printed and no message, 5 lie on the
// last page and 20 blank ones follow. With 25 or 0 printed nothing is added, because the loops do
// not run for a remainder of 0.
Filler fillerLines(int printedLines, const std::optional<DunningMessage> &dunning)
{
    constexpr int PageLines = 25;
    Filler out;
    int c = printedLines;
    // Counts up to 24 pass unchanged and larger ones keep their remainder, so 25 becomes 0 and 34
    // becomes 9.
    auto reduced = [](int n) { return n > PageLines - 1 ? n % PageLines : n; };
    if (dunning) {
        const int a = c % PageLines;
        // The message goes in when the last page is partly used and has room for the message, a
        // blank line below it and at least one above. With 5 lines used, a message of 18 lines
        // fits and one of 19 is left out.
        if (a > 0 && dunning->lines < PageLines - 1 - a) {
            out.messagePlaced = true;
            // The pair "\r\n" stands first in the pattern so that it counts as one break;
            // otherwise each such break would add an empty line.
            out.lines = dunning->message.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
            out.lines << QString();
            // The stored line count is used here, not the number of pieces split above, so the two
            // must agree for the page to come out full. With 30 printed and a message of 3 lines,
            // c is 34 and 16 blanks go in front: 30 + 16 + 3 + 1 = 50.
            c += dunning->lines + 1;
            for (int i = reduced(c); i > 0 && i < PageLines; ++i)
                out.lines.prepend(QString());
            return out;
        }
    }
    // Reached without a message or when it does not fit; the page is then filled with blanks
    // alone.
    for (int i = reduced(c); i > 0 && i < PageLines; ++i)
        out.lines << QString();
    return out;
}

void prepareLayout(reports::Report &r, const InvoiceCaptions &c)
{
    // The amount column and the page sum in the currency shown.
    if (reports::Component *amount = component(r, "ppReport1Label29")) {
        // Replaces the horizontal alignment and keeps the vertical bits of the layout.
        amount->alignment = Qt::AlignHCenter | (amount->alignment & Qt::AlignVertical_Mask);
        amount->caption = QStringLiteral("Amount (") + c.displayCurrency + QLatin1Char(')');
    }
    if (reports::Component *sum = component(r, "ppReport1DBCalc1")) {
        QString quoted = c.moneySymbol;
        // The symbol is placed between quotes in the number format, so a quote within it would end
        // the literal text too early.
        quoted.replace(QLatin1Char('"'), QString());
        sum->displayFormat = QLatin1Char('"') + quoted + QStringLiteral("\"#0.00");
    }
    setCaption(r, "ppReport1NetTotal", c.net);
    setCaption(r, "ppReport1VATTotal", c.tax1);
    setCaption(r, "ppReport1InvTotal", c.total);
    setCaption(r, "ppReport1AmtRcvd", c.received);
    setCaption(r, "ppReport1BalDue", c.balance);
    if (c.dualTax)
        setCaption(r, "ppLabelT2Total", c.tax2);

    // Bindings.
    const QString header = QStringLiteral("ppBDEPipeline4");
    const QString lines = QStringLiteral("ppBDEPipeline2");
    const QString customer = QStringLiteral("ppBDEPipeline3");
    const QString delivery = QStringLiteral("ppBDEPipeline1");
    const QString analysis = QStringLiteral("ppJITPipeline1");
    // The report itself follows the invoice header, while its detail band runs through the invoice
    // lines.
    r.pipeline = header;
    if (reports::Band *detail = r.findBand(QStringLiteral("ppReport1DetailBand1")))
        detail->pipeline = lines;
    bind(r, "ppReport1DBCalc1", lines);
    bind(r, "ppReport1SubReport1", analysis);
    if (reports::Band *detail = r.findBand(QStringLiteral("ppReport2DetailBand1")))
        detail->pipeline = analysis;
    for (const char *name : {"ppReport2DBText1", "ppReport2DBText2", "ppReport2DBText3", "ppReport2DBText4"})
        bind(r, name, analysis);
    for (const char *name : {"ppReport1DBText8", "ppReport1DBText9", "ppReport1DBText10", "ppReport1DBText11"})
        bind(r, name, customer);
    for (const char *name : {"ppReport1DBText12", "ppReport1DBText13", "ppReport1DBText14", "ppReport1DBText15"})
        bind(r, name, delivery);

    // Tax captions.
    for (const char *name : {"ppReport1Label26", "ppReport1Label31", "ppReport1Label38"})
        replaceVat(r, name, c.tax1Name);
    bool taxColumnSet = false;
    if (c.dualTax) {
        // The second tax counts as fully laid out when all four of its labels exist. The short
        // name of the first tax is then used for its column; otherwise the column takes the full
        // name below.
        const bool complete = component(r, "ppColLabelT2") && component(r, "ppSummaryLabelT2")
                              && component(r, "ppFooterLabelT2") && component(r, "ppLabelDetailT2");
        setCaption(r, "ppColLabelT2", c.tax2Abbrev);
        for (const char *name : {"ppSummaryLabelT2", "ppFooterLabelT2", "ppLabelDetailT2"})
            replaceVat(r, name, c.tax2Name);
        if (complete) {
            setCaption(r, "ppReport1Label4", c.tax1Abbrev);
            taxColumnSet = true;
        }
    }
    if (!taxColumnSet && !c.tax1Name.isEmpty())
        setCaption(r, "ppReport1Label4", c.tax1Name);
    if (!c.tax1Name.isEmpty())
        setCaption(r, "ppReport1Label34", c.tax1Name);
    bind(r, "ppDBText1", customer);
    bind(r, "ppDBText2", customer);

    // A service invoice has no item numbers: the description takes their room.
    if (c.serviceInvoice) {
        if (reports::Component *x = component(r, "ppReport1Label2"))
            x->visible = false;
        if (reports::Component *x = component(r, "ppReport1Label3"))
            x->rect.moveLeft(223);
        if (reports::Component *x = component(r, "ppReport1DBText2")) {
            // applyFiller gives the memo the same left edge and width, so the message lines up
            // with this widened description.
            x->rect.moveLeft(65);
            x->rect.setWidth(395);
        }
        if (reports::Component *x = component(r, "ppReport1DBText4"))
            x->visible = false;
    }

    if (c.companyHeader) {
        const QStringList &h = *c.companyHeader;
        // value() gives an empty text for an index past the end, so a short list blanks the
        // remaining captions instead of failing.
        auto at = [&](int i) { return h.value(i).trimmed(); };
        setCaption(r, "ppReport1HeadText1", at(0));
        setCaption(r, "ppReport1HeadText2", at(1));
        setCaption(r, "ppReport1HeadText3", at(2));
        // Town and county on one line; no dangling comma when one is empty.
        setCaption(r, "ppReport1HeadText4", QStringList{at(3), at(4)}.filter(QRegularExpression(QStringLiteral("."))).join(QStringLiteral(", ")));
        setCaption(r, "ppReport1HeadText5", at(5));
        setCaption(r, "ppReport1HeadText6", at(6));
        setCaption(r, "ppReport1HeadText7", at(7));
        setCaption(r, "ppReport1HeadText8", at(8));
    }

    if (!c.logoFile.isEmpty() && c.logoFile.compare(QLatin1String("NONE"), Qt::CaseInsensitive) != 0) {
        setCaption(r, "ppReport1ImgName", c.logoFile);
        if (reports::Component *image = component(r, "ppReport1Image1")) {
            QImage picture;
            // Loaded into a local image first, so a failed read leaves the component's picture and
            // visibility as they were.
            if (picture.load(c.logoFile)) {
                image->picture = picture;
                image->visible = true;
            } else {
                qCWarning(lcSales).noquote() << "The invoice logo" << c.logoFile << "cannot be read";
            }
        }
    }
}

void applyFiller(reports::Report &report, const Filler &filler, const std::optional<DunningMessage> &dunning)
{
    reports::Component *memo = report.find(QStringLiteral("ppReport1Memo1"));
    if (!memo)
        return;
    // Replaces whatever text the layout had in the memo, even when the filler is empty.
    memo->lines = filler.lines;
    if (filler.messagePlaced && dunning) {
        memo->rect.moveLeft(65);
        memo->rect.setWidth(395);
        memo->color = colourOf(dunning->colour);
    }
}

// The number " SI/104 " becomes "SI_104.PDF". Different numbers can give the same name, as
// "SI/104" and "SI:104" do.
QString attachmentFileName(const QString &invoiceNumber, bool tiff)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name;
    for (const QChar ch : invoiceNumber.trimmed())
        name += (ch.unicode() < 32 || ch.unicode() == 127 || refused.contains(ch)) ? QChar(QLatin1Char('_')) : ch;
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    // Tested after trimming, so a number of blanks alone is also mailed as "Invoice".
    if (name.isEmpty())
        name = QStringLiteral("Invoice");
    return name + (tiff ? QStringLiteral(".TIF") : QStringLiteral(".PDF"));
}

QString privateMailFolder()
{
    // Static, so later calls share the folder and its files survive the call that wrote them.
    // Destroying the QTemporaryDir removes the folder with its contents.
    static std::unique_ptr<QTemporaryDir> folder;
    // Made anew if something has deleted the folder while the program was running.
    if (!folder || !folder->isValid() || !QFileInfo::exists(folder->path()))
        folder = std::make_unique<QTemporaryDir>(QDir(Paths::tempDir()).filePath(QStringLiteral("vantorell-mail-XXXXXX")));
    if (!folder->isValid())
        throw reports::ReportError(QStringLiteral("No private folder for the invoice file: ") + folder->errorString());
    return folder->path();
}

QString attachmentCaption(const QString &fileName, qint64 size)
{
    // A file of 1536 bytes named SI_104.PDF is shown as "SI_104.PDF (1.50KB)".
    return fileName + QStringLiteral(" (") + QString::number(double(size) / 1024.0, 'f', 2) + QStringLiteral("KB)");
}

}
