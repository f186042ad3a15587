#pragma once
#include <QDialog>

class GradientPanel;
class QLabel;
class QLineEdit;
class QPushButton;
class TJvBalloonHint;

namespace engine {
class Table;
}

// The log-on dialog ("User Logon"): checks a user ID and password against
// the open company's `Staff` table (the data module's). User ID and password
// are typed in upper case; the password is compared without regard to case.
//
// LogOn loads the user's identity and mail settings into the global settings
// on success. ConfirmLoggedOnUser (asked again before a company is deleted)
// accepts only the logged-on user's own user ID and password and changes no
// global setting; any other user's credentials are refused like a wrong
// password.
//
// A `Staff` table without any index gets the index "User" on its User field
// at the first check. A failed check warns "INVALID USER ID OR PASSWORD",
// raises a balloon hint at the user-ID box for 5 seconds and keeps the dialog
// open. The caller reads only the result: mrOk or mrCancel.
class TPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    enum class Purpose { LogOn, ConfirmLoggedOnUser };

    explicit TPasswordDlg(QWidget *owner = nullptr, Purpose purpose = Purpose::LogOn);
    ~TPasswordDlg() override;

    // Handlers.
    void FormCreate();
    void OKBtnClick();
    void CancelBtnClick();

    GradientPanel *JvGradient4 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *UserID = nullptr;
    QLineEdit *Password = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    TJvBalloonHint *JvBalloonHint1 = nullptr;

    static constexpr int BalloonTime = 5000;   // ms

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    // Adds the index "User" when `Staff` has none (closing and reopening it).
    static void ensureUserIndex(engine::Table &staff);
    static bool findUser(engine::Table &staff, const QString &userID);
    bool acceptsRow(engine::Table &staff) const;
    void loadUserSettings(int resourceID);
    void refuse();

    Purpose m_purpose;
};
