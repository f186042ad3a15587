#pragma once
#include <QDialog>
#include <QList>

#include <functional>
#include <utility>
#include <vector>

class DateBox;
class DbCheckBox;
class DbEdit;
class DbMemo;
class QLabel;
class QTabWidget;
class RecordButtonBar;

namespace engine {
class DataSource;
class Dataset;
class Table;
}

// The people who may log on to the open company ("Personnel & User
// Access"). A person is four rows joined by one resource number: the log-on
// row in `Staff` (its `Access`), the resources row (stub + VR: name, job
// title, department, manager, notes), the mail-settings row (stub + MU) and
// the access-flags row with the 28 rights (stub + UD). The window browses
// the `Staff` rows, shows the other three rows of the current person, and
// adds, edits, saves and deletes people through the data module's tables.
//
// Saving checks every box first (each failed check marks its box with an
// error indicator, its message as the hint), refuses a user ID another
// person has in any letter case, then posts the four rows in one
// transaction: the resources row first, so that the number it receives is
// the one the other three carry. A failure leaves the database as it was
// and the rows in edit with what was typed. After the save the company mail
// server is told (the provisioning line), and the logged-on user's mail
// settings are read again when he was the person saved. Deleting removes
// whichever of the log-on, resources and mail-settings rows exist, in one
// transaction, and keeps the access-flags row; the user logged on cannot
// delete himself. Typing into a box or changing the date of birth starts an
// edit where the focus is. Rights take effect at the person's next log-on.
class TUserMaintenance : public QDialog
{
    Q_OBJECT

public:
    explicit TUserMaintenance(QWidget *owner = nullptr);
    ~TUserMaintenance() override;

    // Handlers.
    void FormCreate();
    void SyncUserDetails();
    void AddButtonClick();
    void EditButtonClick(bool clicked);
    void CancelButtonClick();
    void SaveButtonClick();
    void DelButtonClick();
    void DataSource3StateChange();
    void DateTimePicker1Change();
    void DBEdit1Exit();    // user ID: proposes the mail address
    void DBEdit2Exit();    // log-on password: copied to the mail settings
    void DBEdit7Exit();    // POP3 server: proposes the SMTP server and the POP3 port
    void DBEdit9Exit();    // POP3 account: proposes the SMTP account
    void DBEdit10Exit();   // POP3 password: proposes the SMTP password
    void DBEdit11Exit();   // SMTP server: proposes the SMTP port
    // True when the window may close (cancelling a pending edit after asking).
    bool FormCloseQuery();

    // The eleven checks in their order, then the user ID's uniqueness: each
    // marks its box and gives false when it fails.
    bool RunChecks();

    bool editing() const { return m_editing; }
    // The page of the first failed check during the last save (255: none).
    int FailedPage = 255;

    RecordButtonBar *Buttons = nullptr;
    QTabWidget *Pages = nullptr;
    engine::DataSource *DataSource3 = nullptr;   // Staff
    engine::DataSource *ResourceSource = nullptr;   // VR
    engine::DataSource *MailSource = nullptr;       // MU
    engine::DataSource *RightsSource = nullptr;     // UD

    DbEdit *DBEdit1 = nullptr;    // Staff.User
    DbEdit *DBEdit2 = nullptr;    // Staff.Password
    DbEdit *DBEdit3 = nullptr;    // VR Description
    DbEdit *DBEdit4 = nullptr;    // VR UserField0: job title
    DbEdit *DBEdit5 = nullptr;    // VR UserField1: department
    DbEdit *DBEdit6 = nullptr;    // VR UserField2: supervisor
    DateBox *DateTimePicker1 = nullptr;   // Staff.DOB
    DbMemo *DBMemo1 = nullptr;    // VR Notes
    DbEdit *DBEdit15 = nullptr;   // MU UserName: the mail address
    DbEdit *DBEdit7 = nullptr;    // POPServer
    DbEdit *DBEdit8 = nullptr;    // POPPort
    DbEdit *DBEdit9 = nullptr;    // POPUserName
    DbEdit *DBEdit10 = nullptr;   // POPPassword
    DbEdit *DBEdit11 = nullptr;   // SMTPServer
    DbEdit *DBEdit12 = nullptr;   // SMTPPort
    DbEdit *DBEdit13 = nullptr;   // SMTPUserName
    DbEdit *DBEdit14 = nullptr;   // SMTPPassword
    DbCheckBox *DBCheckBox2 = nullptr;   // SMTPAuth
    DbCheckBox *DBCheckBox1 = nullptr;   // AllowRelay
    QList<DbCheckBox *> RightBoxes;      // one per right of UD, in the table's order

    // The error indicator beside a checked box; hidden while its check passes.
    QLabel *indicatorOf(QWidget *box) const;

public Q_SLOTS:
    void reject() override;

private:
    struct Check {
        QWidget *box;
        int page;
        QString message;
        std::function<bool()> fails;
    };

    void build();
    void buildGeneralPage();
    void buildMailPage();
    void buildRightsPage();
    QWidget *withIndicator(QWidget *box);
    void defineChecks();
    void mark(QWidget *box, const QString &message);
    void clearMarks();
    void recheckOnLeaving(QWidget *box);
    bool userIdTaken();
    void postPerson();
    void deletePerson();
    void leaveEditing();
    void reloadOwnSettings();

    engine::Table &m_staff;
    engine::Table &m_resources;
    engine::Table &m_mailUsers;
    engine::Table &m_rights;
    bool m_openedStaff = false;
    bool m_openedResources = false;
    bool m_openedMailUsers = false;
    bool m_openedRights = false;
    bool m_editing = false;
    std::vector<Check> m_checks;
    std::vector<std::pair<QString, bool>> m_foundFilters;   // VR, MU, UD at creation
    QList<QPair<QWidget *, QLabel *>> m_indicators;
};
