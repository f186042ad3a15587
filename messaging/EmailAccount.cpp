/*
 * Runs a dialog over three tables of its own: the user's mail row, the user's resource row and the
 * company row. The constructor builds the boxes and their data sources, then opens the tables and
 * attaches them, then sets the buttons for viewing. Edit puts the user's rows into edit, and
 * leaving certain boxes fills related fields that are still empty. Save moves the boxes' contents
 * into the rows, checks them, posts, sends the provisioning line and refreshes the settings in
 * memory, in that order. The enabled state of the Save button is the one record of whether an edit
 * is in progress.
 */
#include "messaging/EmailAccount.h"
#include "messaging/Logging.h"
#include "messaging/MailBarButton.h"
#include "messaging/MailProvisioning.h"
#include "messaging/MailProvisioningNotice.h"

#include "core/CRMData.h"
#include "core/CRMPrjConst.h"
#include "core/FormLook.h"
#include "core/TolvaVars.h"
#include "engine/DataSource.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "widgets/DbBinding.h"
#include "widgets/DbCheckBox.h"
#include "widgets/DbEdit.h"
#include "widgets/GradientPanel.h"
#include "widgets/WinColor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString ValidationFailedText = QStringLiteral(
    "One or more required fields have not been entered\r\nPlease complete the indicated fields and try again");
// The boxes' pale yellow, $00E8FFFF in the blue-green-red order of the
// form's colours.
const QColor BoxColour = WinColor::toQColor(0xE8FFFF);
// Background of a box that failed its check; clearMarks puts BoxColour back.
const QColor MarkColour(0xFF, 0xC8, 0xC8);

// Returns the table's own field, so a setAs call on the result writes to the current row, which
// must be in edit or newly appended.
engine::Field &field(engine::Table &t, const char *name)
{
    return t.fieldByName(QString::fromLatin1(name));
}

QString text(engine::Table &t, const char *name)
{
    return field(t, name).asString();
}

}

// The order matters: FormCreate attaches tables to the data sources that build makes, and
// setEditing switches buttons that build makes.
TEmailAccount::TEmailAccount(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("EmailAccount"));
    setWindowTitle(QStringLiteral("Mail Account Details"));
    build();
    FormCreate();
    setEditing(false);
}

// The unique_ptr tables are members and are destroyed before the base class deletes its child
// objects, so the data sources and boxes outlive them. Without the detach they would still point
// at destroyed tables.
TEmailAccount::~TEmailAccount()
{
    // The boxes let go of the rows before the rows go.
    for (engine::DataSource *s : {m_mailSource, m_resourceSource, m_companySource})
        if (s)
            s->setDataset(nullptr);
}

void TEmailAccount::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new GradientPanel(this);
    bar->setObjectName(QStringLiteral("JvGradient4"));
    auto *buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(2, 1, 2, 1);
    const auto button = [&](const char *name, const QString &caption, const QString &hint) {
        return mailBarButton(bar, buttons, name, caption, hint);
    };
    SpeedButton1 = button("SpeedButton1", QStringLiteral("Close"), QStringLiteral("Click to close window"));
    EditButton = button("EditButton", QStringLiteral("Edit"), QStringLiteral("Edit your mail account settings"));
    CancelButton = button("CancelButton", QStringLiteral("Cancel"), QStringLiteral("Cancel changes to settings"));
    SaveButton = button("SaveButton", QStringLiteral("Save"), QStringLiteral("Save these settings"));
    SpeedButton7 = button("SpeedButton7", QStringLiteral("Help"), QStringLiteral("Display help for this screen"));
    buttons->addStretch(1);
    outer->addWidget(bar);

    auto *body = new GradientPanel(this);
    body->setObjectName(QStringLiteral("JvGradient1"));
    body->setColors(Qt::white, WinColor::toQColor(0xBDBEBD));
    auto *bodyLayout = new QVBoxLayout(body);
    PageControl1 = new QTabWidget(body);
    bodyLayout->addWidget(PageControl1);
    outer->addWidget(body, 1);

    // The sources must exist before the boxes, which bind to them as they are made. They have no
    // table yet; FormCreate supplies one once each table is open.
    m_mailSource = new engine::DataSource(this);
    m_resourceSource = new engine::DataSource(this);
    m_companySource = new engine::DataSource(this);
    // The rows change only after Edit.
    for (engine::DataSource *s : {m_mailSource, m_resourceSource, m_companySource})
        DbBinding::setAutoEdit(s, false);
    // Adds a tab and returns its form layout. The order of the calls fixes the page numbers that
    // the rules in SaveButtonClick use: 0 General, 1 incoming, 2 outgoing. Moving a page means
    // changing those numbers too.
    const auto page = [&](const QString &title) {
        auto *w = new QWidget(PageControl1);
        auto *form = new QFormLayout(w);
        PageControl1->addTab(w, title);
        return form;
    };
    // Makes one bound box and its labelled row. The layout's parent widget is the tab page, so the
    // box belongs to the page it is shown on.
    const auto edit = [&](QFormLayout *form, const QString &label, engine::DataSource *source, const char *name,
                          const QString &hint, int help, bool readOnly = false) {
        auto *e = new DbEdit(form->parentWidget());
        e->setDataSource(source);
        e->setDataField(QString::fromLatin1(name));
        e->setToolTip(hint);
        // Zero means that the box has no help topic of its own, as with the organisation box.
        if (help)
            Help::setWhatsThisContext(e, help);
        e->binding().setReadOnly(readOnly);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, BoxColour);
        e->setPalette(p);
        form->addRow(label, e);
        return e;
    };
    QFormLayout *general = page(QStringLiteral("General"));
    DBEdit9 = edit(general, QStringLiteral("Name:"), m_resourceSource, "Description",
                   QStringLiteral("Your login name for Vantorell"), 500504);
    // The two company boxes are read-only at all times. The company row is never put into edit
    // here, so Save has nothing to post for it.
    DBEdit10 = edit(general, QStringLiteral("Organisation:"), m_companySource, "CoName",
                    QStringLiteral("Taken from the Company Name field in the Company details function"), 0, true);
    DBEdit11 = edit(general, QStringLiteral("Email Address:"), m_mailSource, "UserName",
                    QStringLiteral("Your full e-mail address"), 500536);
    DBEdit12 = edit(general, QStringLiteral("Reply Address:"), m_mailSource, "ReplyAdd",
                    QStringLiteral("The reply address to be included in outgoing e-mails"), 500536);
    DBEdit13 = edit(general, QStringLiteral("Local Server:"), m_companySource, "CommsServer",
                    QStringLiteral("Location of the Vantorell E-mail server"), 500460, true);
    QFormLayout *incoming = page(QStringLiteral("Incoming Mail Settings (POP3)"));
    DBEdit5 = edit(incoming, QStringLiteral("Incoming Mail Server (POP3):"), m_mailSource, "POPServer",
                   QStringLiteral("Incoming mail server e.g. pop.example.com"), 500540);
    DBEdit6 = edit(incoming, QStringLiteral("Port:"), m_mailSource, "POPPort",
                   QStringLiteral("Incoming mail server port - usually 110"), 500544);
    DBEdit7 = edit(incoming, QStringLiteral("Account Name:"), m_mailSource, "POPUserName",
                   QStringLiteral("Login name for incoming mail"), 500548);
    DBEdit8 = edit(incoming, QStringLiteral("Password:"), m_mailSource, "POPPassword",
                   QStringLiteral("Password for incoming mail"), 500552);
    // Password mode masks only the display. text() still returns the typed characters, which
    // DBEdit8Exit relies on when it copies them to the SMTP password.
    DBEdit8->setEchoMode(QLineEdit::Password);
    QFormLayout *outgoing = page(QStringLiteral("Outgoing Mail Settings (SMTP)"));
    DBEdit1 = edit(outgoing, QStringLiteral("Outgoing Mail Server (SMTP):"), m_mailSource, "SMTPServer",
                   QStringLiteral("Outgoing mail server e.g. mail.example.com"), 500556);
    DBEdit2 = edit(outgoing, QStringLiteral("Port:"), m_mailSource, "SMTPPort",
                   QStringLiteral("Server port for outgoing mail  - usually 25"), 500560);
    // Unlike edit, this is tied to the outgoing page and the mail row, so a check box for another
    // page would need its own parent and layout.
    const auto check = [&](const QString &caption, const char *name, const QString &hint) {
        auto *c = new DbCheckBox(caption, outgoing->parentWidget());
        c->setDataSource(m_mailSource);
        c->setDataField(QString::fromLatin1(name));
        c->setToolTip(hint);
        outgoing->addRow(QString(), c);
        return c;
    };
    DBCheckBox1 = check(QStringLiteral("Authentication Required?"), "SMTPAuth",
                        QStringLiteral("Must user logon to send mail?"));
    DBCheckBox2 = check(QStringLiteral("Allow Relay?"), "AllowRelay", QStringLiteral("Can the user send external mail?"));
    DBEdit3 = edit(outgoing, QStringLiteral("Account:"), m_mailSource, "SMTPUserName",
                   QStringLiteral("Login name for outgoing mail"), 500568);
    DBEdit4 = edit(outgoing, QStringLiteral("Password:"), m_mailSource, "SMTPPassword",
                   QStringLiteral("Password for outgoing mail"), 500572);
    DBEdit4->setEchoMode(QLineEdit::Password);

    // The table copies the pointers as they are at this point, so it has to come after every box
    // has been made.
    const std::pair<QWidget *, const char *> names[] = {
        {DBEdit9, "DBEdit9"}, {DBEdit10, "DBEdit10"}, {DBEdit11, "DBEdit11"}, {DBEdit12, "DBEdit12"},
        {DBEdit13, "DBEdit13"}, {DBEdit5, "DBEdit5"}, {DBEdit6, "DBEdit6"}, {DBEdit7, "DBEdit7"},
        {DBEdit8, "DBEdit8"}, {DBEdit1, "DBEdit1"}, {DBEdit2, "DBEdit2"}, {DBCheckBox1, "DBCheckBox1"},
        {DBCheckBox2, "DBCheckBox2"}, {DBEdit3, "DBEdit3"}, {DBEdit4, "DBEdit4"}};
    for (const auto &[box, name] : names)
        box->setObjectName(QString::fromLatin1(name));

    // Connected without guard because reject wraps its own table calls.
    connect(SpeedButton1, &QToolButton::clicked, this, &TEmailAccount::reject);
    connect(EditButton, &QToolButton::clicked, this, guard([this] { EditButtonClick(); }));
    connect(CancelButton, &QToolButton::clicked, this, guard([this] { CancelButtonClick(); }));
    connect(SaveButton, &QToolButton::clicked, this, guard([this] { SaveButtonClick(); }));
    connect(SpeedButton7, &QToolButton::clicked, this, guard([] { Help::showContext(501630); }));
    // Boxes whose leaving fills in other fields. editingFinished comes on Enter as well as on loss
    // of focus, and can come while nothing is being edited, so each handler tests for an edit
    // first.
    const std::pair<DbEdit *, void (TEmailAccount::*)()> exits[] = {
        {DBEdit11, &TEmailAccount::DBEdit11Exit}, {DBEdit5, &TEmailAccount::DBEdit5Exit},
        {DBEdit7, &TEmailAccount::DBEdit7Exit},   {DBEdit8, &TEmailAccount::DBEdit8Exit},
        {DBEdit1, &TEmailAccount::DBEdit1Exit}};
    // The handler pointer is copied into the lambda because the array is gone by the time the
    // signal arrives.
    for (const auto &[box, handler] : exits)
        connect(box, &QLineEdit::editingFinished, this, guard([this, h = handler] { (this->*h)(); }));
    resize(520, 330);
}

// Opens the dialog's own tables and connects them to the boxes. It must run after build and before
// any button handler, since those use the tables unchecked.
void TEmailAccount::FormCreate()
{
    applyFormLook(this);
    engine::Database &db = *CRMDataModule->CRMDB;
    // For user 7 this gives "ResourceID = 7", which limits both user tables to that user's rows.
    const QString byUser = QStringLiteral("ResourceID = %1").arg(TolvaVars::UserResourceID);
    // Takes only the name from the shared table and opens a separate one, so the filter, the
    // current row and the edit state here do not disturb the shared one. The filter is set before
    // opening; an empty filter leaves the table unfiltered, as for the company.
    const auto open = [&](std::unique_ptr<engine::Table> &t, engine::Table &shared, const QString &filter) {
        t = std::make_unique<engine::Table>(db, shared.tableName());
        if (!filter.isEmpty()) {
            t->setFilter(filter);
            t->setFiltered(true);
        }
        t->open();
    };
    open(Company, *CRMDataModule->Company, QString());
    open(VpResources, *CRMDataModule->VpResources, byUser);
    open(MailUsers, *CRMDataModule->MailUsers, byUser);
    // A user without mail settings yet makes his row with Edit.
    MailUsers->onNewRecord = [](engine::Dataset &row) {
        CRMDataModule->MailUsersNewRecord(row);
        // Set after the shared handler so that this value stands. The new row then belongs to the
        // logged-on user and matches the filter the table was opened with.
        row.fieldByName(QStringLiteral("ResourceID")).setAsInteger(TolvaVars::UserResourceID);
    };
    m_companySource->setDataset(Company.get());
    m_resourceSource->setDataset(VpResources.get());
    m_mailSource->setDataset(MailUsers.get());
}

// There is no separate flag, so anything that enables or disables Save also changes what the exit
// handlers, SaveButtonClick and reject take the state to be.
bool TEmailAccount::editing() const
{
    return SaveButton->isEnabled();
}

// Switches the buttons only. The caller has to put the rows into edit, post them or cancel them
// itself.
void TEmailAccount::setEditing(bool on)
{
    EditButton->setEnabled(!on);
    CancelButton->setEnabled(on);
    SaveButton->setEnabled(on);
}

void TEmailAccount::EditButtonClick()
{
    // A user who has no mail settings yet starts a row of his own.
    if (MailUsers->isEmpty())
        MailUsers->append();
    else
        MailUsers->edit();
    // No resource row is made for a user who lacks one. SaveButtonClick therefore looks at this
    // table's state before posting it.
    if (!VpResources->isEmpty())
        VpResources->edit();
    setEditing(true);
}

// Ends the edit on both rows without closing the dialog, and gives marked boxes their usual hints
// and colour back.
void TEmailAccount::CancelButtonClick()
{
    clearMarks();
    MailUsers->cancel();
    VpResources->cancel();
    setEditing(false);
}

// Defaults -------------------------------------------------------------------------

void TEmailAccount::DBEdit11Exit()
{
    // Asks the row itself rather than the buttons, since the row is what is about to be written.
    if (!engine::isEditing(MailUsers->state()))
        return;
    if (text(*MailUsers, "ReplyAdd").isEmpty())
        field(*MailUsers, "ReplyAdd").setAsString(DBEdit11->text());
}

void TEmailAccount::DBEdit5Exit()
{
    if (!editing())
        return;
    // Only a server name beginning with "POP" in any case yields a guess: "pop.example.com"
    // becomes "SMTP.example.com", the first three characters being replaced. Any other name leaves
    // the SMTP server empty, and one already entered is kept.
    const QString pop = DBEdit5->text();
    if (text(*MailUsers, "SMTPServer").isEmpty() && pop.startsWith(QLatin1String("POP"), Qt::CaseInsensitive))
        field(*MailUsers, "SMTPServer").setAsString(QStringLiteral("SMTP") + pop.mid(3));
    // Independent of the guess above: the usual POP3 port goes in whenever the port box is empty,
    // whatever the server is called.
    if (DBEdit6->text().isEmpty())
        field(*MailUsers, "POPPort").setAsInteger(110);
}

void TEmailAccount::DBEdit7Exit()
{
    if (editing() && text(*MailUsers, "SMTPUserName").isEmpty())
        field(*MailUsers, "SMTPUserName").setAsString(DBEdit7->text());
}

// The SMTP password is filled only while it is empty, so a later change of the POP3 password does
// not carry over to it.
void TEmailAccount::DBEdit8Exit()
{
    if (editing() && text(*MailUsers, "SMTPPassword").isEmpty())
        field(*MailUsers, "SMTPPassword").setAsString(DBEdit8->text());
}

void TEmailAccount::DBEdit1Exit()
{
    if (editing() && DBEdit2->text().isEmpty())
        field(*MailUsers, "SMTPPort").setAsInteger(25);
}

// Saving ---------------------------------------------------------------------------

bool TEmailAccount::isAddress(const QString &text)
{
    const qsizetype at = text.indexOf(u'@');
    if (at < 1)
        return false;
    const qsizetype dot = text.indexOf(u'.', at + 1);
    return dot > at + 1 && dot < text.size() - 1;
}

QString TEmailAccount::markOf(const QWidget *box) const
{
    // The message is kept nowhere but in the tooltip, so the list decides whether that tooltip is
    // a message or the ordinary hint. The const_cast serves only to compare pointers.
    return m_marked.contains(const_cast<QWidget *>(box)) ? box->toolTip() : QString();
}

void TEmailAccount::mark(QWidget *box, const QString &message)
{
    // The hint is saved on the first mark only. Saving it again on a marked box would store the
    // error message as the hint, and clearMarks would then restore the wrong text.
    if (!m_marked.contains(box)) {
        box->setProperty("hintBeforeMark", box->toolTip());
        m_marked << box;
    }
    box->setToolTip(message);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, MarkColour);
    box->setPalette(p);
}

// Restores BoxColour rather than a saved colour, which holds as long as only boxes made by the
// edit helper in build are marked.
void TEmailAccount::clearMarks()
{
    for (QWidget *box : std::as_const(m_marked)) {
        box->setToolTip(box->property("hintBeforeMark").toString());
        QPalette p = box->palette();
        p.setColor(QPalette::Base, BoxColour);
        box->setPalette(p);
    }
    m_marked.clear();
}

bool TEmailAccount::SaveButtonClick()
{
    if (!editing())
        return false;
    // The first page has to be showing for DBEdit9 to take the focus. Moving the focus there makes
    // the box last typed in lose it, so its exit handler can fill in defaults before the check.
    PageControl1->setCurrentIndex(0);
    DBEdit9->setFocus();
    // What the boxes hold goes into the rows before they are checked.
    DbBinding::updateRecords(this);
    clearMarks();
    engine::Table &m = *MailUsers;
    const bool pop = !text(m, "POPServer").isEmpty();
    const bool smtp = !text(m, "SMTPServer").isEmpty();
    const bool auth = field(m, "SMTPAuth").asBoolean();
    struct Rule {
        int page;
        QWidget *box;
        bool met;
        const char *message;
    };
    // Each condition is worked out here, from the rows just updated. "!pop || x" asks for x only
    // when a POP3 server is given; the SMTP account and password are needed only with both a
    // server and authentication. The two addresses are always required.
    const Rule rules[] = {
        {1, DBEdit6, !pop || !field(m, "POPPort").isNull(), "The POP Port must be specified"},
        {1, DBEdit7, !pop || !text(m, "POPUserName").isEmpty(), "The POP Account Name must be specified"},
        {1, DBEdit8, !pop || !text(m, "POPPassword").isEmpty(), "A POP Password must be specified"},
        {2, DBEdit2, !smtp || !field(m, "SMTPPort").isNull(), "An SMTP Port must be specified"},
        {2, DBEdit3, !smtp || !auth || !text(m, "SMTPUserName").isEmpty(), "An SMTP Account must be specified"},
        {2, DBEdit4, !smtp || !auth || !text(m, "SMTPPassword").isEmpty(),
         "A Password for the SMTP account must be specified"},
        {0, DBEdit11, isAddress(text(m, "UserName")), "An e-mail address is required for all users"},
        {0, DBEdit12, isAddress(text(m, "ReplyAdd")), "A reply address is required"},
    };
    int failedPage = -1;
    for (const Rule &r : rules) {
        if (r.met)
            continue;
        mark(r.box, QString::fromLatin1(r.message));
        // Every failing box is marked, but the page comes from the first failure in the order of
        // the rules, not of the tabs. With the POP3 password and the e-mail address both missing,
        // page 1 is shown.
        if (failedPage < 0)
            failedPage = r.page;
    }
    if (failedPage >= 0) {
        Dialogs::messageDlg(ValidationFailedText, mtError, mbOK);
        PageControl1->setCurrentIndex(failedPage);
        return false;
    }
    // Posting precedes the line and the reload, so if a post throws, neither happens and the
    // buttons stay in their editing state.
    MailUsers->post();
    if (engine::isEditing(VpResources->state()))
        VpResources->post();
    // On the account in effect before this save; the line carries the new one.
    SendProvisioningLine(u'U', TolvaVars::UserResourceID, *MailUsers);
    reloadSettings();
    setEditing(false);
    return true;
}

// Copies the posted rows into the program-wide variables. If the resource or company table has no
// row, its variables keep their earlier values.
void TEmailAccount::reloadSettings()
{
    using namespace TolvaVars;
    if (!VpResources->isEmpty())
        UserFullName = text(*VpResources, "Description");
    if (!Company->isEmpty()) {
        CompanyMailServer = text(*Company, "CommsServer");
        CompanyMailDomain = text(*Company, "eMailStub");
        OrganizationName = text(*Company, "CoName");
    }
    MailProvisioning::useAsOwnSettings(MailProvisioning::valuesOf(*MailUsers));
}

// Close, Escape and the close box all end here; while editing they ask first.
void TEmailAccount::reject()
{
    // Answering anything but Yes returns before done, which leaves the dialog open and the edit
    // untouched. The question is skipped when nothing is being edited.
    if (editing()
        && Dialogs::messageDlg(CRMPrjConst::text(CRMPrjConst::EditInProgressCancelEdit), mtConfirmation, mbYesNo)
               != mrYes)
        return;
    guarded([this] {
        clearMarks();
        MailUsers->cancel();
        VpResources->cancel();
    });
    setEditing(false);
    // This path ends with mrOk even after a cancelled edit, so the dialog's result does not tell a
    // caller whether anything was saved.
    done(mrOk);
}
