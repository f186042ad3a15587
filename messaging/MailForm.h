#pragma once
#include <QTextBrowser>
#include <QTreeWidget>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

class DbGrid;
class MailContactsModel;
class GradientPanel;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QStatusBar;
class IpWatcher;
class TEventsUpDate;
class TMailViewer;
struct MailComposeRequest;
namespace mailprint {
class MailReport;
}
class QTimer;
class QToolButton;
class QTreeWidgetItem;
class QTreeView;

namespace engine {
class DataSource;
class Field;
class Table;
}
namespace mime {
class MailMessage;
}
namespace mailnet {
class Pop3Client;
}

// The message body: HTML or plain text. Pictures named "cid:..." come from
// the message shown (through the image request); nothing else is ever
// loaded, neither from the network nor from files.
class MailBodyView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit MailBodyView(QWidget *parent = nullptr);
    // The picture for a source text, or null (no picture).
    std::function<QByteArray(const QString &source)> imageRequest;
    QVariant loadResource(int type, const QUrl &name) override;
};

// The folder tree: drops of a row of the message grid go to the window.
class MailFolderTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit MailFolderTreeWidget(QWidget *parent = nullptr);
    std::function<bool(QTreeWidgetItem *target)> canDrop;
    std::function<void(QTreeWidgetItem *target)> drop;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// The mail window: the folder tree, the logged-on user's messages of the
// selected folder in a grid, the preview of the current message with its
// attachments, the contacts pane and, with the root selected, a summary of
// every folder. One at most exists; the main window's E-mail command makes
// it and sets MainMailForm.
class TMainMailForm : public QWidget
{
    Q_OBJECT

public:
    // accountAllowed: the main window's "E-mail Settings" item is visible.
    explicit TMainMailForm(QWidget *owner = nullptr, bool accountAllowed = false);
    ~TMainMailForm() override;

    // Shows the folder of a node (nothing without one): the summary for
    // the root, else the folder's rows. Also called after the window's own
    // folder commands and by those that store rows.
    void FolderTreeChange(QTreeWidgetItem *node);
    void ShowStatus(const QString &text);
    void ShowCountStatus(const QString &text);
    void ShowBusy(bool busy);
    // Among the current message's parts, the first attachment whose file
    // name equals fileName without regard to case; -1 when none does.
    int FindAttachment(const QString &fileName) const;

    // Folder commands (the tree's pop-up menu).
    void AddFolderClick();
    void DeleteFolderClick();
    void EmptyDeletedItemsClick();
    // In-place renaming: refused for a required folder; a name longer than
    // a row can store is refused; the rows move with their folder.
    void FolderRenamed(QTreeWidgetItem *node);
    // Moving the current row by dragging it onto a folder.
    bool CanDropOn(QTreeWidgetItem *target) const;
    void DropOn(QTreeWidgetItem *target);

    // The transfers: Get Headers, the header rows of a fetch on the open
    // connection, the button states of a connection, Get Message and Delete
    // for the current row, Send & Receive. One transfer at a time: while one
    // runs (its network waits let the window turn) the transfer buttons are
    // off, a second command does nothing and the window stays open.
    void GetHdrsBtnClick();
    void RetrieveHeaders(int count);
    void SetConnected(bool connected);
    void GetBodyClick();
    void DeleteBtnClick();
    void SpeedButton9Click();
    bool transferActive() const { return m_transferActive; }
    // The transfer buttons: off while any transfer runs (also the background
    // exchange), else as the connection and the current row allow.
    void FollowTransferButtons();

    // Reply (to the sender; toAll also to the Cc and Bcc lists) and Forward
    // (with the attachments the preview lists) of the current message: a
    // new composer through composeMail(), quoting what the preview shows.
    void ReplyClick(bool toAll);
    void ForwardClick();
    // Print: the current message's print (PrintReport) on the printer
    // chosen in the print dialog (pages, copies); cancelled, nothing prints.
    void SpeedButton8Click();
    // The print of the current row's message; null without a row.
    std::unique_ptr<mailprint::MailReport> PrintReport() const;
    // A new message viewer of the current row (a row of an incoming
    // folder opens in one), named by MailViewer; shown through ShowViewer
    // (the program's working windows), else as a window of its own that
    // goes when this window goes.
    TMailViewer *OpenViewer();
    std::function<void(QWidget *viewer)> ShowViewer;
    // Account: the mail-account dialog, with the alert timer off around it.
    void SpeedButton2Click();

    // Sorting by a column title (the grid's column index).
    void TitleClick(int column);
    // The summary list's click, the start-folder box.
    void ListView1Click();
    void StartFolderCheckBoxClick();
    // The contacts pane's sort order: 0 name, 1 address, 2 type.
    void SortContacts(int mode);
    // A double-click on a contacts pane entry: a new message to its address
    // (its caption when it has none), through ComposeTo.
    void ContactsListDblClick(const QModelIndex &index);
    // Opens a new composer addressed to the text (set by the composer's
    // side; nothing happens without it).
    std::function<void(const QString &to)> ComposeTo;
    // The attachment strip's Save.
    void SaveAttachmentsClick();
    void ReadTimerTimer();

    // The folder node of a name in tree order (the first one), or null.
    QTreeWidgetItem *folderNode(const QString &text) const;
    QTreeWidgetItem *rootNode() const;
    int kindOf(const QTreeWidgetItem *node) const;
    // The text the body shows now, and whether as HTML.
    QString bodyText() const;
    bool bodyIsHtml() const { return m_bodyIsHtml; }
    const mime::MailMessage *currentMessage() const { return CurrentMessage.get(); }
    QString sortColumn() const { return m_sortColumn; }
    QString statusText(int panel) const;

    // The window's state.
    int ContactSortMode = 0;
    bool StartInInbox = false;
    bool SortDescending = false;
    bool PreviewSuspended = false;
    bool HoldCurrentMessage = false;

    // Controls.
    GradientPanel *Panel1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;   // Close
    QToolButton *SpeedButton3 = nullptr;   // Create
    QToolButton *SpeedButton4 = nullptr;   // Reply
    QToolButton *SpeedButton5 = nullptr;   // Reply All
    QToolButton *SpeedButton6 = nullptr;   // Forward
    QToolButton *SpeedButton8 = nullptr;   // Print
    QToolButton *DeleteBtn = nullptr;
    QToolButton *GetHdrsBtn = nullptr;
    QToolButton *GetBody = nullptr;
    QToolButton *SpeedButton9 = nullptr;   // Send & Receive
    QToolButton *SpeedButton2 = nullptr;   // Account
    QToolButton *SpeedButton7 = nullptr;   // Help
    QToolButton *ExplainButton = nullptr;
    QLabel *JvNavPaneToolPanel3 = nullptr;   // the title bar
    QWidget *Panel3 = nullptr;               // the left pane
    QWidget *JvNavPaneToolPanel1 = nullptr;  // "Folders"
    QWidget *JvNavPaneToolPanel2 = nullptr;  // "Contacts"
    MailFolderTreeWidget *FolderTree = nullptr;
    QTreeView *ContactsList = nullptr;
    MailContactsModel *ContactsModel = nullptr;
    QMenu *PopupMenu1 = nullptr;             // the contacts' sort orders
    QMenu *PopupMenu2 = nullptr;             // the folder commands
    QAction *AddFolder1 = nullptr;
    QAction *DeleteFolder1 = nullptr;
    QAction *EmptyDeletedItems1 = nullptr;
    QWidget *pnlMain = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *pnlTop = nullptr;
    DbGrid *JvDBGrid1 = nullptr;
    QWidget *pnlBottom = nullptr;
    GradientPanel *Panel4 = nullptr;
    QLabel *DateValue = nullptr, *FromValue = nullptr, *ToValue = nullptr, *SubjectValue = nullptr;
    QLabel *PriorityValue = nullptr, *OrganisationValue = nullptr, *CcValue = nullptr;
    QToolButton *ShowAttmt = nullptr;
    MailBodyView *htmlLite1 = nullptr;
    QWidget *pnlAttachments = nullptr;
    QTreeWidget *lvMessageParts = nullptr;
    QPushButton *Button1 = nullptr;          // Save
    QTreeWidget *ListView1 = nullptr;        // the folder summary
    QWidget *Panel2 = nullptr;
    QCheckBox *StartFolderCheckBox = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr;
    QLabel *StatusPanel1 = nullptr;
    QTimer *ReadTimer = nullptr;
    // The window's own POP3 connection (Get Headers, Get Message, Delete),
    // and the IP watcher whose online flag the transfers read.
    mailnet::Pop3Client *POP = nullptr;
    IpWatcher *IdIPWatch1 = nullptr;

    // The browsing view of the user's rows of the selected folder, and the
    // transfer view; both on the start-up directory.
    std::unique_ptr<engine::Table> Mailbox;
    std::unique_ptr<engine::Table> SendRecvMailBox;
    engine::DataSource *MailSource = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    QWidget *buildLeftPane();
    QWidget *buildPreview();
    void FormCreate(bool accountAllowed);
    void FormShow();
    void LoadFolderTree();
    void SaveFolderTree();
    void fillContacts();
    void rebuildColumns(int kind);
    void MailSourceDataChange(engine::Field *field);
    void ShowHeaderValues();
    void ShowPreview();
    void ShowBody(const QString &text, bool html);
    QByteArray ImageRequest(const QString &source) const;
    void showSummary();
    void PopupMenu2Popup();
    bool folderHasRows(const QString &folder);
    void showFolderRows(QTreeWidgetItem *node);

    // Transfers (MailFormTransfer.cpp).
    class TransferScope;
    bool OnlineCheck();
    void ReportTransferFailure(std::exception_ptr failure);
    void ClosePop();
    QString selectedFolderText() const;

    std::unique_ptr<mime::MailMessage> CurrentMessage;
    bool m_transferActive = false;
    bool m_shown = false;
    bool m_bodyIsHtml = false;
    QString m_sortColumn;
    bool m_fillingTree = false;
};

// The mail window while it exists (cleared when it is destroyed).
extern TMainMailForm *MainMailForm;

// Opens a composer for a request of the mail windows (Reply, Forward, a new
// message): through the program's opener when it is connected, else on its own.
void composeFromMail(const MailComposeRequest &request);
