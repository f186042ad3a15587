/*
 * Browses, adds, edits and deletes people, each spread over four tables: log-on row, resources
 * row, mail settings and access flags. The log-on row leads: its Access number filters the other
 * three by ResourceID, so SyncUserDetails must run when the current person changes. While
 * m_editing is true the four rows are in edit together, until Save or Cancel ends it. Save writes
 * the boxes to the rows, runs the checks, posts in one transaction and then reports the mail user.
 * The tables belong to the shared data module, so the window restores their filters and closes
 * only those it opened.
 */
#include "app/UserMaint.h"

#include "app/Logging.h"
#include "core/CRMData.h"
#include "core/FormLook.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/DataSource.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "messaging/MailProvisioningNotice.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "widgets/DbBinding.h"
#include "widgets/DbCheckBox.h"
#include "widgets/DbEdit.h"
#include "widgets/DbMemo.h"
#include "widgets/GradientPanel.h"
#include "widgets/LeavingCheck.h"
#include "widgets/DateBox.h"
#include "widgets/RecordButtonBar.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

constexpr int HelpContext = 500500;
// FailedPage holds this while no check has failed; it must stay different from every real page
// index, which are 0 and 1 in the checks.
constexpr int NoPage = 255;

// Asked both by the button bar, before it moves or closes during an edit, and by FormCloseQuery.
const char *const EditQuestion = "Add or edit in progress!\r\nCancel add/edit?";
const char *const ChecksFailed =
    "One pr more required fields have not been entered\r\nPlease complete the indicated fields and try again";

// The rights of the access-flags table by group, as the Permissions page
// shows them: caption and field.
struct RightBox {
    // Captions go to check boxes and group titles, where && shows as one ampersand. The field name
    // must exist in the access-flags table, as buildRightsPage binds the box to it directly.
    const char *caption;
    const char *field;
};
struct RightGroup {
    const char *title;
    std::vector<RightBox> boxes;
};

// The list is built on the first call and shared afterwards. A new entry here is enough to give a
// right its check box; the ShowMoney right is not listed, because buildRightsPage adds it on its
// own outside the groups.
const std::vector<RightGroup> &rightGroups()
{
    static const std::vector<RightGroup> groups{
        {"General", {{"Restore Data Files", "Restore"}, {"Backup Data Files", "Backup"}, {"Delete Company", "Delete"}}},
        {"Diary && Tasks", {{"Diary", "Diary"}, {"To-do List", "Todo"}}},
        {"Marketing",
         {{"Campaigns && Projects", "Campaign"}, {"Sales Forecasting", "Forecast"}, {"Sales Funnel", "Funnel"}}},
        {"Entities",
         {{"Company Details", "Company"},
          {"Personnel && User Access", "Personnel"},
          {"Customer Records", "Customer"},
          {"Contact Records", "Contact"}}},
        {"Activities && Events",
         {{"Event History", "History"},
          {"Event Entry", "Event"},
          {"Notes Entry", "Notes"},
          {"Sales Invoicing", "Invoice"},
          {"Customer Payments", "Payment"}}},
        {"Communications",
         {{"Phone Dialler", "Phone"}, {"E-mail", "Email"}, {"Team Chat", "Chat"}, {"Message Notes", "InstMess"}}},
        {"Tools && Settings",
         {{"Network Settings", "Network"},
          {"Accounts Link", "Link"},
          {"Data Import", "Import"},
          {"Currency Table", "Currency"},
          {"Sales Tax Table", "Tax"},
          {"E-mail Settings", "EmailAccount"}}},
    };
    return groups;
}

// The pointer to member says which of the data module's tables is wanted. The window keeps the
// returned reference for its whole life, so the data module has to outlive the window. The
// assertion checks this only in builds that have assertions on.
engine::Table &moduleTable(std::unique_ptr<engine::Table> TCRMDataModule::*member)
{
    Q_ASSERT_X(CRMDataModule && (CRMDataModule->*member), "TUserMaintenance", "the data module exists");
    return *(CRMDataModule->*member);
}

engine::Field &field(engine::Dataset &d, const char *name)
{
    return d.fieldByName(QLatin1String(name));
}

QString text(engine::Dataset &d, const char *name)
{
    return field(d, name).asString();
}

// What a row held before a save tried to post it: enough to put it back
// into its edit, as typed, when the save is rolled back.
struct HeldRow {
    engine::Table *table = nullptr;
    bool inserting = false;
    // Set only for a row that already existed; a row being inserted has no stored place to return
    // to and is appended again instead.
    engine::Bookmark bookmark;
    // One value for each field, in field order, so index i here belongs to field i in restore.
    QVariantList values;

    explicit HeldRow(engine::Table &t) : table(&t), inserting(t.state() == engine::DatasetState::Insert)
    {
        if (!inserting)
            bookmark = t.bookmark();
        for (int i = 0; i < t.fieldCount(); ++i)
            values << t.field(i).value();
    }

    // Must run after the rollback and while m_editing is still true, since its append and edit
    // raise state changes that would otherwise start an edit through DataSource3StateChange.
    void restore() const
    {
        engine::Table &t = *table;
        // A table whose post succeeded is back in browsing although the rollback undid the row, so
        // it is refreshed and put into edit again. A table whose post failed or was never reached
        // is still in its edit and needs only its values put back.
        if (!engine::isEditing(t)) {
            t.refresh();
            if (inserting) {
                t.append();
            } else {
                // A row another user removed meanwhile is not edited in
                // its place: the table stays browsing, and Save passes it by.
                if (!t.gotoBookmark(bookmark))
                    return;
                t.edit();
            }
        }
        // Only differing values are written. This also takes back what postPerson filled in
        // itself: a ResourceID that was null before the save is null again, so the next attempt
        // assigns the number afresh. Calculated fields cannot be set and are passed over.
        for (int i = 0; i < t.fieldCount(); ++i)
            if (!t.field(i).isCalculated() && t.field(i).value() != values.at(i))
                t.field(i).setValue(values.at(i));
    }
};

}

// The table references are bound first, then build makes the data sources and boxes, and only then
// does FormCreate open the tables and show the first person, which needs both the sources and the
// date box.
TUserMaintenance::TUserMaintenance(QWidget *owner)
    : QDialog(owner),
      m_staff(moduleTable(&TCRMDataModule::Staff)),
      m_resources(moduleTable(&TCRMDataModule::VpResources)),
      m_mailUsers(moduleTable(&TCRMDataModule::MailUsers)),
      m_rights(moduleTable(&TCRMDataModule::AccessFlags))
{
    build();
    FormCreate();
}

TUserMaintenance::~TUserMaintenance()
{
    // However the window went, nothing stays pending or filtered.
    guarded([this] {
        // Edits are cancelled before the filters change and the tables close, so that neither step
        // meets a row with unsaved changes.
        for (engine::Table *t : {&m_staff, &m_mailUsers, &m_rights, &m_resources})
            if (engine::isEditing(*t))
                t->cancel();
        // The filters go back to what the window found (log-on leaves the
        // mail settings filtered to the user's own row).
        std::size_t i = 0;
        // The same table order as in FormCreate, because m_foundFilters is matched by position
        // alone. The loop stops early if fewer filters were recorded than there are tables.
        for (engine::Table *t : {&m_resources, &m_mailUsers, &m_rights}) {
            if (i >= m_foundFilters.size())
                break;
            const auto &[text, on] = m_foundFilters[i++];
            // Filtering is off while the text is replaced, and comes back on only if it was on
            // when the window opened.
            t->setFiltered(false);
            t->setFilter(text);
            t->setFiltered(on);
        }
        // Tables that were already open are left open for whoever opened them.
        if (m_openedStaff)
            m_staff.close();
        if (m_openedResources)
            m_resources.close();
        if (m_openedMailUsers)
            m_mailUsers.close();
        if (m_openedRights)
            m_rights.close();
    });
}

// Building ---------------------------------------------------------------

void TUserMaintenance::build()
{
    setObjectName(QStringLiteral("UserMaintenance"));
    setWindowTitle(QStringLiteral("Personnel & User Access"));
    Help::setWhatsThisContext(this, HelpContext);

    DataSource3 = new engine::DataSource(&m_staff, this);
    ResourceSource = new engine::DataSource(&m_resources, this);
    MailSource = new engine::DataSource(&m_mailUsers, this);
    RightsSource = new engine::DataSource(&m_rights, this);
    // Typing into a box of the log-on row, the resources row (name, job,
    // notes, ...) or the mail settings starts an edit of the whole person
    // (DataSource3StateChange); the rights change only after Add or Edit.
    DbBinding::setAutoEdit(RightsSource, false);

    // The button bar follows the log-on row's source, so its navigation moves from person to
    // person; the other three tables are brought along by SyncUserDetails.
    Buttons = new RecordButtonBar(this);
    Buttons->addHelpButtons(HelpContext);
    // Explain, Help and Close lead the bar, before the record buttons.
    {
        // The help buttons are found by their captions, as the bar gives no other handle to them
        // here. A changed caption would leave its button where it was.
        QToolButton *help = nullptr, *explain = nullptr;
        for (QToolButton *b : Buttons->findChildren<QToolButton *>()) {
            if (b->text() == u"Help")
                help = b;
            else if (b->text() == u"Explain")
                explain = b;
        }
        // The position advances only for a button that was found, so the leading buttons stay next
        // to each other even if one is absent.
        int at = 0;
        for (QToolButton *b : {explain, help, Buttons->button(RecordButtonBar::Close)}) {
            if (!b)
                continue;
            Buttons->buttonLayout()->removeWidget(b);
            Buttons->buttonLayout()->insertWidget(at++, b);
        }
    }
    Buttons->setDataSource(DataSource3);
    Buttons->setQuestion(QString::fromLatin1(EditQuestion), mtWarning, RecordButtonBar::navigationButtons()
                                                                           | RecordButtonBar::Close);
    Buttons->setAction(RecordButtonBar::Add, [this] { AddButtonClick(); });
    // The button passes true, which puts the focus in the User ID box; edits started by typing
    // pass false and leave the focus alone.
    Buttons->setAction(RecordButtonBar::Edit, [this] { EditButtonClick(true); });
    Buttons->setAction(RecordButtonBar::Cancel, [this] { CancelButtonClick(); });
    Buttons->setAction(RecordButtonBar::Save, [this] { SaveButtonClick(); });
    Buttons->setAction(RecordButtonBar::Delete, [this] { DelButtonClick(); });
    // Close goes through the same question as the window's own closing, in reject, but ends the
    // dialog with mrOk.
    Buttons->setAction(RecordButtonBar::Close, [this] {
        if (FormCloseQuery())
            done(mrOk);
    });
    // Runs after the bar has moved to another log-on row; without it the other boxes would still
    // show the previous person.
    connect(Buttons, &RecordButtonBar::clicked, this, guard([this](RecordButtonBar::Button which) {
                if (RecordButtonBar::navigationButtons().testFlag(which))
                    SyncUserDetails();
            }));

    auto *body = new GradientPanel(this);
    Pages = new QTabWidget(body);
    buildGeneralPage();
    buildMailPage();
    buildRightsPage();
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->addWidget(Pages);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Buttons);
    layout->addWidget(body, 1);

    // The rights source is left out, as its boxes cannot start an edit. All of these connections
    // come after the pages are built, since they need the date box.
    for (engine::DataSource *source : {DataSource3, ResourceSource, MailSource})
        connect(source, &engine::DataSource::stateChanged, this, guard([this] { DataSource3StateChange(); }));
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, guard([this] { DateTimePicker1Change(); }));
    // The checks keep pointers to the boxes, so they can be defined only once the pages have made
    // them.
    defineChecks();
    resize(560, 470);
}

// Wraps a box and a hidden error icon in one row widget and returns the row, which the caller puts
// in its grid in place of the box. The box needs its object name beforehand: DBEdit1 gives its
// icon the name DBEdit1Error. The pair is kept in m_indicators, where mark and the rechecks find
// the icon by its box.
QWidget *TUserMaintenance::withIndicator(QWidget *box)
{
    auto *row = new QWidget(box->parentWidget());
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(box, 1);
    auto *mark = new QLabel(row);
    mark->setObjectName(box->objectName() + QStringLiteral("Error"));
    mark->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16));
    mark->setFixedSize(18, 18);
    // The place stays reserved, so that the boxes do not move when it shows.
    QSizePolicy keep = mark->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    mark->setSizePolicy(keep);
    mark->hide();
    h->addWidget(mark);
    m_indicators.append({box, mark});
    return row;
}

// Gives nullptr for a box that was never wrapped, such as the job title; callers test for that.
QLabel *TUserMaintenance::indicatorOf(QWidget *box) const
{
    for (const auto &[b, mark] : m_indicators)
        if (b == box)
            return mark;
    return nullptr;
}

void TUserMaintenance::buildGeneralPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("GeneralPage"));
    // Makes a box bound to one field. The source decides which table it edits: user ID and
    // password are in the log-on row, while name, job, department and supervisor are in the
    // resources row.
    auto edit = [page](engine::DataSource *source, const char *fieldName, const char *name, int context) {
        auto *e = new DbEdit(page);
        e->setObjectName(QLatin1String(name));
        e->setDataSource(source);
        e->setDataField(QLatin1String(fieldName));
        Help::setWhatsThisContext(e, context);
        return e;
    };
    DBEdit1 = edit(DataSource3, "User", "DBEdit1", 500504);
    DBEdit2 = edit(DataSource3, "Password", "DBEdit2", 500508);
    DBEdit2->setEchoMode(QLineEdit::Password);
    DBEdit3 = edit(ResourceSource, "Description", "DBEdit3", 500512);
    DBEdit4 = edit(ResourceSource, "UserField0", "DBEdit4", 500516);
    DBEdit5 = edit(ResourceSource, "UserField1", "DBEdit5", 500520);
    DBEdit6 = edit(ResourceSource, "UserField2", "DBEdit6", 500528);
    // Unlike its neighbours the date box is not bound to a field. SyncUserDetails loads it from
    // DOB, DateTimePicker1Change starts the edit, and postPerson writes the date back.
    DateTimePicker1 = new DateBox(page);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    // In the machine's short date format.
    DateTimePicker1->setDisplayFormat(DateBox::machineDateFormat());
    DateTimePicker1->setMinimumDate(QDate(1900, 1, 1));
    Help::setWhatsThisContext(DateTimePicker1, 500524);
    DBMemo1 = new DbMemo(page);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setDataSource(ResourceSource);
    DBMemo1->setDataField(QStringLiteral("Notes"));
    Help::setWhatsThisContext(DBMemo1, 500532);

    auto *grid = new QGridLayout(page);
    int row = 0;
    // The label and its box share a row; the counter moves on only once the box is placed. A
    // checked box is wrapped so that it can show an error icon.
    auto add = [&](const QString &caption, QWidget *box, bool checked) {
        auto *label = new QLabel(caption, page);
        label->setBuddy(box);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(checked ? withIndicator(box) : box, row++, 1);
    };
    add(QStringLiteral("&User ID:"), DBEdit1, true);
    add(QStringLiteral("&Password:"), DBEdit2, true);
    add(QStringLiteral("&Name:"), DBEdit3, true);
    add(QStringLiteral("&Job Title:"), DBEdit4, false);
    add(QStringLiteral("&Department:"), DBEdit5, false);
    add(QStringLiteral("&Supervisor/\nManager:"), DBEdit6, false);
    add(QStringLiteral("Date of &Birth:"), DateTimePicker1, true);
    add(QStringLiteral("N&otes:"), DBMemo1, false);
    // The counter is already one past the last row, so row - 1 is the notes row, which takes the
    // spare height.
    grid->setRowStretch(row - 1, 1);
    Pages->addTab(page, QStringLiteral("General"));

    // These two boxes have handlers of their own that fill in mail settings and then recheck all
    // the boxes. The name and the date only need their own mark cleared.
    LeavingCheck::watch(DBEdit1, [this] { DBEdit1Exit(); });
    LeavingCheck::watch(DBEdit2, [this] { DBEdit2Exit(); });
    recheckOnLeaving(DBEdit3);
    recheckOnLeaving(DateTimePicker1);
}

void TUserMaintenance::buildMailPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("MailPage"));
    auto edit = [this, page](const char *fieldName, const char *name, int context) {
        auto *e = new DbEdit(page);
        e->setObjectName(QLatin1String(name));
        e->setDataSource(MailSource);
        e->setDataField(QLatin1String(fieldName));
        Help::setWhatsThisContext(e, context);
        return e;
    };
    DBEdit15 = edit("UserName", "DBEdit15", 500536);
    DBEdit7 = edit("POPServer", "DBEdit7", 500540);
    DBEdit8 = edit("POPPort", "DBEdit8", 500544);
    DBEdit9 = edit("POPUserName", "DBEdit9", 500548);
    DBEdit10 = edit("POPPassword", "DBEdit10", 500552);
    DBEdit11 = edit("SMTPServer", "DBEdit11", 500556);
    DBEdit12 = edit("SMTPPort", "DBEdit12", 500560);
    DBEdit13 = edit("SMTPUserName", "DBEdit13", 500568);
    DBEdit14 = edit("SMTPPassword", "DBEdit14", 500572);
    for (DbEdit *secret : {DBEdit10, DBEdit14})
        secret->setEchoMode(QLineEdit::Password);
    DBCheckBox2 = new DbCheckBox(QStringLiteral("&Authentication Required?"), page);
    DBCheckBox2->setObjectName(QStringLiteral("DBCheckBox2"));
    DBCheckBox2->setDataSource(MailSource);
    DBCheckBox2->setDataField(QStringLiteral("SMTPAuth"));
    Help::setWhatsThisContext(DBCheckBox2, 500564);
    DBCheckBox1 = new DbCheckBox(QStringLiteral("Allow &Relay?"), page);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->setDataSource(MailSource);
    DBCheckBox1->setDataField(QStringLiteral("AllowRelay"));
    Help::setWhatsThisContext(DBCheckBox1, 500566);

    auto *grid = new QGridLayout(page);
    int row = 0;
    // Every text box on this page gets an error icon, although the two server boxes have no check
    // of their own: they decide whether the boxes that go with them are required.
    auto add = [&](const QString &caption, QWidget *box) {
        auto *label = new QLabel(caption, page);
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(withIndicator(box), row++, 1);
    };
    add(QStringLiteral("E-&mail Address:"), DBEdit15);
    add(QStringLiteral("&Incoming Mail Server (POP3):"), DBEdit7);
    add(QStringLiteral("P&ort:"), DBEdit8);
    add(QStringLiteral("A&ccount Name:"), DBEdit9);
    add(QStringLiteral("Pass&word:"), DBEdit10);
    add(QStringLiteral("&Outgoing Mail Server (SMTP):"), DBEdit11);
    add(QStringLiteral("Por&t:"), DBEdit12);
    add(QStringLiteral("Acco&unt:"), DBEdit13);
    add(QStringLiteral("Pa&ssword:"), DBEdit14);
    grid->addWidget(DBCheckBox2, row++, 1);
    grid->addWidget(DBCheckBox1, row++, 1);
    // Here the stretch goes to the empty row below the last check box, which keeps the boxes
    // packed at the top.
    grid->setRowStretch(row, 1);
    Pages->addTab(page, QStringLiteral("E-mail Settings"));

    // The four boxes that supply defaults for others get their own handlers; the remaining text
    // boxes are only rechecked.
    LeavingCheck::watch(DBEdit7, [this] { DBEdit7Exit(); });
    LeavingCheck::watch(DBEdit9, [this] { DBEdit9Exit(); });
    LeavingCheck::watch(DBEdit10, [this] { DBEdit10Exit(); });
    LeavingCheck::watch(DBEdit11, [this] { DBEdit11Exit(); });
    for (QWidget *box : {static_cast<QWidget *>(DBEdit15), static_cast<QWidget *>(DBEdit8),
                         static_cast<QWidget *>(DBEdit12), static_cast<QWidget *>(DBEdit13),
                         static_cast<QWidget *>(DBEdit14)})
        recheckOnLeaving(box);
}

void TUserMaintenance::buildRightsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("RightsPage"));
    page->setToolTip(QStringLiteral("Clear a checkbox to disable access to a function"));
    Help::setWhatsThisContext(page, 500576);
    auto *grid = new QGridLayout(page);
    // Makes a check box bound to one access flag, named after the field, as in ChatBox for Chat,
    // and collects it in RightBoxes. The binding needs no further code to load or save the flag.
    auto box = [this](const QString &caption, const char *fieldName, QWidget *parent) {
        auto *b = new DbCheckBox(caption, parent);
        b->setObjectName(QLatin1String(fieldName) + QStringLiteral("Box"));
        b->setDataSource(RightsSource);
        b->setDataField(QLatin1String(fieldName));
        Help::setWhatsThisContext(b, 500576);
        RightBoxes << b;
        return b;
    };
    int index = 0;
    for (const RightGroup &g : rightGroups()) {
        auto *group = new QGroupBox(QLatin1String(g.title), page);
        auto *v = new QVBoxLayout(group);
        for (const RightBox &r : g.boxes)
            v->addWidget(box(QLatin1String(r.caption), r.field, group));
        v->addStretch();
        // Three groups to a row: the seven groups take indexes 0 to 6, so the last one stands in
        // row 2, column 0, and the ShowMoney box, with index 7, goes beside it in row 2, column 1.
        grid->addWidget(group, index / 3, index % 3);
        ++index;
    }
    grid->addWidget(box(QStringLiteral("Show sales values on histories\nand transactions"), "ShowMoney", page),
                    index / 3, index % 3);
    Pages->addTab(page, QStringLiteral("Permissions"));
}

// The checks: box, page (0 General, 1 E-mail Settings), message, and when
// the check fails. Run in this order.
void TUserMaintenance::defineChecks()
{
    // The returned test runs later, at each check, and reads the row as it is then. It keeps the
    // name as a bare pointer, so only string literals, which live as long as the program, may be
    // passed. A table that is not open passes.
    auto empty = [](engine::Dataset &d, const char *name) {
        return [&d, name] { return d.isActive() && text(d, name).isEmpty(); };
    };
    // A mail value is required only once its server is filled in: with no POP server, the POP
    // port, account and password may all stay empty. A null port counts as missing.
    auto givenWithout = [this](const char *server, const char *value) {
        return [this, server, value] {
            if (!m_mailUsers.isActive() || text(m_mailUsers, server).isEmpty())
                return false;
            return field(m_mailUsers, value).isNull() || text(m_mailUsers, value).isEmpty();
        };
    };
    m_checks = {
        {DBEdit1, 0, QStringLiteral("A User ID must be entered"), empty(m_staff, "User")},
        {DBEdit2, 0, QStringLiteral("A Password must be entered"), empty(m_staff, "Password")},
        {DBEdit3, 0, QStringLiteral("The user's name must be provided"), empty(m_resources, "Description")},
        {DateTimePicker1, 0, QStringLiteral("Please enter a birth date for this person"),
         [this] { return DateTimePicker1->date() >= QDate::currentDate(); }},
        {DBEdit8, 1, QStringLiteral("The POP Port must be specified"), givenWithout("POPServer", "POPPort")},
        {DBEdit9, 1, QStringLiteral("The POP Account Name must be specified"), givenWithout("POPServer", "POPUserName")},
        {DBEdit10, 1, QStringLiteral("A POP Password must be specified"), givenWithout("POPServer", "POPPassword")},
        {DBEdit12, 1, QStringLiteral("An SMTP Port must be specified"), givenWithout("SMTPServer", "SMTPPort")},
        {DBEdit13, 1, QStringLiteral("An SMTP Account must be specified"), givenWithout("SMTPServer", "SMTPUserName")},
        {DBEdit14, 1, QStringLiteral("A Password for the SMTP account must be specified"),
         givenWithout("SMTPServer", "SMTPPassword")},
        {DBEdit15, 1,
         QStringLiteral("An e-mail address is required for all users\r\nPlease verify this field before saving"),
         [this] {
             if (!m_mailUsers.isActive())
                 return false;
             const QString address = text(m_mailUsers, "UserName");
             // Positions from 0: the "@" at 1 or later, the first "." at 3 or later.
             return address.isEmpty() || address.indexOf(u'@') < 1 || address.indexOf(u'.') < 3;
         }},
    };
}

// Window state -----------------------------------------------------------

void TUserMaintenance::FormCreate()
{
    applyFormLook(this);
    // Taken before SyncUserDetails replaces the filters, so that the destructor can put back what
    // other parts of the program had set.
    for (engine::Table *t : {&m_resources, &m_mailUsers, &m_rights})
        m_foundFilters.emplace_back(t->filter(), t->filtered());
    // Each flag records whether the table was closed, before it is opened here; the destructor
    // closes only those.
    m_openedStaff = !m_staff.isActive();
    if (m_openedStaff)
        m_staff.open();
    m_openedResources = !m_resources.isActive();
    if (m_openedResources)
        m_resources.open();
    m_openedMailUsers = !m_mailUsers.isActive();
    if (m_openedMailUsers)
        m_mailUsers.open();
    m_openedRights = !m_rights.isActive();
    if (m_openedRights) {
        // The access-flags table is set up for the current file stub before it opens. One that is
        // already open is used as it stands.
        CRMDataModule->SetAccessFlagsTable(TolvaVars::CurrentFileStub);
        m_rights.open();
    }
    SyncUserDetails();
}

// Points the three dependent tables at the current log-on row: Access 7 gives the filter
// "ResourceID = 7". An empty log-on table gives 0. Call it only when no row is in edit, as it
// changes filters and refreshes tables.
void TUserMaintenance::SyncUserDetails()
{
    const QString filter = QStringLiteral("ResourceID = ")
                           + QString::number(m_staff.isEmpty() ? 0 : field(m_staff, "Access").asInteger());
    for (engine::Table *t : {&m_resources, &m_mailUsers, &m_rights}) {
        t->setFilter(filter);
        t->setFiltered(true);
    }
    m_resources.refresh();
    m_mailUsers.refresh();
    // Without a person no box starts an edit of the other rows.
    for (engine::DataSource *source : {ResourceSource, MailSource})
        DbBinding::setAutoEdit(source, !m_staff.isEmpty());
    // Setting the date would otherwise signal a change, and DateTimePicker1Change would take it
    // for typing and put the person into edit just by being shown.
    const QSignalBlocker quiet(DateTimePicker1);
    const QDate dob = m_staff.isEmpty() ? QDate() : field(m_staff, "DOB").asDate();
    // A person without a stored birth date shows today, which the birth date check then refuses at
    // Save.
    DateTimePicker1->setDate(dob.isValid() ? dob : QDate::currentDate());
}

void TUserMaintenance::AddButtonClick()
{
    // Set before the first append: each append changes a state, and DataSource3StateChange would
    // answer by calling EditButtonClick. If anything below throws, the flag returns to its former
    // value; commit, further down, makes it stay true.
    QScopedValueRollback editing(m_editing, true);
    // The new rows match no person's filter: without one, each stays the
    // current row once posted, and the resources row shows its number.
    for (engine::Table *t : {&m_resources, &m_mailUsers, &m_rights}) {
        t->setFiltered(false);
        t->setFilter(QString());
    }
    m_staff.append();
    field(m_staff, "DOB").setAsDate(QDate::currentDate());
    {
        // Blocked like the loading in SyncUserDetails, as this date is a starting value and not
        // something the user typed.
        const QSignalBlocker quiet(DateTimePicker1);
        DateTimePicker1->setDate(QDate::currentDate());
    }
    // The number is the one the resources row receives at Save.
    m_mailUsers.append();
    m_rights.append();
    // A new person starts with every right, and the user clears the boxes that should not apply.
    // The loop begins at 1 and so leaves the first field alone; postPerson sets ResourceID later.
    for (int i = 1; i < m_rights.fieldCount(); ++i)
        if (!m_rights.field(i).isCalculated())
            m_rights.field(i).setAsBoolean(true);
    m_resources.append();
    editing.commit();
    Pages->setCurrentIndex(0);
    DBEdit1->setFocus();
}

// Puts all four rows of the current person into edit, whether the Edit button or typing began it.
// Rows that are already in edit are kept as they are, so what the user has typed is not lost. With
// no person there is nothing to edit and it returns at once.
void TUserMaintenance::EditButtonClick(bool clicked)
{
    if (m_staff.isEmpty())
        return;
    // True before any edit call, so the state changes raised below do not call this method again.
    // A failure puts the old value back, and commit keeps it true after success.
    QScopedValueRollback editing(m_editing, true);
    const int number = field(m_staff, "Access").asInteger();
    try {
        if (!engine::isEditing(m_staff))
            m_staff.edit();
        // A row the person lacks is started with the person's number (also
        // one that typing into its box started).
        for (engine::Table *t : {&m_mailUsers, &m_resources, &m_rights}) {
            // Besides the row whose typing started all this, a person may lack a row in one of
            // these tables. The filter then shows an empty table, and appending makes the row that
            // Save will post.
            if (!engine::isEditing(*t)) {
                if (t->isEmpty())
                    t->append();
                else
                    t->edit();
            }
            // Fills in the number only where it is missing: a person with Access 7 gets ResourceID
            // 7 in a row just begun. Without it the new row would not match the person's filter.
            if (t->state() == engine::DatasetState::Insert && field(*t, "ResourceID").isNull())
                field(*t, "ResourceID").setAsInteger(number);
        }
    } catch (...) {
        // Locked by another user, say: nothing stays half in edit.
        for (engine::Table *t : {&m_staff, &m_mailUsers, &m_resources, &m_rights})
            if (engine::isEditing(*t))
                t->cancel();
        // Passed on after the clean-up, so the caller still learns that the edit did not start.
        throw;
    }
    editing.commit();
    if (clicked)
        DBEdit1->setFocus();
}

// Ends an edit after Save or Cancel. The rows must have been posted or cancelled by then: with
// m_editing false, a state change from a row still in edit would start the edit again.
// SyncUserDetails also brings back the filters that AddButtonClick took off.
void TUserMaintenance::leaveEditing()
{
    m_editing = false;
    clearMarks();
    SyncUserDetails();
}

void TUserMaintenance::CancelButtonClick()
{
    // The boxes are reset while their rows are still in edit, and only then are the rows
    // cancelled. m_editing stays true until leaveEditing, so none of this can set off a new edit.
    clearMarks();
    for (DbEdit *e : findChildren<DbEdit *>())
        e->binding().reset();
    for (DbMemo *e : findChildren<DbMemo *>())
        e->binding().reset();
    for (engine::Table *t : {&m_staff, &m_mailUsers, &m_rights, &m_resources})
        if (engine::isEditing(*t))
            t->cancel();
    leaveEditing();
}

void TUserMaintenance::DataSource3StateChange()
{
    // Typing into a box started an edit of its row: the person's other rows
    // follow, and the focus stays where the user types.
    if (!m_editing && (engine::isEditing(m_staff) || engine::isEditing(m_resources) || engine::isEditing(m_mailUsers)))
        EditButtonClick(false);
}

void TUserMaintenance::DateTimePicker1Change()
{
    // As typing into a box: the edit starts and the focus stays in the date.
    if (!m_editing)
        EditButtonClick(false);
}

// Says whether the window may close. Without an edit it answers true and asks nothing. During one,
// any answer but Yes keeps the window open with the edit untouched, and Yes cancels the edit
// first.
bool TUserMaintenance::FormCloseQuery()
{
    if (m_editing && Dialogs::messageDlg(QString::fromLatin1(EditQuestion), mtWarning, mbYesNo) != mrYes)
        return false;
    if (m_editing)
        CancelButtonClick();
    return true;
}

// Qt sends both the Escape key and the title bar's close button of a dialog here.
void TUserMaintenance::reject()
{
    // Starts as false, so a failure while asking or cancelling leaves the window open.
    bool mayClose = false;
    guarded([&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        QDialog::reject();
}

// Defaults while typing ------------------------------------------------------

void TUserMaintenance::DBEdit1Exit()
{
    if (!m_editing)
        return;
    // The typed text goes into the row first; the recheck at the end reads the row and would
    // otherwise judge the old value.
    DBEdit1->binding().updateRecord();
    if (text(m_mailUsers, "UserName").isEmpty() && !DBEdit1->text().isEmpty())
        field(m_mailUsers, "UserName").setAsString(DBEdit1->text() + u'@' + TolvaVars::CompanyMailDomain);
    recheckOnLeaving(nullptr);
}

void TUserMaintenance::DBEdit2Exit()
{
    if (!m_editing)
        return;
    DBEdit2->binding().updateRecord();
    // The mail row keeps a copy of the log-on password, written at each leaving and not only while
    // empty, so that the two stay equal.
    field(m_mailUsers, "Password").setAsString(DBEdit2->text());
    recheckOnLeaving(nullptr);
}

void TUserMaintenance::DBEdit7Exit()
{
    if (!m_editing)
        return;
    DBEdit7->binding().updateRecord();
    const QString pop = DBEdit7->text();
    // Guesses the outgoing server from the incoming one: "pop.example.com" loses its first three
    // letters and becomes "SMTP.example.com". A name that does not begin with POP, or an outgoing
    // server already entered, changes nothing.
    if (text(m_mailUsers, "SMTPServer").isEmpty() && pop.left(3).compare(QLatin1String("POP"), Qt::CaseInsensitive) == 0)
        field(m_mailUsers, "SMTPServer").setAsString(QStringLiteral("SMTP") + pop.mid(3));
    // 110 is the standard POP3 port; a port the user typed is kept.
    if (DBEdit8->text().isEmpty())
        field(m_mailUsers, "POPPort").setAsInteger(110);
    recheckOnLeaving(nullptr);
}

void TUserMaintenance::DBEdit9Exit()
{
    if (!m_editing)
        return;
    DBEdit9->binding().updateRecord();
    // The outgoing account is usually the same as the incoming one, so it is copied while still
    // empty.
    if (text(m_mailUsers, "SMTPUserName").isEmpty())
        field(m_mailUsers, "SMTPUserName").setAsString(DBEdit9->text());
    recheckOnLeaving(nullptr);
}

void TUserMaintenance::DBEdit10Exit()
{
    if (!m_editing)
        return;
    DBEdit10->binding().updateRecord();
    // Copied on the same terms as the account name: only into an empty field, so a different SMTP
    // password is not overwritten.
    if (text(m_mailUsers, "SMTPPassword").isEmpty())
        field(m_mailUsers, "SMTPPassword").setAsString(DBEdit10->text());
    recheckOnLeaving(nullptr);
}

void TUserMaintenance::DBEdit11Exit()
{
    if (!m_editing)
        return;
    DBEdit11->binding().updateRecord();
    // 25 is the standard SMTP port, filled in only while the port box is empty.
    if (DBEdit12->text().isEmpty())
        field(m_mailUsers, "SMTPPort").setAsInteger(25);
    recheckOnLeaving(nullptr);
}

// Checks -----------------------------------------------------------------

void TUserMaintenance::mark(QWidget *box, const QString &message)
{
    // A box without an icon is passed over silently; its failed check still stops the save.
    if (QLabel *indicator = indicatorOf(box)) {
        indicator->setToolTip(message);
        indicator->show();
    }
}

void TUserMaintenance::clearMarks()
{
    for (const auto &[box, mark] : m_indicators) {
        mark->hide();
        mark->setToolTip(QString());
    }
}

// Leaving a checked box during an edit takes its mark away once its check
// passes (it never holds the user there; Save runs every check again).
// nullptr: the boxes whose marks may be stale.
void TUserMaintenance::recheckOnLeaving(QWidget *box)
{
    auto recheck = [this](QWidget *which) {
        if (!m_editing)
            return;
        for (const Check &c : m_checks)
            if (c.box == which) {
                // The checks for text boxes read the row, so the box's text is written there
                // first. The date box is not a DbEdit and its check reads the box itself.
                if (auto *edit = qobject_cast<DbEdit *>(which))
                    edit->binding().updateRecord();
                // Marks are only taken away here, never set: a box that has not yet been refused
                // by Save shows no error while the user is still filling in the form.
                if (QLabel *indicator = indicatorOf(which); indicator && indicator->isVisible() && !c.fails())
                    indicator->hide();
            }
    };
    if (box) {
        LeavingCheck::watch(box, [recheck, box] { recheck(box); });
        return;
    }
    for (const Check &c : m_checks)
        recheck(c.box);
}

bool TUserMaintenance::userIdTaken()
{
    // Another person's row with this user ID in any letter case.
    const QString user = text(m_staff, "User");
    // A second table object on the same database does the searching, so m_staff stays on the row
    // being edited.
    engine::Table others(*CRMDataModule->CRMDB, m_staff.tableName());
    others.open();
    engine::LocateOptions blind;
    blind.caseInsensitive = true;
    if (!others.locate(QStringLiteral("User"), user, blind))
        return false;
    // For a new person any match belongs to someone else. For an existing one the match may be the
    // person's own stored row, which is told apart by its record number.
    return m_staff.state() == engine::DatasetState::Insert
           || others.bookmark().recordId != m_staff.bookmark().recordId;
}

// Runs every check, even after one fails, so that all faulty boxes are marked at once. FailedPage
// gets the page of the first failure in list order: a missing name and a missing SMTP port
// together give page 0. Returns true only if nothing failed.
bool TUserMaintenance::RunChecks()
{
    clearMarks();
    FailedPage = NoPage;
    bool ok = true;
    for (const Check &c : m_checks) {
        if (!c.fails())
            continue;
        mark(c.box, c.message);
        if (FailedPage == NoPage)
            FailedPage = c.page;
        ok = false;
    }
    return ok;
}

// Saving and deleting ------------------------------------------------------

void TUserMaintenance::SaveButtonClick()
{
    // A date of birth still being typed is taken as typed, or refused
    // (said once) and nothing is saved.
    if (!DateTimePicker1->acceptTyped())
        return;
    // Moving the focus takes it out of the box being typed in; updateRecords then writes the
    // boxes' text into the rows, which is where most checks look.
    Pages->setCurrentIndex(0);
    DBEdit1->setFocus();
    DbBinding::updateRecords(this);
    if (!RunChecks()) {
        Dialogs::messageDlg(QString::fromLatin1(ChecksFailed), mtError, mbOK);
        // Shows the page of the first failure, so the user sees a mark without searching the tabs.
        Pages->setCurrentIndex(FailedPage);
        return;
    }
    // Comes after the checks, so the user ID is known not to be empty here.
    if (userIdTaken()) {
        const QString message = QStringLiteral("Another person already has the User ID \"%1\"")
                                    .arg(text(m_staff, "User"));
        mark(DBEdit1, message);
        FailedPage = 0;
        Dialogs::messageDlg(message + QStringLiteral("\r\nPlease choose another one"), mtError, mbOK);
        return;
    }

    // Read before posting, because the row is no longer in the insert state afterwards. It is also
    // true for an existing person who had no mail row until now.
    const bool newMailUser = m_mailUsers.state() == engine::DatasetState::Insert;
    const MailProvisioning::MailUserValues mail = MailProvisioning::valuesOf(m_mailUsers);
    try {
        postPerson();
    } catch (const std::exception &) {
        engine::logCaughtFailure(lcApp(), "Saving a person");
        Dialogs::messageDlg(QStringLiteral("Your changes have not been saved!"), mtWarning, mbOK);
        // postPerson has put the rows back into edit and m_editing is still true, so the user can
        // correct the cause and save again.
        return;
    }
    // The rows are saved: the person's rows are shown again, then the company
    // mail server is told (a failure there only warns).
    leaveEditing();
    // Read after the save, as a new person has no number before postPerson assigns one.
    const int number = field(m_staff, "Access").asInteger();
    // A stands for a mail row that was added and U for one that was updated. The values are those
    // taken before posting; the number travels separately because a new row did not have it then.
    SendProvisioningLine(newMailUser ? u'A' : u'U', number, mail);
    // Someone who edits their own record has the running session's name and mail settings renewed
    // at once.
    if (number == TolvaVars::UserResourceID)
        reloadOwnSettings();
}

// The four rows in one transaction, the resources row first: its number is
// the person's. A failure rolls everything back and puts every row into its
// edit again with what it held, then raises.
void TUserMaintenance::postPerson()
{
    // Copied before anything is posted, and only for rows in edit, as these are the ones a failed
    // save must hand back to the user.
    std::vector<HeldRow> held;
    for (engine::Table *t : {&m_resources, &m_mailUsers, &m_rights, &m_staff})
        if (engine::isEditing(*t))
            held.emplace_back(*t);
    try {
        engine::TransactionGuard transaction(*CRMDataModule->CRMDB);
        // Asked before the first post, since posting ends the insert state it tests.
        const bool newPerson = m_staff.state() == engine::DatasetState::Insert;
        // Every number given before is at most the table's last one.
        const qint64 lastGiven = newPerson ? m_resources.lastAutoIncValue() : 0;
        if (engine::isEditing(m_resources))
            m_resources.post();
        // The posted resources row must be the current one: a number read
        // from any other row would join the person to someone else.
        if (newPerson && field(m_resources, "ResourceID").asLargeInt() <= lastGiven)
            throw std::runtime_error("the new resources row is not the current row after posting");
        // An existing person keeps the number in Access, even if the resources row was only now
        // added.
        const int number = newPerson ? field(m_resources, "ResourceID").asInteger() : field(m_staff, "Access").asInteger();
        // Both rows take the person's number before they are posted, so that the person's filter
        // finds them later. The separate null test makes sure a field without a value is filled
        // in.
        for (engine::Table *t : {&m_mailUsers, &m_rights}) {
            if (!engine::isEditing(*t))
                continue;
            if (field(*t, "ResourceID").asInteger() != number || field(*t, "ResourceID").isNull())
                field(*t, "ResourceID").setAsInteger(number);
            t->post();
        }
        // The log-on row comes last, because only now is the number that joins it to the others
        // known. The birth date is copied here as its box is not bound to the field.
        field(m_staff, "Access").setAsInteger(number);
        field(m_staff, "DOB").setAsDate(DateTimePicker1->date());
        m_staff.post();
        // Leaving the block without reaching this line undoes all four posts, so no person is ever
        // stored in part.
        transaction.commit();
    } catch (...) {
        // The transaction is rolled back by now.
        for (const HeldRow &row : held)
            row.restore();
        throw;
    }
}

void TUserMaintenance::DelButtonClick()
{
    if (m_staff.isEmpty())
        return;
    // The user logged on would lose the log-on he is working under.
    if (!TolvaVars::LogonUserID.isEmpty()
        && text(m_staff, "User").compare(TolvaVars::LogonUserID, Qt::CaseInsensitive) == 0) {
        Dialogs::messageDlg(QStringLiteral("You are logged on as this user and cannot delete it"), mtWarning, mbOK);
        return;
    }
    if (Dialogs::messageDlg(QStringLiteral("Delete Record\r\nAre you sure?"), mtConfirmation, mbYesNo) != mrYes)
        return;
    try {
        deletePerson();
    } catch (const std::exception &) {
        engine::logCaughtFailure(lcApp(), "Deleting a person");
        // After a failed deletion the tables are read again, to show the rows that the rollback
        // kept. This is guarded so that a second failure does not suppress the message below.
        guarded([this] {
            for (engine::Table *t : {&m_staff, &m_resources, &m_mailUsers, &m_rights})
                t->refresh();
        });
        Dialogs::messageDlg(QStringLiteral("This person has not been deleted!"), mtWarning, mbOK);
    }
    // Needed after success and failure alike: the log-on table may now stand on another person, or
    // on none.
    SyncUserDetails();
}

// Whichever of the person's mail-settings, resources and log-on rows exist,
// in one transaction. The access-flags row stays (its number is never given
// again: the resources table's numbers only grow).
void TUserMaintenance::deletePerson()
{
    engine::TransactionGuard transaction(*CRMDataModule->CRMDB);
    // The loops delete every row the tables show, so the filters must be those SyncUserDetails set
    // for this person. A table with no row for the person is simply passed over.
    for (engine::Table *t : {&m_mailUsers, &m_resources}) {
        t->first();
        while (!t->isEmpty())
            t->deleteRecord();
    }
    m_staff.deleteRecord();
    transaction.commit();
}

// Takes the values from the current rows of both tables, so it may run only after leaveEditing has
// filtered them to the saved person, and only if that person is the user logged on.
void TUserMaintenance::reloadOwnSettings()
{
    using namespace TolvaVars;
    UserFullName = text(m_resources, "Description");
    MailProvisioning::useAsOwnSettings(MailProvisioning::valuesOf(m_mailUsers));
}
