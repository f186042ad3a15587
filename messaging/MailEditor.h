#pragma once
#include "messaging/MailCompose.h"
#include "messaging/OutgoingMessage.h"

#include <QSet>
#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QFontComboBox;
class QSpinBox;
class RichEditAdapter;
class TEditorRuler;
class GradientPanel;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QStatusBar;
class QToolButton;
class MailRecipientPicker;

namespace engine {
class Table;
}
namespace mime {
class MailMessage;
}

// The composer's body: Qt's rich-text editor. Pictures are resources of the
// document, data: URLs, or cid: references into the message the composer was
// opened on; nothing else is loaded.
class MailTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit MailTextEdit(QWidget *parent = nullptr);
    std::function<QByteArray(const QString &contentId)> partOfContentId;
    QVariant loadResource(int type, const QUrl &name) override;
    // Adds a picture to the text under a name of its own (the composer's
    // picture commands use it).
    void addPicture(const QString &name, const QImage &image);
    // Whether a picture of the text goes out with the message: a data: URL,
    // a cid: reference, or a picture added with addPicture. Qt's layout
    // also shows pictures named by a path on disk; those never go out, so
    // a forwarded mail cannot pull the user's own files into what is sent.
    bool ownsPicture(const QString &name) const;
    // Puts a picture into the text at the cursor (addPicture), named by a
    // data: URL of its content.
    void insertPicture(const QImage &image);
    // The text as Qt's rich-text HTML, the pictures added with addPicture
    // written into it as data: URLs: the body as it is stored, which brings
    // those pictures back when it is loaded again.
    QString storedHtml() const;
    // Files dropped on the text that are not pictures go here (the window
    // loads the first of them); unset, they are left to QTextEdit.
    std::function<void(const QStringList &files)> filesDropped;

protected:
    void dropEvent(QDropEvent *event) override;
    // A picture on the clipboard, or image files dropped on the text, go
    // into the text as pictures (rich text only); anything else is pasted
    // as QTextEdit pastes it.
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    QSet<QString> m_pictures;
};

// The message composer: header boxes, the body, a priority and file
// attachments for one outgoing message, which it files in MailBox (Drafts,
// Outbox, Sent Items) or sends at once by SMTP, logging the sent mail as an
// activity. A caller creates it, fills its boxes and shows it; it frees
// itself when closed. While any composer exists the background mail check
// and the mail window's read timer are off.
class TEditorForm : public QWidget
{
    Q_OBJECT

public:
    explicit TEditorForm(QWidget *owner = nullptr);
    ~TEditorForm() override;

    // Fills the boxes, body lines and attachments of a request (the body
    // lines are appended; the status follows request.modified).
    void Fill(const MailComposeRequest &request);
    // Writes a quoted message at the end of the body: an empty line, the
    // separator line, the header lines in blue, an empty line and each line
    // of the quoted text with "> " before it; an empty line at the very top.
    void WriteQuote(const QStringList &header, const QString &quoted);
    // Opens the composer on a stored row of an outgoing folder: body from
    // Body, the message from Message (its attachments listed), To, Cc, Bcc,
    // Subject and priority from the message; EditStoredRow and StoredDocNum
    // set; not modified.
    void OpenStoredRow(int docNum);

    // Builds the outgoing message from the composer's state (raises when an
    // attachment cannot be read); the result is kept for the store and send.
    void BuildMessage();
    // Appends an entry for each file attachment of the loaded message that
    // is not inline, then reveals the attachment row.
    void ListAttachments();
    // Writes the built message and the body into MailBox.
    void StoreMessage(const QString &folder, bool moveRow);

    // Commands.
    void SendClick();
    void SendLaterClick();
    void AttachClick();
    void InsertTextClick();
    void AllHeadersClick();
    void HTML1Click();
    void PlainText1Click();
    // The save question on closing: true when the window may close.
    bool CheckSaveChanges();

    // The attachment strip.
    void AddAttachment(const mime::AttachmentEntry &entry);
    QList<mime::AttachmentEntry> Attachments() const;
    void RevealAttachRow();
    void HideAttachRow();
    bool AttachRowShown() const { return m_attachRowShown; }

    // The priority: the Tag (0 Highest .. 4 Lowest) of the checked item.
    int Priority() const;
    void SetPriority(int tag);
    bool PlainTextMode() const { return m_plainText; }
    // The body as the store keeps it: Qt's rich-text HTML, or plain text.
    QString BodyText() const;
    void ShowModifiedFlag(bool modified);

    // Formatting: the bar and the ruler follow the selection.
    void SelectionChange();
    void UpdateCaretStatus();
    void FocusEditor();
    // The character attributes that format commands change: the selection,
    // else the word at the caret.
    int ActiveRange() const;
    void BoldButtonClick();
    void ItalicButtonClick();
    void UnderlineButtonClick();
    void StrikeButtonClick();
    void AlignButtonClick(int tag);
    void BulletsButtonClick();
    void NumbersBtnClick();
    void SubscriptClick();
    void FontNameChange();
    void FontSizeChange();
    void SelectFont();
    void FormatParagraph();
    void FormatParaTabs();
    void ColorMenuPopup();
    void ColorMenuItemClick(QAction *item);
    static QString ColorMenuCaption(const QColor &colour);
    // Ruler x of an indent in points (from the right edge when fromRight),
    // and back.
    int IndentToRulerX(int points, bool fromRight) const;
    int RulerXToIndent(int x, bool fromRight) const;
    void MarkerDropped(int marker, int centreX);

    // Edit and file commands.
    void RichEditChange();
    void ClipboardContentChanged();
    void EditRedo();
    void EditFindClick();
    void EditFindNextItemClick();
    void EditorTextNotFound(const QString &text);
    void EditorURLClick(const QString &url, Qt::MouseButton button);
    void InsertBitmap();
    void LoadFileIntoEditor(const QString &fileName);
    void SetDocumentName(const QString &name);
    void DropFiles(const QStringList &files);
    void FileNew();
    void FileSave();
    void FileSaveAs();
    void FileExit();
    void FormattingBar1Click();
    void StatusBar1Click();
    // Whether a link may be handed to the desktop: a web or mail address
    // (http, https, mailto; "www." names as http), never a program or file.
    static QUrl OpenableUrl(const QString &text);
    // Opens a link (by default the desktop's URL handler); tests set it.
    static std::function<bool(const QUrl &)> &UrlOpener();

    // The recipient pick: appends an item's address to the box of tag
    // (0 To, 1 Cc, 2 Bcc); an item of a user (resourceId > 0) gives the
    // user's mail address, empty when the user has none.
    void PickRecipient(int boxTag, const QString &caption, int resourceId);
    static QString LookupUserMailAddress(int resourceId);

    // Public state.
    QWidget *AddressPanel = nullptr;
    QComboBox *ComboBox1 = nullptr;          // From
    QToolButton *ToButton = nullptr, *CcButton = nullptr, *BccButton = nullptr;
    QLineEdit *Edit1 = nullptr;              // To
    QLineEdit *Edit2 = nullptr;              // Cc
    QLineEdit *Edit3 = nullptr;              // Bcc
    QLineEdit *Edit4 = nullptr;              // Subject
    QLabel *Label5 = nullptr;                // "Subject:"
    QLabel *Label2 = nullptr;                // "Attach:"
    QListWidget *AttachList = nullptr;
    MailTextEdit *Editor = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *StatusPanel0 = nullptr;          // caret position
    QLabel *StatusPanel1 = nullptr;          // "Modified"
    RichEditAdapter *Adapter = nullptr;
    GradientPanel *FormatBar = nullptr;
    QFontComboBox *FontName = nullptr;
    QSpinBox *FontSize = nullptr;
    QToolButton *BoldBtn = nullptr, *ItalicBtn = nullptr, *UnderlineBtn = nullptr, *StrikeBtn = nullptr;
    QToolButton *ColorBtn = nullptr;
    QToolButton *LeftBtn = nullptr, *CenterBtn = nullptr, *RightBtn = nullptr, *JustifyBtn = nullptr;
    QToolButton *BulletsBtn = nullptr, *NumbersBtn = nullptr, *SuperscriptBtn = nullptr, *SubscriptBtn = nullptr;
    QMenu *ColorMenu = nullptr;
    TEditorRuler *Ruler = nullptr;
    QMenu *EditPopupMenu = nullptr;
    QAction *CutItm = nullptr, *CopyItm = nullptr, *PasteItm = nullptr;
    // File, Edit, View, Insert and Format commands.
    QAction *Action3 = nullptr, *Action2 = nullptr, *Action13 = nullptr, *Action14 = nullptr;
    QAction *EditUndo1 = nullptr, *Action7 = nullptr, *EditCutItem = nullptr, *EditCopyItem = nullptr;
    QAction *EditPaste1 = nullptr, *Action9 = nullptr, *EditSelectAll1 = nullptr, *Action11 = nullptr, *Action12 = nullptr;
    QAction *FormattingBar1 = nullptr, *StatusBar1 = nullptr, *InsertImageItem = nullptr;
    QAction *FormatFontItem = nullptr, *FormatParagraphItem = nullptr, *FormatTabsItem = nullptr;
    QToolButton *SpeedButton4 = nullptr;     // Insert Picture
    QMenu *PopupMenu1 = nullptr;             // the priority
    QAction *Highest1 = nullptr, *High1 = nullptr, *Normal1 = nullptr, *Low1 = nullptr, *Lowest1 = nullptr;
    // The recipient menu of the To, Cc and Bcc buttons: the contacts'
    // addresses (RecipientPicker, made on the first drop-down, read on
    // demand as the user scrolls and types), then the users.
    QMenu *ContactsMenu = nullptr;
    MailRecipientPicker *RecipientPicker = nullptr;
    QAction *AllHeaders1 = nullptr, *HTML1 = nullptr, *PlainText1 = nullptr;
    QToolButton *SendButton = nullptr, *AttachButton = nullptr, *InsertTextButton = nullptr;
    QToolButton *PriorityButton = nullptr, *HelpButton = nullptr, *ExplainButton = nullptr, *CloseButton = nullptr;

    // The message loaded from a stored row or by a caller (Forward).
    std::unique_ptr<mime::MailMessage> IdMsgSend;
    // The message as last built.
    mime::OutgoingMessage Built;
    bool EditStoredRow = false;
    int StoredDocNum = 0;

    // Whether the machine is online when no company mail server is set;
    // by default it has a local address other than the loopback one.
    std::function<bool()> onlineCheck;
    // Milliseconds allowed for the SMTP connection and each reply.
    int smtpTimeoutMs = 60000;

protected:
    void showEvent(QShowEvent *event) override;
    // Alt with the letter of one of the window's menus opens that menu
    // while the focus is in the window, also where the main window's menu
    // bar has a menu with the same letter (File): left to Qt, the two
    // would cancel out and the letter would be typed into the box.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildFormatBar(class QVBoxLayout *outer);
    void buildEditCommands();
    void buildColorMenu();
    void updatePictureCommand();
    void showFormatting(bool html);
    void build();
    void buildMenus();
    void FormCreate();
    void FormShow();
    void fillContactsMenu();
    void focusRecipientSearch();
    void layoutAddressRows();
    void EditorChange();
    void sendNow();
    void refreshMailWindow();
    void finishAndClose();

    std::unique_ptr<engine::Table> EditMailbox;
    bool m_shown = false;
    // A send is under way: the window takes no input and does not close.
    bool m_sending = false;
    bool m_allHeaders = true;
    bool m_attachRowShown = false;
    bool m_plainText = false;
    bool m_contactsMenuFilled = false;
    int m_pickTag = -1;
    bool FSyncingToolbar = false;
    bool FLoadingFile = false;
};

// The composer created last (every path that creates one sets it).
extern TEditorForm *EditorForm;

// What the composer asks of windows that live elsewhere; the main window
// sets them at start-up. showWindow puts a new composer on the screen (a
// working window of the main window); unset, it shows on its own.
// setChecking switches the background mail check off (false) and on.
struct EditorFormHooks {
    std::function<void(QWidget *window)> showWindow;
    std::function<void(bool on)> setChecking;
};
extern EditorFormHooks EditorHooks;

// The file named by the program's first command-line argument: every
// composer loads it into its body when first shown, when it exists.
extern QString EditorStartFile;

// Creates a composer (the new EditorForm), fills it from request and shows it.
// Null when the user holds no E-mail right (they are told so).
TEditorForm *OpenEditorForm(const MailComposeRequest &request = {});
// Creates a composer opened on a stored row of an outgoing folder and shows it.
TEditorForm *OpenStoredMessage(int docNum);
