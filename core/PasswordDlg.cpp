/*
 * Checks a user ID and password against the Staff table and, for a log-on, copies the user's
 * settings into the TolvaVars globals. The widgets are built in code; Enter in the password box or
 * a click on OK leads to OKBtnClick, which opens Staff, makes sure user IDs can be looked up,
 * moves to the user's row and then tests that row. The steps depend on this order, since the test
 * reads whatever row the search left current. A refused check leaves the dialog open; an accepted
 * one closes Staff before the dialog ends with mrOk.
 */
#include "core/PasswordDlg.h"

#include "core/CRMData.h"
#include "core/FormLook.h"
#include "core/TolvaVars.h"
#include "engine/Catalog.h"
#include "engine/CloseAtEnd.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "widgets/BalloonHint.h"
#include "widgets/GradientPanel.h"
#include "widgets/UpperCaseValidator.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// ensureUserIndex creates the index under this name and findUser looks it up by the same name, so
// both have to go on sharing it.
const QString userIndexName = QStringLiteral("User");

// True also for a table with no indexes, since the loop then has nothing to reject. An index on
// another field, or on RecordID together with a further field, makes it false: "RecordID;User" is
// not equal to "RecordID".
bool onlyRecordIdIndexes(const engine::TableInfo &info)
{
    for (const engine::IndexDef &index : info.indexes)
        if (index.fields.compare(QLatin1String("RecordID"), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// The logged-on user's settings as read from the company, before they are
// put into the globals all at once.
struct UserSettings {
    QString fullName;
    QString mailAddress, replyAddress;
    QString companyMailServer, companyMailDomain, organizationName;
    QString popServer, popUserName, popPassword;
    // The ports and the SMTP flag get starting values because a user without a mail row leaves
    // them unassigned; the texts start out blank by themselves.
    int popPort = 0;
    QString smtpServer, smtpUserName, smtpPassword;
    int smtpPort = 0;
    bool smtpAuth = false;
};

QString text(engine::Dataset &d, const char *field)
{
    return d.fieldByName(QString::fromLatin1(field)).displayText();
}

}

// build comes first because FormCreate applies the look to a dialog whose widgets already exist.
TPasswordDlg::TPasswordDlg(QWidget *owner, Purpose purpose) : QDialog(owner), m_purpose(purpose)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("User Logon"));
    build();
    FormCreate();
}

TPasswordDlg::~TPasswordDlg() = default;

void TPasswordDlg::build()
{
    setFixedSize(236, 123);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    JvGradient4 = new GradientPanel(this);
    JvGradient4->setObjectName(QStringLiteral("JvGradient4"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(JvGradient4);

    Label1 = new QLabel(QStringLiteral("USER ID:"), JvGradient4);
    Label2 = new QLabel(QStringLiteral("PASSWORD:"), JvGradient4);
    UserID = new QLineEdit(JvGradient4);
    UserID->setObjectName(QStringLiteral("UserID"));
    UserID->setToolTip(QStringLiteral("Enter User ID Code"));
    UserID->setMaxLength(40);
    // A line edit does not take ownership of its validator, so the box is also given as the
    // validator's parent and deletes it. The password box does the same.
    UserID->setValidator(new UpperCaseValidator(UserID));
    Password = new QLineEdit(JvGradient4);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setToolTip(QStringLiteral("Enter your Password"));
    // acceptsRow compares the whole stored text with what was typed, so a stored password has to
    // fit into these 10 characters to be matched.
    Password->setMaxLength(10);
    Password->setEchoMode(QLineEdit::Password);
    // Each typed character shows as "*", whatever the desktop's style uses.
    Password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    Password->setValidator(new UpperCaseValidator(Password));
    Label1->setBuddy(UserID);
    Label2->setBuddy(Password);

    OKBtn = new QPushButton(QStringLiteral("OK"), JvGradient4);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setToolTip(QStringLiteral("Confirm user details and log on"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), JvGradient4);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setToolTip(QStringLiteral("Cancel logon process"));
    // Keeps OK the default button even while Cancel has the focus; otherwise a focused push button
    // in a dialog takes over that role.
    CancelBtn->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(UserID, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Password, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *body = new QVBoxLayout(JvGradient4);
    body->setContentsMargins(8, 8, 8, 8);
    body->addLayout(grid);
    body->addStretch();
    body->addLayout(buttons);

    JvBalloonHint1 = new TJvBalloonHint(this);

    // Key presses in both boxes pass through eventFilter first, which gives Enter its own meaning
    // there.
    UserID->installEventFilter(this);
    Password->installEventFilter(this);
    connect(OKBtn, &QPushButton::clicked, this, guard([this] { OKBtnClick(); }));
    connect(CancelBtn, &QPushButton::clicked, this, guard([this] { CancelBtnClick(); }));
    UserID->setFocus();
}

void TPasswordDlg::FormCreate()
{
    applyFormLook(this);
}

void TPasswordDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the main window.
    QWidget *main = parentWidget() ? parentWidget()->window() : nullptr;
    // Without an owner a visible QMainWindow is looked for among the top-level widgets; if several
    // are visible, the last one in the list is taken. If none is found, the dialog is not moved.
    if (!main) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow *>(w) && w->isVisible())
                main = w;
    }
    // The dialog's own centre is subtracted to get its top left corner. For a 236 by 123 dialog
    // that centre is (117, 61), so a main window centred at (500, 400) puts the corner at (383,
    // 339).
    if (main)
        move(main->frameGeometry().center() - rect().center());
    UserID->setFocus();
}

// Returning true consumes the key press. If Enter in the user-ID box went on to the dialog, it
// would press the default button, OK, before a password had been typed.
bool TPasswordDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves from the user ID to the password; from the
            // password it presses OK (the user has nothing left to type).
            if (watched == UserID) {
                Password->setFocus();
                return true;
            }
            if (watched == Password) {
                // click runs OKBtnClick before it returns, so the focus moves to OK beforehand.
                // Done afterwards, it would take the focus away from the user ID, where refuse has
                // just put it.
                OKBtn->setFocus();
                OKBtn->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPasswordDlg::CancelBtnClick()
{
    done(mrCancel);
}

void TPasswordDlg::OKBtnClick()
{
    engine::Table &staff = *CRMDataModule->Staff;
    {
        // The guard closes Staff when the block is left, be it through a failed check or an
        // exception. The block ends before refuse is called, so the table is not kept open while
        // the warning is shown.
        const engine::CloseAtEnd closeStaff(staff);
        staff.open();
        ensureUserIndex(staff);
        // findUser has to come first, because acceptsRow reads the row it moved to. When no user
        // is found, the row test is skipped.
        if (findUser(staff, UserID->text()) && acceptsRow(staff)) {
            // Access holds the number under which the user's rows are found in the other tables,
            // as their ResourceID. It is read here while Staff is still open on the user's row.
            const int resourceID = staff.fieldByName(QStringLiteral("Access")).asInteger();
            if (m_purpose == Purpose::LogOn)
                loadUserSettings(resourceID);
            staff.close();
            JvBalloonHint1->CancelHint();
            done(mrOk);
            return;
        }
    }
    refuse();
}

// An unknown user and a wrong password end in the same message, so it does not tell which of the
// two was wrong. The typed text stays in both boxes.
void TPasswordDlg::refuse()
{
    Dialogs::messageDlg(QStringLiteral("INVALID USER ID OR PASSWORD"), mtWarning, mbOK);
    JvBalloonHint1->ActivateHint(UserID,
                                 QStringLiteral("Both the User ID and Password\rare initially set as \"KOBLIN\""),
                                 QStringLiteral("Information"), BalloonTime);
    UserID->setFocus();
}

void TPasswordDlg::ensureUserIndex(engine::Table &staff)
{
    const engine::TableInfo *info = staff.tableInfo();
    // Without table information nothing is changed. Once the index on User exists, the second test
    // stops later calls here, so it is not added again.
    if (!info || !onlyRecordIdIndexes(*info))
        return;
    // A table made without indexes: the user IDs get theirs. Every table
    // has its row number as primary key, so the index on User is added
    // beside it and used for finding users.
    staff.close();
    engine::IndexDef index;
    index.name = userIndexName;
    index.fields = QStringLiteral("User");
    staff.addIndex(index);
    // The table has to be open again for findUser, which asks for the table information anew and
    // so sees the added index.
    staff.open();
}

// Uses what the table offers: a primary index beginning with User, else the index named "User",
// else locate, for which no index is selected here. findKey searches by the selected index, so the
// selection has to come before it.
bool TPasswordDlg::findUser(engine::Table &staff, const QString &userID)
{
    const engine::TableInfo *info = staff.tableInfo();
    const engine::IndexDef *primary = info ? info->primaryIndex() : nullptr;
    // The first field of the key decides: "User;Branch" would qualify, "Branch;User" would not.
    // Letter case is ignored.
    const bool primaryOnUser =
        primary && primary->fields.section(u';', 0, 0).compare(QLatin1String("User"), Qt::CaseInsensitive) == 0;
    if (primaryOnUser) {
        staff.setIndexName(QString());
    } else if (info && info->index(userIndexName)) {
        staff.setIndexName(userIndexName);
    } else {
        return staff.locate(QStringLiteral("User"), userID);
    }
    return staff.findKey({userID});
}

// Tests the row that findUser made current. The password counts for both purposes; a confirmation
// also needs the row's number and the typed ID to match the globals set at log-on. With user 3
// logged on, the right password for a row whose Access is 5 is still refused.
bool TPasswordDlg::acceptsRow(engine::Table &staff) const
{
    const QString stored = staff.fieldByName(QStringLiteral("Password")).displayText();
    if (stored.compare(Password->text(), Qt::CaseInsensitive) != 0)
        return false;
    if (m_purpose == Purpose::LogOn)
        return true;
    // Only the user who is logged on may confirm.
    return staff.fieldByName(QStringLiteral("Access")).asInteger() == TolvaVars::UserResourceID
           && UserID->text().compare(TolvaVars::LogonUserID, Qt::CaseInsensitive) == 0;
}

// Collects the values in a local UserSettings and fills the globals in one run at the end, so an
// exception while the tables are being read leaves the globals as they were.
void TPasswordDlg::loadUserSettings(int resourceID)
{
    TCRMDataModule &dm = *CRMDataModule;
    // For resource 7 this gives "ResourceID = 7", which serves both the resources and the mail
    // users.
    const QString filter = QStringLiteral("ResourceID = ") + QString::number(resourceID);
    UserSettings s;
    {
        // The guards close the three tables at the end of the block, before the filter is switched
        // off and the globals are written.
        const engine::CloseAtEnd closeResources(*dm.VpResources);
        const engine::CloseAtEnd closeMail(*dm.MailUsers);
        const engine::CloseAtEnd closeCompany(*dm.Company);
        dm.VpResources->setFilter(filter);
        dm.VpResources->setFiltered(true);
        dm.VpResources->open();
        dm.MailUsers->setFilter(filter);
        dm.MailUsers->setFiltered(true);
        dm.MailUsers->open();
        dm.Company->open();

        engine::Dataset &resource = *dm.VpResources;
        engine::Dataset &mail = *dm.MailUsers;
        engine::Dataset &company = *dm.Company;
        // A table without a matching row is passed over, and its settings stay blank, 0 or false.
        if (!resource.isEmpty())
            s.fullName = text(resource, "Description");
        if (!company.isEmpty()) {
            s.companyMailServer = text(company, "CommsServer");
            s.companyMailDomain = text(company, "eMailStub");
            s.organizationName = text(company, "CoName");
        }
        if (!mail.isEmpty()) {
            s.mailAddress = text(mail, "UserName");
            s.replyAddress = text(mail, "ReplyAdd");
            s.popServer = text(mail, "POPServer");
            s.popPort = mail.fieldByName(QStringLiteral("POPPort")).asInteger();
            s.popUserName = text(mail, "POPUserName");
            s.popPassword = text(mail, "POPPassword");
            s.smtpServer = text(mail, "SMTPServer");
            s.smtpPort = mail.fieldByName(QStringLiteral("SMTPPort")).asInteger();
            s.smtpUserName = text(mail, "SMTPUserName");
            s.smtpPassword = text(mail, "SMTPPassword");
            s.smtpAuth = mail.fieldByName(QStringLiteral("SMTPAuth")).asBoolean();
        }
    }
    // The resources' filter goes; the mail settings keep theirs.
    dm.VpResources->setFiltered(false);

    using namespace TolvaVars;
    // The globals below are assigned even when the new value is blank, so nothing of an earlier
    // user remains in them. LogonUserID and UserResourceID are what acceptsRow compares with in a
    // later confirmation.
    LogonUserID = UserID->text();
    UserResourceID = resourceID;
    UserFullName = s.fullName;
    UserMailAddress = s.mailAddress;
    UserReplyAddress = s.replyAddress;
    CompanyMailServer = s.companyMailServer;
    CompanyMailDomain = s.companyMailDomain;
    OrganizationName = s.organizationName;
    UserPOPServer = s.popServer;
    UserPOPPort = s.popPort;
    UserPOPUserName = s.popUserName;
    UserPOPPassword = s.popPassword;
    UserSMTPServer = s.smtpServer;
    UserSMTPPort = s.smtpPort;
    UserSMTPUserName = s.smtpUserName;
    UserSMTPPassword = s.smtpPassword;
    UserSMTPAuth = s.smtpAuth;
}
