#pragma once
#include <QDialog>

class GradientPanel;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

// The message-note dialog ("Message Note"): a short text to one user, or to
// "All Users", of the company. The recipient box offers "All Users" and the
// other users' full names (read a page at a time) and takes a typed name;
// a caller may preset it (the note alert's Reply sets the sender's name).
// Send writes the note(s) and closes with OK; a name that is no user's is
// refused with a message and the dialog stays open. The text box takes at
// most 255 characters.
class TInstantMessage : public QDialog
{
    Q_OBJECT

public:
    explicit TInstantMessage(QWidget *owner = nullptr);
    ~TInstantMessage() override;

    // Sets the recipient box's text (the alert's Reply).
    void setRecipient(const QString &name);
    // A note alert's Reply: the dialog addressed to the note's sender, shown
    // modally; true when a note was sent.
    static bool ReplyTo(const QString &senderName);

    // Handlers.
    void FormCreate();
    void SaveButtonClick();     // Send
    void CancelButtonClick();
    void Memo1Change();
    void ComboBox1Change();
    void SpeedButton7Click();   // Help
    void ExplainButtonClick();

    // The sender: the logged-on user's resource number when the dialog was made.
    int SenderID = 0;

    GradientPanel *Panel1 = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *SpeedButton7 = nullptr;
    QPushButton *ExplainButton = nullptr;
    GradientPanel *Panel2 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

private:
    void build();
    void limitText();
    void enableSend();
};
