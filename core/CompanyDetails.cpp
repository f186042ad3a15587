/*
 * Shows the one company row in data-aware edits and moves between a browse and an edit state.
 * build() makes the widgets and connects the signals, then FormCreate sets the browse state and
 * opens the table. An edit begins with the Edit button or with the table entering edit by itself,
 * and both routes end in setEditState. Save and Cancel bring the table out of edit first and reset
 * the buttons last. The Close button and reject() both ask FormCloseQuery, which drops a pending
 * edit and closes the table.
 */
#include "core/CompanyDetails.h"

#include "core/CRMData.h"
#include "core/CRMPrjConst.h"
#include "core/FormLook.h"
#include "core/TaxNames.h"
#include "core/TolvaVars.h"
#include "engine/DataSource.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "widgets/DbBinding.h"
#include "widgets/DbEdit.h"
#include "widgets/GradientPanel.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The data module and its table must exist before the window is made: the reference is taken here,
// ahead of the constructor body, and kept for the window's whole life.
engine::Table &dataModuleCompany()
{
    Q_ASSERT_X(CRMDataModule && CRMDataModule->Company, "TCompanyMaintain", "the data module exists");
    return *CRMDataModule->Company;
}

}

TCompanyMaintain::TCompanyMaintain(QWidget *owner) : TCompanyMaintain(dataModuleCompany(), owner) {}

// The table is borrowed, not owned, and must outlive the window, because the destructor still uses
// it. build() has to run before FormCreate, which touches the buttons and VatLabel.
TCompanyMaintain::TCompanyMaintain(engine::Table &company, QWidget *owner) : QDialog(owner), m_company(company)
{
    build();
    FormCreate();
}

TCompanyMaintain::~TCompanyMaintain()
{
    // Whatever way the window went, the table is left closed.
    guarded([this] {
        // A pending edit is cancelled before the close. The guard is there because an exception
        // leaving a destructor would end the program.
        if (m_company.isActive()) {
            if (engine::isEditing(m_company))
                m_company.cancel();
            m_company.close();
        }
    });
}

void TCompanyMaintain::build()
{
    setObjectName(QStringLiteral("CompanyMaintain"));
    setWindowTitle(QStringLiteral("Company Details"));

    TopPanel = new GradientPanel(this);
    auto button = [this](const QString &caption) {
        auto *b = new QPushButton(caption, TopPanel);
        // Buttons in a dialog are auto-default, so the focused one would take Return. With that
        // off, the default button chosen in setEditState decides.
        b->setAutoDefault(false);
        return b;
    };
    SpeedButton1 = button(QStringLiteral("Close"));
    EditButton = button(QStringLiteral("Edit"));
    SpeedButton7 = button(QStringLiteral("Help"));
    CancelButton = button(QStringLiteral("Cancel"));
    SaveButton = button(QStringLiteral("Save"));
    auto *top = new QHBoxLayout(TopPanel);
    for (QPushButton *b : {SpeedButton1, EditButton, SpeedButton7, CancelButton, SaveButton})
        top->addWidget(b);
    top->addStretch();

    BodyPanel = new GradientPanel(this);
    DataSource1 = new engine::DataSource(&m_company, this);
    auto edit = [this](const char *field, int context) {
        auto *e = new DbEdit(BodyPanel);
        e->setDataSource(DataSource1);
        e->setDataField(QLatin1String(field));
        Help::setWhatsThisContext(e, context);
        return e;
    };
    DBEdit1 = edit("CoName", 500410);
    DBEdit2 = edit("Address1", 500420);
    DBEdit3 = edit("Address2", 500420);
    DBEdit4 = edit("Address3", 500420);
    DBEdit5 = edit("Address4", 500420);
    DBEdit10 = edit("Phone", 500420);
    DBEdit11 = edit("Fax", 500420);
    DBEdit6 = edit("VatNum", 500430);
    DBEdit7 = edit("eMailFull", 500440);
    DBEdit8 = edit("eMailStub", 500450);
    DBEdit9 = edit("CommsServer", 500460);
    DBEdit9->setToolTip(QStringLiteral("Name of the server that runs the E-mail  and Chat Servers"));
    // Leaving the e-mail address can fill in the mail domain; eventFilter watches for that moment.
    DBEdit7->installEventFilter(this);
    VatLabel = new QLabel(QStringLiteral("VAT Reg. No.:"), BodyPanel);

    auto *grid = new QGridLayout;
    int row = 0;
    // The row number advances only once the box is placed, so a label and its box share a row. A
    // null label leaves column 0 empty, which puts the further address lines under the first.
    auto addRow = [&](QLabel *label, QWidget *box) {
        if (label)
            grid->addWidget(label, row, 0);
        grid->addWidget(box, row++, 1);
    };
    auto label = [this](const QString &text) { return new QLabel(text, BodyPanel); };
    addRow(label(QStringLiteral("Company Name:")), DBEdit1);
    addRow(label(QStringLiteral("Address:")), DBEdit2);
    addRow(nullptr, DBEdit3);
    addRow(nullptr, DBEdit4);
    addRow(nullptr, DBEdit5);
    addRow(label(QStringLiteral("Phone No.:")), DBEdit10);
    addRow(label(QStringLiteral("Fax No.:")), DBEdit11);
    addRow(VatLabel, DBEdit6);
    addRow(label(QStringLiteral("E-mail Address:")), DBEdit7);
    auto *domain = new QHBoxLayout;
    domain->addWidget(label(QStringLiteral("UserID@")));
    domain->addWidget(DBEdit8, 1);
    auto *domainRow = new QWidget(BodyPanel);
    domainRow->setLayout(domain);
    domain->setContentsMargins(0, 0, 0, 0);
    addRow(label(QStringLiteral("Default User E-mail:")), domainRow);
    addRow(label(QStringLiteral("Server Name")), DBEdit9);
    grid->setColumnStretch(1, 1);
    auto *body = new QVBoxLayout(BodyPanel);
    body->addLayout(grid);
    body->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(BodyPanel, 1);
    resize(460, 400);

    connect(SpeedButton1, &QPushButton::clicked, this, guard([this] { SpeedButton1Click(); }));
    connect(EditButton, &QPushButton::clicked, this, guard([this] { EditButtonClick(EditButton); }));
    connect(SpeedButton7, &QPushButton::clicked, this, guard([this] { SpeedButton7Click(); }));
    connect(CancelButton, &QPushButton::clicked, this, guard([this] { CancelButtonClick(); }));
    connect(SaveButton, &QPushButton::clicked, this, guard([this] { SaveButtonClick(); }));
    connect(DataSource1, &engine::DataSource::stateChanged, this, guard([this] { DataSource1StateChange(); }));
}

void TCompanyMaintain::FormCreate()
{
    applyFormLook(this);
    VatLabel->setText(TaxNames::withTax1Name(VatLabel->text(), TaxNames::Scope::First, Qt::CaseSensitive));
    setEditState(false);
    m_company.open();
}

bool TCompanyMaintain::editing() const
{
    // The Edit button's enabled flag is the only record of the state. Qt also reports a widget as
    // disabled when its parent is, so disabling TopPanel would read as an edit in progress.
    return !EditButton->isEnabled();
}

// Changes the buttons only; callers are responsible for the table's own state.
void TCompanyMaintain::setEditState(bool editing)
{
    EditButton->setEnabled(!editing);
    CancelButton->setEnabled(editing);
    SaveButton->setEnabled(editing);
    // Return saves an edit, and otherwise closes.
    SaveButton->setDefault(editing);
    SpeedButton1->setDefault(!editing);
}

void TCompanyMaintain::EditButtonClick(QObject *sender)
{
    // A sender means the user asked for the edit, so the table must be put into it. Null comes
    // from DataSource1StateChange, when the table is already editing and only the buttons have to
    // follow; calling edit() again from there would be a second start of the same edit.
    if (sender) {
        DBEdit1->setFocus();
        // A table without its row gets a new one, so the first save inserts it.
        if (m_company.isEmpty())
            m_company.append();
        else
            m_company.edit();
    }
    setEditState(true);
}

void TCompanyMaintain::DataSource1StateChange()
{
    // Handles entering an edit only. Leaving one is left to Save and Cancel, which reset the
    // buttons themselves.
    if (engine::isEditing(m_company))
        EditButtonClick(nullptr);
}

void TCompanyMaintain::CancelButtonClick()
{
    // Moving the focus first lets DBEdit7Exit run while the row is still in edit, so a domain it
    // fills in is discarded along with everything else.
    DBEdit1->setFocus();
    for (DbEdit *e : findChildren<DbEdit *>())
        e->binding().reset();
    // FormCloseQuery also comes here with no edit pending, and the table may already be closed.
    if (m_company.isActive())
        m_company.cancel();
    setEditState(false);
}

void TCompanyMaintain::SaveButtonClick()
{
    // Return can trigger Save while the caret is still in DBEdit7. Moving the focus makes
    // DBEdit7Exit supply the domain before the record is updated and posted.
    DBEdit1->setFocus();
    DbBinding::updateRecord(DataSource1);
    // Both settings follow what is saved, an emptied field included; a failed
    // post leaves them, and the window, as they were.
    const QString domain = DBEdit8->text();
    const QString server = DBEdit9->text();
    m_company.post();
    TolvaVars::CompanyMailDomain = domain;
    TolvaVars::CompanyMailServer = server;
    setEditState(false);
}

void TCompanyMaintain::DBEdit7Exit()
{
    // A field can be set only during an edit, and merely tabbing through the window must not start
    // one.
    if (!engine::isEditing(m_company))
        return;
    const QString address = DBEdit7->text();
    const qsizetype at = address.indexOf(u'@');
    // A domain already entered is kept. With an empty one, "x@firm" has its first @ at 1, so the
    // text from position 2, "firm", becomes the domain; without an @ nothing is set.
    if (!DBEdit8->text().isEmpty() || at < 0)
        return;
    m_company.fieldByName(QStringLiteral("eMailStub")).setAsString(address.mid(at + 1));
}

bool TCompanyMaintain::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the edit handles the event itself, which is why DBEdit7Exit reads the
    // edit's text and not the field. The event is then passed on, so the edit still sees its loss
    // of focus.
    if (watched == DBEdit7 && event->type() == QEvent::FocusOut)
        guarded([this] { DBEdit7Exit(); });
    return QDialog::eventFilter(watched, event);
}

void TCompanyMaintain::SpeedButton1Click()
{
    // done() does not pass through reject(), so the question is asked once.
    if (FormCloseQuery())
        done(mrOk);
}

// The close box and Escape ask as Close does.
void TCompanyMaintain::reject()
{
    // Starts as false so that a failure while cancelling or closing the table keeps the window
    // open.
    bool mayClose = false;
    guarded([&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        QDialog::reject();
}

bool TCompanyMaintain::FormCloseQuery()
{
    // Without an edit no box is shown. Any answer but Yes keeps both the window and the edit.
    if (editing()
        && Dialogs::messageDlg(CRMPrjConst::joinLines({CRMPrjConst::EditInProgress, CRMPrjConst::CancelEdit},
                                                      CRMPrjConst::CRLF),
                               mtWarning, mbYesNo)
               != mrYes)
        return false;
    // A result of true has already dropped the edit and closed the table, so call this only when
    // the window is really about to go.
    CancelButtonClick();
    m_company.close();
    return true;
}

void TCompanyMaintain::SpeedButton7Click()
{
    Help::showContext(500400);
}
