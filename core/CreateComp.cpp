/*
 * Shows the dialog that makes a company's database and hands the result to the caller. The
 * constructor builds the widgets, then FormCreate adapts the texts and fills the list of existing
 * companies. Create runs SpeedButton1Click, which refuses a name already listed, picks the folder
 * or server route by session type, and lets that route point the creation database at its new
 * place before the tables are made. Failures travel up as exceptions and meet in one error box.
 * The row count of ListBox1 also feeds the choice of the next company number.
 */
#include "core/CreateComp.h"

#include "core/CompanySchema.h"
#include "core/FormLook.h"
#include "core/Logging.h"
#include "core/TaxNames.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Logging.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/Paths.h"
#include "platform/ScopedFlag.h"
#include "widgets/GradientPanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

QString companyCreationFailedMessage()
{
    return QStringLiteral("*** Error: Failed to create company. ***\r"
                          "You may not have sufficient access rights\r"
                          "to create a new set of company files.\r"
                          "Please check with your System Administrator");
}

namespace {

// A failure of creation that is not the engine's (no free company number, a
// server without "PFX"); it ends in the same error box.
[[noreturn]] void creationRefused(const char *why)
{
    throw std::runtime_error(why);
}

// The parent folder of server companies: the path of the server database
// "PFX" cut back to its last separator (kept).
QString serverParentFolder(engine::ServerAdmin &admin)
{
    const QString pfx = admin.databasePath(QStringLiteral("PFX"));
    // Either kind of separator may occur, so the later of the two counts: "D:\Data\PFX" gives
    // "D:\Data\". The result is -1 when the path holds neither.
    const qsizetype cut = std::max(pfx.lastIndexOf(u'\\'), pfx.lastIndexOf(u'/'));
    if (cut < 0)
        creationRefused("the path of the server database PFX holds no folder separator");
    return pfx.left(cut + 1);
}

}

namespace {

// The definition of the company's one Company row (names and sizes only).
const engine::TableDef &companyRowDefinition()
{
    // Worked out on the first call and kept for the life of the program, so the returned reference
    // stays valid. Without a table named Company the definition is empty, and build then sets no
    // length limits from it.
    static const engine::TableDef definition = [] {
        for (const CompanySchema::CompanyTable &t : CompanySchema::crmTables(QString(), {}))
            if (t.definition.name == QLatin1String("Company"))
                return t.definition;
        return engine::TableDef();
    }();
    return definition;
}

}

TCreateComp::TCreateComp(engine::Database &createDatabase, engine::Session *adminSession, QWidget *owner)
    : QDialog(owner), m_createDatabase(createDatabase), m_adminSession(adminSession)
{
    // build must come first, because FormCreate rewrites the texts of VatLabel and Edit4 and fills
    // ListBox1.
    build();
    FormCreate();
}

TCreateComp::~TCreateComp() = default;

void TCreateComp::build()
{
    setObjectName(QStringLiteral("CreateComp"));
    setWindowTitle(QStringLiteral("Create New Company"));

    TopPanel = new GradientPanel(this);
    SpeedButton2 = new QPushButton(QStringLiteral("C&lose"), TopPanel);
    SpeedButton1 = new QPushButton(QStringLiteral("&Create"), TopPanel);
    SpeedButton1->setToolTip(QStringLiteral(" Create new company database"));
    // Create stays disabled until CompanyEditExit finds a company name.
    SpeedButton1->setEnabled(false);
    SpeedButton3 = new QPushButton(QStringLiteral("C&ancel"), TopPanel);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), TopPanel);
    auto *top = new QHBoxLayout(TopPanel);
    for (QPushButton *b : {SpeedButton2, SpeedButton1, SpeedButton3, HelpBtn}) {
        // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would
        // then take Return away from the default button that makeDefault chooses.
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    top->addStretch();

    BodyPanel = new GradientPanel(this);
    // Makes one edit box with its help context. The event filter is what lets the dialog notice
    // that the box has lost the focus.
    auto edit = [this](int context) {
        auto *e = new QLineEdit(BodyPanel);
        Help::setWhatsThisContext(e, context);
        e->installEventFilter(this);
        return e;
    };
    CompanyEdit = edit(10220);
    CompanyEdit->setToolTip(QStringLiteral(" Company name as it should appear on invoices etc."));
    Edit1 = edit(10250);
    Edit2 = edit(10250);
    Edit3 = edit(10250);
    Edit5 = edit(10290);
    Edit6 = edit(10295);
    Edit7 = edit(10250);
    Edit4 = edit(10260);
    Edit4->setToolTip(QStringLiteral(" VAT registration number"));
    // Each box takes no more than its field of the Company row holds.
    const std::pair<QLineEdit *, const char *> sized[] = {
        {CompanyEdit, "CoName"}, {Edit1, "Address1"}, {Edit2, "Address2"}, {Edit3, "Address3"},
        {Edit5, "Phone"},        {Edit6, "Fax"},      {Edit4, "VatNum"},   {Edit7, "eMailFull"},
    };
    const engine::TableDef &companyRow = companyRowDefinition();
    for (const auto &[box, fieldName] : sized) {
        // A field that isn't found, or has no size, leaves the box at QLineEdit's own limit.
        for (const engine::FieldDef &f : companyRow.fields)
            if (f.name == QLatin1String(fieldName) && f.size > 0)
                box->setMaxLength(f.size);
    }
    VatLabel = new QLabel(QStringLiteral("VAT Registration No:"), BodyPanel);

    auto *fields = new QGridLayout;
    int row = 0;
    // Puts a label and its box on one grid row; the row counter moves on with the box. A null
    // label leaves the first column blank, as for the second and third address lines.
    auto addRow = [&](QLabel *label, QLineEdit *box) {
        if (label) {
            label->setBuddy(box);
            fields->addWidget(label, row, 0);
        }
        fields->addWidget(box, row++, 1);
    };
    addRow(new QLabel(QStringLiteral("Company:"), BodyPanel), CompanyEdit);
    addRow(new QLabel(QStringLiteral("Address:"), BodyPanel), Edit1);
    addRow(nullptr, Edit2);
    addRow(nullptr, Edit3);
    addRow(new QLabel(QStringLiteral("Phone:"), BodyPanel), Edit5);
    addRow(new QLabel(QStringLiteral("Fax:"), BodyPanel), Edit6);
    addRow(new QLabel(QStringLiteral("E-mail Address:"), BodyPanel), Edit7);
    addRow(VatLabel, Edit4);
    fields->setColumnStretch(1, 1);

    ListBox1 = new QListWidget(BodyPanel);
    // Because the list sorts itself, a row number here is no index into m_list.
    ListBox1->setSortingEnabled(true);
    Help::setWhatsThisContext(ListBox1, 10270);
    auto *existing = new QVBoxLayout;
    existing->addWidget(new QLabel(QStringLiteral("Existing Companies"), BodyPanel));
    existing->addWidget(ListBox1);

    CheckBox1 = new QCheckBox(QStringLiteral("Open company on exit"), BodyPanel);
    CheckBox1->setChecked(true);
    Help::setWhatsThisContext(CheckBox1, 10210);
    Gauge1 = new QProgressBar(BodyPanel);
    Gauge1->setRange(0, CompanySchema::GaugeMaximum);
    Gauge1->setValue(0);
    QSizePolicy keepPlace = Gauge1->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);   // the form keeps its layout when the gauge shows
    Gauge1->setSizePolicy(keepPlace);
    Gauge1->hide();

    auto *columns = new QHBoxLayout;
    columns->addLayout(fields, 3);
    columns->addLayout(existing, 2);
    auto *body = new QVBoxLayout(BodyPanel);
    body->addLayout(columns);
    body->addWidget(CheckBox1);
    body->addWidget(Gauge1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(BodyPanel, 1);
    resize(620, 330);

    // Return presses Create; in the company box it first takes the name as
    // leaving the box does.
    SpeedButton1->setDefault(true);
    // QLineEdit emits returnPressed before the key goes on to the dialog, so Create can be enabled
    // in time for the same Return to press it.
    connect(CompanyEdit, &QLineEdit::returnPressed, this, guard([this] { CompanyEditExit(); }));
    // After a create Return closes (a second Return must not make the same
    // company again); a name typed anew makes Create the default again.
    connect(CompanyEdit, &QLineEdit::textEdited, this, [this] {
        if (!SpeedButton1->isDefault() && SpeedButton1->isEnabled())
            makeDefault(SpeedButton1);
    });
    // The Tab road: the boxes top to bottom, the check box, then Create and
    // the other buttons, the list of existing companies last.
    QWidget *road[] = {CompanyEdit, Edit1,        Edit2,        Edit3,        Edit5,   Edit6, Edit7,
                       Edit4,       CheckBox1,    SpeedButton1, SpeedButton2, SpeedButton3, HelpBtn, ListBox1};
    // Each call puts one widget directly after its predecessor, so the pairs have to be joined
    // from first to last to form one chain.
    for (size_t i = 1; i < std::size(road); ++i)
        setTabOrder(road[i - 1], road[i]);
    connect(SpeedButton1, &QPushButton::clicked, this, guard([this] { SpeedButton1Click(); }));
    connect(SpeedButton2, &QPushButton::clicked, this, guard([this] { SpeedButton2Click(); }));
    connect(SpeedButton3, &QPushButton::clicked, this, guard([this] { SpeedButton3Click(); }));
    connect(HelpBtn, &QPushButton::clicked, this, guard([this] { HelpBtnClick(); }));
}

void TCreateComp::FormCreate()
{
    applyFormLook(this);
    using TaxNames::Scope;
    // The texts set in build are the input here: the tax name is worked into the label and the
    // tooltip, whatever the letter case of the words it replaces.
    VatLabel->setText(TaxNames::withTax1Name(VatLabel->text(), Scope::All, Qt::CaseInsensitive));
    Edit4->setToolTip(TaxNames::withTax1Name(Edit4->toolTip(), Scope::All, Qt::CaseInsensitive));
    NewCompanyDatabase.clear();
    listExistingCompanies();
}

void TCreateComp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    guarded([this] { FormShow(); });
}

void TCreateComp::FormShow()
{
    CompanyEdit->setFocus();
}

bool TCreateComp::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving an edit box runs the same check as Return in the company box. The event is then
    // passed on, so the box still handles its own loss of focus.
    if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit *>(watched))
        guarded([this] { CompanyEditExit(); });
    return QDialog::eventFilter(watched, event);
}

// While a company is being made the dialog cannot be closed.
void TCreateComp::closeEvent(QCloseEvent *event)
{
    if (m_creating)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TCreateComp::CompanyEditExit()
{
    // The name alone decides, whichever box was left. This check turns the button on and doesn't
    // turn it off.
    if (!CompanyEdit->text().isEmpty())
        SpeedButton1->setEnabled(true);
}

void TCreateComp::ScanLocalCompanies()
{
    m_list = CompanyRegistry::scanLocalCompanies(TolvaVars::StartupDir);
}

// Fills ListBox1 from the server's database names or from the registry files, depending on the
// session. It adds rows without clearing the list first, so it is meant to run once, from
// FormCreate.
void TCreateComp::listExistingCompanies()
{
    engine::Session &session = m_createDatabase.session();
    const bool remote = session.sessionType() == engine::SessionType::Remote;
    if (remote) {
        // A server company has no separate display name, so names stays empty and the database
        // name itself is shown below.
        m_list = CompanyRegistry::CompanyList();
        m_list.databases = engine::serverDatabaseNames(session.remoteSettings());
    } else {
        ScanLocalCompanies();
    }
    for (qsizetype i = 0; i < m_list.count(); ++i) {
        // Entries that fail this test stay in m_list but get no row. With five databases of which
        // four are companies, ListBox1 counts 4 and m_list counts 5.
        if (!CompanyRegistry::isCompanyDatabase(session, m_list.databases.at(i)))
            continue;
        ListBox1->addItem(remote ? m_list.databases.at(i) : m_list.names.value(i));
    }
}

// Reads the boxes afresh on every call, so a second company made in the same showing gets the
// texts as they stand then. Nothing is trimmed.
CompanySchema::CompanyDetails TCreateComp::details() const
{
    CompanySchema::CompanyDetails d;
    d.name = CompanyEdit->text();
    d.address1 = Edit1->text();
    d.address2 = Edit2->text();
    d.address3 = Edit3->text();
    d.phone = Edit5->text();
    d.fax = Edit6->text();
    d.taxNumber = Edit4->text();
    d.email = Edit7->text();
    return d;
}

// The tables are made on the thread that also draws the dialog, so the bar has to be painted here
// or it would stand still until the work is over.
void TCreateComp::setGauge(int position)
{
    Gauge1->setValue(position);
    Gauge1->repaint();
    // Paint, but take no clicks while the company is being made.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Works on whatever database m_createDatabase points at, so both callers redirect it first.
// Progress comes back through the callback while the tables are being made.
void TCreateComp::CreateCompanyTables(const QString &stub)
{
    CompanySchema::createCompanyTables(m_createDatabase, stub, stub, details(),
                                       [this](int gauge) { setGauge(gauge); });
}

// Makes a folder company in a fixed order: number, folder, database, tables, registry file. Any
// step may throw, and SpeedButton1Click catches it.
QString TCreateComp::createLocalCompany()
{
    const QString programDir = Paths::programDir();
    // Returns 0 when no number is free, so 0 is not a valid company number.
    const int n = CompanyRegistry::nextLocalCompanyNumber(ListBox1->count(), programDir, TolvaVars::StartupDir);
    if (n == 0)
        creationRefused("no company number up to 999 is free");
    const QString folder = CompanyRegistry::companyFolder(programDir, n);
    // mkpath also succeeds when the folder already exists; false means that it could not be made.
    if (!QDir().mkpath(folder))
        creationRefused("the company folder cannot be made");
    const QString stub = CompanyRegistry::companyStub(n);
    // The same Database object serves every create in this dialog. It is closed before it is
    // redirected, and the server name is cleared so that the folder alone decides the place.
    m_createDatabase.close();
    m_createDatabase.setRemoteDatabase(QString());
    m_createDatabase.setDirectory(folder);
    setGauge(0);
    Gauge1->show();
    CreateCompanyTables(stub);
    // Written last: if making the tables throws, no registry file is left pointing at a half-made
    // company.
    CompanyRegistry::writeRegistryFile(TolvaVars::StartupDir, n, folder, stub, CompanyEdit->text());
    m_lastNumber = n;
    return folder;
}

// Makes a server company: registers a database under the company name, moves its path on until the
// folder holds no tables, then creates the tables through the main session. No registry file is
// written, as listExistingCompanies takes server companies from the server's own database names.
QString TCreateComp::createServerCompany()
{
    if (!m_adminSession)
        creationRefused("no administration session");
    engine::Session &main = m_createDatabase.session();
    const QString name = CompanyEdit->text();
    int n = 0;
    {
        // The administration object lives only for this block and is gone before the tables are
        // made.
        engine::ServerAdmin admin(m_adminSession->remoteSettings());
        const QString parent = serverParentFolder(admin);
        // The count of listed companies gives the first guess: with four rows the search starts at
        // 5. Databases that are no companies aren't counted, so the loop below has to test the
        // guess.
        n = int(ListBox1->count()) + 1;
        if (n > CompanyRegistry::LastCompanyNumber)
            creationRefused("no company number up to 999 is free");
        // The parent path ends in its separator, so the stub can be appended directly.
        admin.addDatabase(name, QStringLiteral("new"), parent + CompanyRegistry::companyStub(n));
        // A folder that already holds tables belongs to another company.
        engine::Database &probe = main.database(name);
        // Closing the probe on each round makes it read the path just set, not the one before. If
        // folder 5 holds tables, n becomes 6, the database is moved there and probed again; the
        // first folder without tables ends the loop.
        for (;;) {
            probe.close();
            if (probe.tableNames().isEmpty())
                break;
            if (++n > CompanyRegistry::LastCompanyNumber)
                creationRefused("no company number up to 999 is free");
            admin.setDatabasePath(name, parent + CompanyRegistry::companyStub(n));
        }
        // The probe lets go of the database before m_createDatabase opens it under the same name.
        probe.close();
    }
    // Taken after the loop, so that the table prefix carries the same number as the folder finally
    // chosen.
    const QString stub = CompanyRegistry::companyStub(n);
    m_createDatabase.close();
    // The reverse of the local route: the directory is cleared and the server name decides the
    // place.
    m_createDatabase.setDirectory(QString());
    m_createDatabase.setRemoteDatabase(name);
    setGauge(0);
    Gauge1->show();
    CreateCompanyTables(stub);
    m_lastNumber = n;
    return name;
}

// Sets both buttons on each call, so the default moves from one to the other and they aren't both
// marked.
void TCreateComp::makeDefault(QPushButton *button)
{
    SpeedButton1->setDefault(button == SpeedButton1);
    SpeedButton2->setDefault(button == SpeedButton2);
}

// Compares with the rows on show, which include companies made earlier in this showing. " acme
// ltd" matches "Acme Ltd".
bool TCreateComp::nameExists(const QString &name) const
{
    const QString wanted = name.trimmed();
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->text().trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Runs one whole creation, from the name check to the closing message. NewCompanyDatabase changes
// only on success, so after a failure it still names the company made before, if there was one.
void TCreateComp::SpeedButton1Click()
{
    // Two companies of one name cannot be told apart in the company list.
    if (nameExists(CompanyEdit->text())) {
        Dialogs::messageDlg(
            QStringLiteral("A company named \"%1\" already exists.\rPlease enter another name.").arg(CompanyEdit->text()),
            mtWarning, mbOK);
        CompanyEdit->setFocus();
        CompanyEdit->selectAll();
        return;
    }
    SpeedButton2->setEnabled(false);
    // While this flag is set, closeEvent turns down requests to close the window.
    ScopedFlag creating(m_creating);
    QString created;
    bool ok = false;
    try {
        const bool remote = m_createDatabase.session().sessionType() == engine::SessionType::Remote;
        // Both routes throw on failure, so created and ok are set only once the company is
        // complete.
        created = remote ? createServerCompany() : createLocalCompany();
        ok = true;
    } catch (const std::exception &) {
        // Engine, file and creation failures alike: one box, nothing undone.
        engine::logCaughtFailure(lcCore(), "Creating a company");
    }
    // Restored here and not at the end of the function, so that the dialog is closable again
    // before a message box opens.
    creating.restore();
    SpeedButton2->setEnabled(true);
    if (!ok) {
        Dialogs::messageDlg(companyCreationFailedMessage(), mtError, mbOK);
        return;
    }
    NewCompanyDatabase = created;
    Dialogs::messageDlg(QStringLiteral("Database has been created"), mtConfirmation, mbOK);
    // Keeps the list in step with what now exists: the new row makes nameExists refuse the name
    // and raises the count from which the next company number is sought.
    ListBox1->addItem(CompanyEdit->text());
    Gauge1->hide();
    makeDefault(SpeedButton2);
}

void TCreateComp::SpeedButton2Click()
{
    // mrOk tells the caller to open NewCompanyDatabase, so it needs both the ticked box and a
    // company made in this showing. With the box unticked the result is mrCancel, though the
    // company exists.
    done(CheckBox1->isChecked() && !NewCompanyDatabase.isEmpty() ? mrOk : mrCancel);
}

void TCreateComp::SpeedButton3Click()
{
    // Removes nothing: companies already created stay, and only the result keeps the caller from
    // opening one.
    done(mrCancel);
}

void TCreateComp::HelpBtnClick()
{
    Help::showContext(10200);
}
