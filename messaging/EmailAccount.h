#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

class DbCheckBox;
class DbEdit;
class GradientPanel;
class QTabWidget;
class QToolButton;

namespace engine {
class DataSource;
class Table;
}

// The logged-on user's mail settings ("Mail Account Details"): the user's row
// of the mail-users table and the name of the user's resource row, edited
// together, and the company's name and mail server shown. Save checks the
// boxes (every failing box marked with its message; the page of the first
// shown), posts both rows, tells the company mail server with one "ANUR U"
// line (a value that cannot travel in it is never sent: the warning shows and
// the rows stay saved) and reloads the mail settings every transfer reads.
// Close, Escape and the close box alike ask "Edit in Progress!  Cancel
// Edit?" while editing and then cancel the edit.
class TEmailAccount : public QDialog
{
    Q_OBJECT

public:
    explicit TEmailAccount(QWidget *owner = nullptr);
    ~TEmailAccount() override;

    void EditButtonClick();
    void CancelButtonClick();
    // False when a box failed its check (the rows stay in edit).
    bool SaveButtonClick();
    bool editing() const;

    // Defaults filled in when a box is left.
    void DBEdit11Exit();   // e-mail address: the reply address when empty
    void DBEdit5Exit();    // POP3 server: SMTP server and POP3 port
    void DBEdit7Exit();    // POP3 account: SMTP account
    void DBEdit8Exit();    // POP3 password: SMTP password
    void DBEdit1Exit();    // SMTP server: SMTP port

    // Whether a text is a mail address: one character at least before the
    // first "@", and after it a "." with one character at least on each side.
    static bool isAddress(const QString &text);

    // The message a box is marked with (empty: not marked).
    QString markOf(const QWidget *box) const;

    QToolButton *SpeedButton1 = nullptr;   // Close
    QToolButton *EditButton = nullptr;
    QToolButton *CancelButton = nullptr;
    QToolButton *SaveButton = nullptr;
    QToolButton *SpeedButton7 = nullptr;   // Help
    QTabWidget *PageControl1 = nullptr;
    DbEdit *DBEdit9 = nullptr;    // name
    DbEdit *DBEdit10 = nullptr;   // organisation
    DbEdit *DBEdit11 = nullptr;   // e-mail address
    DbEdit *DBEdit12 = nullptr;   // reply address
    DbEdit *DBEdit13 = nullptr;   // local server
    DbEdit *DBEdit5 = nullptr;    // POP3 server
    DbEdit *DBEdit6 = nullptr;    // POP3 port
    DbEdit *DBEdit7 = nullptr;    // POP3 account
    DbEdit *DBEdit8 = nullptr;    // POP3 password
    DbEdit *DBEdit1 = nullptr;    // SMTP server
    DbEdit *DBEdit2 = nullptr;    // SMTP port
    DbCheckBox *DBCheckBox1 = nullptr;   // authentication
    DbCheckBox *DBCheckBox2 = nullptr;   // relay
    DbEdit *DBEdit3 = nullptr;    // SMTP account
    DbEdit *DBEdit4 = nullptr;    // SMTP password

    std::unique_ptr<engine::Table> MailUsers;
    std::unique_ptr<engine::Table> VpResources;
    std::unique_ptr<engine::Table> Company;

protected:
    void reject() override;

private:
    void build();
    void FormCreate();
    void setEditing(bool on);
    void clearMarks();
    void mark(QWidget *box, const QString &message);
    void reloadSettings();

    engine::DataSource *m_mailSource = nullptr;
    engine::DataSource *m_resourceSource = nullptr;
    engine::DataSource *m_companySource = nullptr;
    QList<QWidget *> m_marked;
};
