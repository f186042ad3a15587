/*
 * Builds the data import dialog and runs an import from warning page to company database. Choosing
 * an item in the left strip fills the page describing the file and makes an empty staging table in
 * memory; Continue loads a CSV file into that table through a wizard, and when the wizard
 * completes, the staged rows are copied to the company database. m_staging, m_destDb, ImportKind
 * and m_fileRows carry the state between these steps, and the handlers return early when the table
 * or database they need is absent. The company database is opened when the dialog is first shown,
 * so an import needs both a shown dialog and a chosen kind. The staging table is dropped when
 * another kind is chosen and when the dialog ends.
 */
#include "admin/ImportMain.h"

#include "admin/ImportKinds.h"
#include "admin/ImportStaging.h"
#include "admin/Logging.h"
#include "core/CurrencySettings.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "widgets/GradientPanel.h"
#include "widgets/ImportWizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char *const BaseCaption = "Vantorell CRM Data Import Utility";

// The entries become the paragraphs of the start page, joined with a blank line between them, so
// an added string needs no other change.
const char *const Warning[] = {
    "File imports have the potential do irreparable damage to your records and should only be done by experienced "
    "users.",
    "This utility cannot detect whether the data you are importing are valid. If you import incorrect data, your "
    "records WILL be corrupted.",
    "Before you proceed, you must back-up your data files, as a restore is the only method of recovering from the "
    "results of importing invalid data.",
    "Kestrova Technology cannot accept any responsibility for problems that you might encounter as a result of "
    "importing data as we have no control over the content that you import.",
    "Please back-up before proceeding.",
};

// A progress dialog with a Cancel button for a run: "n of m rows"; shown
// once the run has lasted a moment. Cancel is seen at the next row.
class RunProgress
{
public:
    // The maximum is at least 1 because a range of 0 to 0 turns a QProgressDialog into a busy
    // indicator. m_total keeps the real count, which is what the label shows. The caller's scope
    // decides how long the dialog lives.
    RunProgress(QWidget *parent, const QString &what, int total)
        : m_dialog(QStringLiteral("%1...").arg(what), QStringLiteral("Cancel"), 0, std::max(total, 1), parent),
          m_what(what), m_total(total)
    {
        m_dialog.setObjectName(QStringLiteral("ImportProgress"));
        m_dialog.setWindowTitle(QString::fromUtf8(BaseCaption));
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(400);
        // Without these two settings the dialog would reset and hide itself on reaching its
        // maximum, while the run may still have work to finish. It goes away when this object is
        // destroyed.
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        m_clock.start();
    }
    // False once the user cancelled.
    bool step(int done)
    {
        // Repainting for each row would slow a long run, so the dialog is refreshed at most about
        // every 50 ms, plus once when done equals the total so that the last count is shown. With
        // 1000 rows at 1 ms each, that is roughly 20 refreshes instead of 1000.
        if (m_clock.elapsed() >= 50 || done == m_total) {
            m_clock.restart();
            m_dialog.setLabelText(QStringLiteral("%1: %2 of %3 rows").arg(m_what).arg(done).arg(m_total));
            // The value is capped at the total in case more rows arrive than were counted. With a
            // total of 0 the bar stays at 0 and the label alone shows the movement.
            m_dialog.setValue(std::min(done, m_total));
            // The run occupies the GUI thread, so a click on Cancel is delivered when events are
            // processed here. Between refreshes the method returns the state last seen.
            QCoreApplication::processEvents();
        }
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
    QString m_what;
    int m_total;
    QElapsedTimer m_clock;
};

// The label belongs to the parent widget, so callers keep a plain pointer and must not delete it.
// The text stays empty until chooseKind fills it.
QLabel *summaryValue(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    label->setToolTip(QStringLiteral("Summary of import fields"));
    return label;
}

}

// Builds all widgets once; choosing a kind later changes their contents and not the layout. The
// help contexts and the currency settings come last, since the first needs the finished widgets
// and the second may open a message box.
TImportForm::TImportForm(const ImportContext &context, QWidget *parent)
    : QDialog(parent), m_context(context), m_baseCaption(QString::fromUtf8(BaseCaption))
{
    setObjectName(QStringLiteral("ImportForm"));
    setWindowTitle(m_baseCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    resize(647, 490);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The left strip: three bars of import items.
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("BarStrip"));
    strip->setFixedWidth(185);
    strip->setAutoFillBackground(true);
    QPalette stripPalette = strip->palette();
    stripPalette.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    strip->setPalette(stripPalette);
    strip->setToolTip(QStringLiteral("Files that can be imported"));
    auto *stripLayout = new QVBoxLayout(strip);
    struct BarLook {
        Import::Bar bar;
        const char *name;
        const char *caption;
        const char *from;
        const char *to;
    };
    // The array order is the order on screen, from top to bottom; the object names do not follow
    // it.
    const BarLook bars[] = {{Import::Bar::System, "JvXPBar2", "System", "black", "silver"},
                            {Import::Bar::Entities, "JvXPBar1", "Entities", "teal", "aqua"},
                            {Import::Bar::Events, "JvXPBar3", "Events", "maroon", "red"}};
    // Sized before the loops because the buttons are stored by kind, not in the order they are
    // created: kind 5 goes to index 4 whichever bar holds it.
    KindItems.resize(Import::KindCount);
    for (const BarLook &look : bars) {
        auto *header = new QPushButton(QString::fromLatin1(look.caption), strip);
        header->setObjectName(QString::fromLatin1(look.name));
        header->setStyleSheet(QStringLiteral("QPushButton { color: white; font-weight: bold; text-align: left; "
                                             "padding: 4px; border: none; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                             "stop:0 %1, stop:1 %2); }")
                                  .arg(QString::fromLatin1(look.from), QString::fromLatin1(look.to)));
        connect(header, &QPushButton::clicked, this, &TImportForm::leaveStartPage);
        stripLayout->addWidget(header);
        // Numbers the items within one bar, starting again at 0 for the next, so the first item of
        // the System bar is named "JvXPBar2Items0". Kinds of other bars are skipped without using
        // up a number.
        int index = 0;
        for (int kind = 1; kind <= Import::KindCount; ++kind) {
            const Import::KindInfo &info = Import::kindInfo(kind);
            if (info.bar != look.bar)
                continue;
            auto *item = new QToolButton(strip);
            item->setObjectName(QStringLiteral("%1Items%2").arg(QString::fromLatin1(look.name)).arg(index++));
            item->setText(QString::fromUtf8(info.item));
            item->setAutoRaise(true);
            item->setToolButtonStyle(Qt::ToolButtonTextOnly);
            item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // The kind is captured by value because the loop variable is gone by the time of the
            // click. The start page is left first, so an item can be clicked directly without
            // going through the confirmation button.
            connect(item, &QToolButton::clicked, this, [this, kind] {
                leaveStartPage();
                chooseKind(kind);
            });
            KindItems[size_t(kind - 1)] = item;
            stripLayout->addWidget(item);
        }
    }
    stripLayout->addStretch(1);
    outer->addWidget(strip);

    // The body: the start page and the page describing the import file, on a gradient.
    m_body = new GradientPanel(this);
    m_body->setObjectName(QStringLiteral("JvGradient1"));
    m_body->setColors(context.gradientStart, context.gradientEnd);
    m_body->setGradientVisible(!context.themesDisabled);
    auto *body = new QVBoxLayout(m_body);
    outer->addWidget(m_body, 1);

    Image1 = new QLabel(m_body);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    Image1->setAlignment(Qt::AlignCenter);
    body->addWidget(Image1);
    QStringList paragraphs;
    for (const char *p : Warning)
        paragraphs << QString::fromUtf8(p);
    Label8 = new QLabel(paragraphs.join(QStringLiteral("\n\n")), m_body);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label8->setWordWrap(true);
    QFont warningFont = Label8->font();
    warningFont.setBold(true);
    warningFont.setPixelSize(13);
    Label8->setFont(warningFont);
    body->addWidget(Label8);
    Button4 = new QPushButton(QStringLiteral("OK, I have backed up"), m_body);
    Button4->setObjectName(QStringLiteral("Button4"));
    connect(Button4, &QPushButton::clicked, this, &TImportForm::leaveStartPage);
    body->addWidget(Button4, 0, Qt::AlignCenter);

    m_layoutPage = new QWidget(m_body);
    auto *layoutBox = new QVBoxLayout(m_layoutPage);
    layoutBox->setContentsMargins(0, 0, 0, 0);
    auto *destination = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Destination Table:"), m_layoutPage);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(m_layoutPage);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setToolTip(QStringLiteral("Tables impacted by import"));
    Label1->setBuddy(Edit1);
    destination->addWidget(Label1);
    destination->addWidget(Edit1, 1);
    layoutBox->addLayout(destination);

    GroupBox1 = new QGroupBox(QStringLiteral("Specifications for Import File:"), m_layoutPage);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *group = new QVBoxLayout(GroupBox1);
    auto *summary = new QGridLayout;
    labFieldCount = summaryValue(GroupBox1, "labFieldCount");
    labSysFields = summaryValue(GroupBox1, "labSysFields");
    labUserFields = summaryValue(GroupBox1, "labUserFields");
    labMaxRecords = summaryValue(GroupBox1, "labMaxRecords");
    const std::pair<const char *, QLabel *> summaryRows[] = {{"Total No. of Fields:", labFieldCount},
                                                             {"System-generated Fields:", labSysFields},
                                                             {"User-provided Fields:", labUserFields},
                                                             {"Maximum No. of Records:", labMaxRecords}};
    // Places two caption and value pairs on each grid row. For r = 3 the caption goes to row 1,
    // column 2 and its value to row 1, column 3.
    int r = 0;
    for (const auto &[caption, value] : summaryRows) {
        summary->addWidget(new QLabel(QString::fromUtf8(caption), GroupBox1), r / 2, (r % 2) * 2);
        summary->addWidget(value, r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    group->addLayout(summary);
    ValueListEditor1 = new QTableWidget(0, 2, GroupBox1);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Content")});
    ValueListEditor1->setColumnWidth(0, 100);
    ValueListEditor1->setColumnWidth(1, 300);
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    ValueListEditor1->verticalHeader()->setVisible(false);
    ValueListEditor1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ValueListEditor1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A list to read: the arrows move in it, Tab goes on to the buttons.
    ValueListEditor1->setTabKeyNavigation(false);
    ValueListEditor1->setToolTip(QStringLiteral("Import file structure"));
    group->addWidget(ValueListEditor1, 1);
    group->addWidget(new QLabel(QStringLiteral("Notes:"), GroupBox1));
    Memo1 = new QPlainTextEdit(GroupBox1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setTabChangesFocus(true);
    Memo1->setMaximumHeight(80);
    Memo1->setToolTip(QStringLiteral("Additional notes for the selected import"));
    group->addWidget(Memo1);
    layoutBox->addWidget(GroupBox1, 1);

    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Continue"), m_layoutPage);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setToolTip(QStringLiteral("Select file type and import"));
    Button2 = new QPushButton(QStringLiteral("Create Template"), m_layoutPage);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setToolTip(QStringLiteral("Create a sample CSV file for this import"));
    Button5 = new QPushButton(QStringLiteral("Help"), m_layoutPage);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button3 = new QPushButton(QStringLiteral("Quit"), m_layoutPage);
    Button3->setObjectName(QStringLiteral("Button3"));
    for (QPushButton *b : {Button1, Button2, Button5, Button3})
        buttons->addWidget(b);
    layoutBox->addLayout(buttons);
    body->addWidget(m_layoutPage, 1);
    // The page stays hidden until leaveStartPage, and both buttons stay disabled until chooseKind
    // has made a staging table; Continue also waits for the company database.
    m_layoutPage->hide();
    Button1->setEnabled(false);
    Button2->setEnabled(false);

    connect(Button1, &QPushButton::clicked, this, &TImportForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TImportForm::Button2Click);
    connect(Button5, &QPushButton::clicked, this, [] { Help::showContext(502000); });
    // Goes through the overridden done, so quitting drops the staging table like other ways of
    // ending the dialog.
    connect(Button3, &QPushButton::clicked, this, [this] { done(mrCancel); });

    setHelpContexts(strip);
    readCurrencySettings(context);
}

// Must run after the widgets are built, because it uses their pointers and searches the strip for
// its children.
void TImportForm::setHelpContexts(QWidget *strip)
{
    Help::setWhatsThisContext(this, 502000);
    Help::setWhatsThisContext(Button5, 502000);
    Help::setWhatsThisContext(strip, 502020);
    // The search is recursive and by base class, so it finds both the bar headers, which are
    // QPushButtons, and the items, which are QToolButtons.
    for (QWidget *bar : strip->findChildren<QAbstractButton *>())
        Help::setWhatsThisContext(bar, 502020);
    Help::setWhatsThisContext(Edit1, 502030);
    for (QLabel *label : {labFieldCount, labSysFields, labUserFields, labMaxRecords})
        Help::setWhatsThisContext(label, 502040);
    Help::setWhatsThisContext(ValueListEditor1, 502050);
    Help::setWhatsThisContext(Memo1, 502060);
    Help::setWhatsThisContext(Button1, 502070);
    Help::setWhatsThisContext(Button2, 502080);
}

// Drops the table while the members are still alive. After done or closeEvent has already dropped
// it, the call does nothing.
TImportForm::~TImportForm()
{
    dropStaging();
}

// The context's values are set first, so they are in place whatever the ini file holds.
void TImportForm::readCurrencySettings(const ImportContext &context)
{
    // The import's own values; the program's settings stay as they are.
    CurrencyRate = context.currencyRate;
    CoreCurrency = context.coreCurrency;
    const IniFile ini(QStringLiteral("Borvane.Ini"));
    const QString section = QStringLiteral("Currency");
    // A rate the file does not give (no file, no key, or a blank one) is
    // the program's own; only a rate given that is not a number is an error.
    const QString conv = ini.readString(section, QStringLiteral("Conv")).trimmed();
    if (!conv.isEmpty()) {
        double rate = 0;
        const QLocale locale;
        // A rejected rate returns before either member is changed, so the context's rate and core
        // currency both stay in force and the dialog remains usable.
        if (!parseCurrencyRate(normaliseDecimalSeparator(conv, locale.decimalPoint()), locale, rate)) {
            const QString message = QStringLiteral("'%1' is not a valid floating point value").arg(conv);
            qCWarning(lcAdmin).noquote() << "Borvane.Ini [Currency] Conv:" << message;
            Dialogs::messageDlg(message, mtError, mbOK);
            return;
        }
        CurrencyRate = rate;
    }
    CoreCurrency = ini.readString(section, QStringLiteral("Core"), QStringLiteral("EUR"));
}

// Opens the company database on the first show. m_destDb doubles as the "already open" mark, so
// later show events, such as after minimising, do nothing.
void TImportForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_destDb)
        return;
    try {
        engine::Session &session = m_context.session ? *m_context.session : engine::Session::defaultSession();
        m_destDb = std::make_unique<engine::Database>(session, QStringLiteral("DestDB"));
        m_destDb->setRemoteDatabase(m_context.companyDatabase);
        m_destDb->setDirectory(m_context.companyDatabase);
        m_destDb->open();
        // A kind may have been chosen before the database was there; 0 means none has been.
        Button1->setEnabled(ImportKind != 0);
    } catch (const EDBISAMEngineError &e) {
        qCWarning(lcAdmin).noquote() << "The company database for the import cannot be opened:" << e.Message;
        // Clearing the pointer keeps Continue disabled, as chooseKind tests it, and lets the next
        // show event try again.
        m_destDb.reset();
        Dialogs::messageDlg(e.Message, mtError, mbOK);
    }
}

// Reached from the bar headers, the items and the confirmation button, so it must bear repeated
// calls; once the start page is gone it returns at once.
void TImportForm::leaveStartPage()
{
    if (!Label8->isVisible() && m_layoutPage->isVisible())
        return;
    Label8->hide();
    Image1->hide();
    Button4->hide();
    m_layoutPage->show();
}

// Closes and deletes the staging table and forgets the file rows that went with it. Calling it
// with no table is harmless, which lets chooseKind, done, closeEvent and the destructor each call
// it without checking.
void TImportForm::dropStaging()
{
    if (!m_staging)
        return;
    try {
        m_staging->close();
        m_staging->deleteTable();
    } catch (const EDBISAMEngineError &e) {
        // A failure is logged without a message box, since this also runs while the dialog is
        // closing. The pointer and the rows are cleared below in either case, so no later step
        // works with a half-removed table.
        qCWarning(lcAdmin).noquote() << "The staging table could not be removed:" << e.Message;
    }
    m_staging.reset();
    m_fileRows.clear();
}

// Shows the chosen kind's description, then replaces the staging table. Rows loaded for the
// previous kind are lost, even when the same kind is chosen again.
void TImportForm::chooseKind(int kind)
{
    const Import::KindInfo &info = Import::kindInfo(kind);
    setWindowTitle(Import::kindCaption(m_baseCaption, kind));
    Edit1->setText(Import::destinationText(kind, m_context.companyDatabase, m_context.fileStub));
    Edit1->setCursorPosition(0);
    labFieldCount->setText(QString::fromUtf8(info.total));
    labSysFields->setText(QString::fromUtf8(info.system));
    labUserFields->setText(QString::fromUtf8(info.user));
    labMaxRecords->setText(QString::fromUtf8(info.maximum));
    ValueListEditor1->setRowCount(0);
    // Going through zero rows first removes the previous kind's items and selection.
    ValueListEditor1->setRowCount(int(info.fields.size()));
    for (size_t i = 0; i < info.fields.size(); ++i) {
        const QString row = QString::fromUtf8(info.fields[i].listRow);
        // Splits at the first "=", so content may contain more of them: "A=B=C" gives "A" and
        // "B=C". A row without one would show its whole text in both columns.
        const qsizetype eq = row.indexOf(QLatin1Char('='));
        ValueListEditor1->setItem(int(i), 0, new QTableWidgetItem(row.left(eq)));
        ValueListEditor1->setItem(int(i), 1, new QTableWidgetItem(row.mid(eq + 1)));
    }
    const auto bars = kind == 2 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    ValueListEditor1->setHorizontalScrollBarPolicy(bars);
    ValueListEditor1->setVerticalScrollBarPolicy(bars);
    Memo1->setPlainText(info.note.join(QStringLiteral("\r\n")));
    Memo1->moveCursor(QTextCursor::Start);

    // The old table is open exclusively, so it has to be closed and deleted before the rebuild;
    // otherwise choosing the same kind twice would rebuild a table still in use.
    dropStaging();
    try {
        // The staging table lives in the default session's memory database, even when the context
        // supplies another session for the company database.
        engine::Database &memory = engine::Session::defaultSession().memoryDatabase();
        Import::rebuildStaging(memory, kind);
        m_staging = std::make_unique<engine::Table>(memory, QString::fromUtf8(info.stagingTable));
        // Has to be set before the table is opened, as it decides how the open is done.
        m_staging->setExclusive(true);
        m_staging->open();
        for (const Import::StagingField &f : info.fields)
            m_staging->fieldByName(QString::fromUtf8(f.name)).setDisplayLabel(f.label());
    } catch (const EDBISAMEngineError &e) {
        qCWarning(lcAdmin).noquote() << "The staging table could not be made:" << e.Message;
        // With the pointer empty, the Continue and Create Template handlers return without acting,
        // even if an earlier choice left the buttons enabled.
        m_staging.reset();
        Dialogs::messageDlg(e.Message, mtError, mbOK);
        return;
    }
    Button2->setEnabled(true);
    Button1->setEnabled(m_destDb != nullptr);
    // Set last, once the table is open, so a non-null m_staging always belongs to ImportKind. The
    // handlers and the copy rely on that pairing.
    ImportKind = kind;
}

// Gathers the values for one copy run. The currency pair comes from the members and not from
// m_context, because readCurrencySettings may have replaced the context's values.
Import::CopySettings TImportForm::copySettings() const
{
    Import::CopySettings s;
    s.fileStub = m_context.fileStub;
    s.coreCurrency = CoreCurrency;
    s.currencyRate = CurrencyRate;
    s.userResourceId = m_context.userResourceId;
    s.customersDb = m_context.customersDb;
    s.customersTable = m_context.customersTable;
    return s;
}

// Runs the wizard over the staging table of the chosen kind. The company database is not written
// to until the wizard has completed.
void TImportForm::Button1Click()
{
    if (!m_staging || !m_destDb)
        return;
    const int kind = ImportKind;
    ImportWizard wizard(this);
    QStringList titles;
    for (const Import::StagingField &f : Import::kindInfo(kind).fields)
        titles << f.label();
    wizard.setFieldTitles(titles);
    wizard.setSettings(Import::csvSettings());
    wizard.setSpecificationScope(QString::fromUtf8(Import::kindInfo(kind).item));
    wizard.setHelpContext(502010);
    // The loader refers to the local wizard and to this dialog; that holds because the wizard is
    // shown modally inside this method.
    wizard.setLoader([this, kind, &wizard](const QString &path) {
        ImportWizard::LoadOutcome outcome;
        // The file is gone through once just to count its rows for the progress display, then
        // again to load it. If no count can be had, the total is 0 and loading still goes ahead.
        const csv::Reader counter(Import::csvColumns(kind), Import::csvSettings());
        RunProgress progress(&wizard, QStringLiteral("Reading"), counter.countRows(path).value_or(0));
        Import::LoadResult loaded;
        try {
            // The callback's false return, after Cancel, tells loadStaging to stop.
            loaded = Import::loadStaging(kind, path, *m_staging, [&](int rows) { return progress.step(rows); });
        } catch (const EDBISAMEngineError &e) {
            // An engine error becomes the outcome's message, so the wizard can report it and no
            // exception passes through its code.
            loaded.message = e.Message;
        }
        outcome.ok = loaded.ok;
        outcome.cancelled = loaded.cancelled;
        outcome.message = loaded.message;
        // The new entries are added after those of earlier successful loads, and copyStaging later
        // receives the whole list with the table. A failed or cancelled load adds none; a failure
        // is logged, a cancellation is not.
        if (loaded.ok)
            m_fileRows.insert(m_fileRows.end(), loaded.fileRows.begin(), loaded.fileRows.end());
        else if (!loaded.cancelled)
            qCWarning(lcAdmin).noquote() << "The import file could not be loaded:" << loaded.message;
        return outcome;
    });
    if (int(Dialogs::showModal(wizard)) == int(ImportWizard::Completed))
        CopyTempToReal();
}

// Copies the staged rows into the company database and reports the result. The count of existing
// customers is taken inside the try block too, so an engine error there is reported in the same
// way as one during the copy.
void TImportForm::CopyTempToReal()
{
    if (ImportKind < 1 || ImportKind > Import::KindCount || !m_staging || !m_destDb)
        return;
    try {
        // Kind 5 replaces the existing customer records, so the user must agree first, with No as
        // the default button. With no existing records there is nothing to lose and the question
        // is skipped.
        if (ImportKind == 5) {
            const int existing = Import::existingCustomerCount(*m_destDb, m_context.fileStub);
            if (existing > 0
                && Dialogs::messageDlg(QStringLiteral("The import replaces the customer records: the %1 existing "
                                                      "customer record(s) will be discarded.\r\nContinue?")
                                           .arg(existing),
                                       mtConfirmation, mbYesNo, mbNo)
                       != mrYes)
                return;
        }
        // Declared outside the inner block because the counts are needed after the progress dialog
        // is gone.
        Import::RunCounts counts;
        {
            // The block ends the progress dialog before the finished message appears, as it does
            // not close by itself. When copyStaging throws, unwinding removes it before a handler
            // shows its message.
            RunProgress progress(this, QStringLiteral("Importing"), int(m_staging->recordCount()));
            counts = Import::copyStaging(ImportKind, *m_staging, *m_destDb, copySettings(), m_fileRows,
                                         [&](int done, int) { return progress.step(done); });
        }
        const QString finished = Import::finishedMessage(counts);
        qCInfo(lcAdmin).noquote() << finished;
        Dialogs::messageDlg(finished, mtInformation, mbOK);
    } catch (const Import::ImportCancelled &) {
        // The user asked for the cancellation, so it is logged without a message box.
        qCInfo(lcAdmin) << "The import was cancelled; nothing was stored.";
    } catch (const Import::ImportFailed &e) {
        qCWarning(lcAdmin).noquote() << "The import failed:" << e.text;
        Dialogs::messageBox(mtCustom, Import::failureMessage(e.text), QString(), mbOK);
    } catch (const EDBISAMEngineError &e) {
        qCWarning(lcAdmin).noquote() << "The import failed:" << e.Message;
        Dialogs::messageBox(mtCustom, Import::failureMessage(e.Message), QString(), mbOK);
    }
}

// Writes a sample CSV file for the chosen kind from its open staging table. It needs no company
// database, so it works even when that could not be opened.
void TImportForm::Button2Click()
{
    if (!m_staging)
        return;
    const QString table = QString::fromUtf8(Import::kindInfo(ImportKind).stagingTable);
    // Serves as the suggested name, for example "ImportCurrency.csv", and then holds the path the
    // user chose.
    QString path = table + QStringLiteral(".csv");
    if (!Dialogs::saveFile(path, QStringLiteral("Save CSV Template"), QStringLiteral("Comma Delimited File (*.csv)"),
                           QStringLiteral("csv")))
        return;
    QString why;
    try {
        // Success returns here. A failed write, which fills why, and an engine error while the
        // template is built both continue to the common report below.
        if (Import::writeFileChecked(path, Import::templateBytes(ImportKind, *m_staging), &why))
            return;
    } catch (const EDBISAMEngineError &e) {
        why = e.Message;
    }
    qCWarning(lcAdmin).noquote() << "The template" << path << "was not written:" << why;
    Dialogs::messageDlg(QStringLiteral("The template \"%1\" could not be written: %2").arg(path, why), mtError, mbOK);
}

// QDialog's accept and reject end up here, Escape included, so the staging table is dropped before
// the dialog reports its result.
void TImportForm::done(int result)
{
    dropStaging();
    QDialog::done(result);
}

// For a visible dialog the base handler calls reject, and so done, where the second drop finds
// nothing left. Dropping here also covers a close event that does not lead there.
void TImportForm::closeEvent(QCloseEvent *event)
{
    dropStaging();
    QDialog::closeEvent(event);
}
