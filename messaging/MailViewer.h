#pragma once
#include <QPointer>
#include <QWidget>
#include <optional>
#include <utility>

class GradientPanel;
class MailBodyView;
class MailHeaderPanel;
class QAction;
class QLabel;
class QMenuBar;
class QToolButton;
class QTreeWidget;
class TMainMailForm;
class TextFindDialog;

// The message viewer: a working window that shows the mail window's current
// row in full (header fields, body with its own pictures, the attachments
// listed) and answers, forwards, prints, saves and deletes it, or steps to
// the row before or after it. It holds no message of its own: each re-read
// (ShowCurrentMessage) takes the mail window's current row and message.
// Without the mail window (closed meanwhile) its commands do nothing.
class TMailViewer : public QWidget
{
    Q_OBJECT

public:
    explicit TMailViewer(TMainMailForm *mailForm, QWidget *parent = nullptr);
    ~TMailViewer() override;

    // Re-reads the mail window's current row and message.
    void ShowCurrentMessage();
    // The body's notice while the mail window decodes a row with attachments,
    // and the body shown again once it is done.
    void ShowLoading();
    void EndLoading();

    // Reply (toAll: also to the Cc and Bcc lists), Forward with the listed
    // attachments, Forward as Attachment (the message as a ".eml" file of
    // a private temporary folder); each opens a composer and closes the
    // viewer.
    void ReplyButClick(bool toAll);
    void SpeedButton3Click();
    void Forwardasattachment1Click();
    // Print: the mail window's print of its current message.
    void SpeedButton4Click();
    // Save As: the message as stored, into a ".eml" file the user names.
    void FileSaveAsItemClick();
    // Save Attachments: each listed attachment into the folder the user
    // chooses, under its bare name; an existing file is replaced only when
    // the user says so.
    void SaveAttachments1Click();
    // Delete (into "Deleted Items"), Previous and Next: move the mail
    // window's row, then re-read.
    void SpeedButton2Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    // Finds text in the body from the cursor on; false when not found.
    bool FindDialog1Find(const QString &text, bool matchCase);
    // The body's default font size in points (the Text Size items).
    void SetTextSize(int points);

    QString bodyText() const;
    bool bodyIsHtml() const { return m_bodyIsHtml; }

    // Controls.
    QMenuBar *ActionMainMenuBar1 = nullptr;
    GradientPanel *Panel1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;   // Close
    QToolButton *ReplyBut = nullptr;
    QToolButton *ReplyAllBut = nullptr;
    QToolButton *SpeedButton3 = nullptr;   // Forward
    QToolButton *SpeedButton4 = nullptr;   // Print
    QToolButton *SpeedButton2 = nullptr;   // Delete
    QToolButton *SpeedButton5 = nullptr;   // Previous
    QToolButton *SpeedButton6 = nullptr;   // Next
    QToolButton *SpeedButton7 = nullptr;   // Help
    QToolButton *ExplainButton = nullptr;
    MailHeaderPanel *vPanel4 = nullptr;   // the header fields
    QLabel *Label2 = nullptr;              // "Attach:"
    QTreeWidget *AttachList = nullptr;
    MailBodyView *htmlLite2 = nullptr;
    QAction *ForwardAsAttachment1 = nullptr;
    QAction *FileSaveAsItem = nullptr;
    QAction *FileSaveAttachments1 = nullptr;
    QAction *EditFindItem = nullptr;
    QAction *EditFindNextItem = nullptr;
    // Find (made on first use): the text and Match case; no hit leaves the
    // body as it is, without a message.
    QPointer<TextFindDialog> FindDialog1;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void buildMenus();
    void ShowBody(const QString &text, bool html);
    bool haveRow() const;
    // The attachment strip (and the header with it) as high as its entries.
    void fitAttachments();
    // Moves the mail window's row one on (or back) and re-reads.
    void step(bool forward);

    QPointer<TMainMailForm> m_form;
    bool m_bodyIsHtml = false;
    QString m_bodyShown;
    std::optional<std::pair<QString, bool>> m_beforeLoading;
    QString m_findText;
    bool m_findMatchCase = false;
};

// The viewer opened last, while it exists.
extern QPointer<TMailViewer> MailViewer;
