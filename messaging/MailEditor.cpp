// The message composer: its controls, creation, showing and closing, the
// header rows with the recipient pick, the attachment row and the view and
// format switches.
#include "messaging/MailEditor.h"
#include "messaging/Logging.h"
#include "messaging/EditorRuler.h"
#include "messaging/MailForm.h"
#include "messaging/MailIcons.h"
#include "messaging/MailRecipientPicker.h"
#include "messaging/MimeMessage.h"
#include "messaging/ViewResourcesDocument.h"

#include "core/CRMData.h"
#include "core/FormLook.h"
#include "core/TolvaVars.h"
#include "core/UserRights.h"
#include "engine/CloseAtEnd.h"
#include "engine/Field.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "widgets/GradientPanel.h"
#include "widgets/RichEditAdapter.h"
#include "widgets/WinColor.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QActionGroup>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidgetAction>

// The composer created last. It becomes null when that one is destroyed, even while older
// composers are still open, so test it before use.
TEditorForm *EditorForm = nullptr;
EditorFormHooks EditorHooks;
// A file that FormShow loads when a composer is first shown; an empty path, or one that is not an
// existing file, is passed over.
QString EditorStartFile;

namespace {

constexpr int RowHeight = 23;
// An entry's caption is the item's own text; these roles carry the rest. AddAttachment writes them
// and Attachments reads them back, so a new value of an entry needs a role and a line in both.
constexpr int EntryRole = Qt::UserRole;        // the file (first sub-item)
constexpr int SizeRole = Qt::UserRole + 1;     // the size text (second sub-item)
constexpr int ContentRole = Qt::UserRole + 2;  // the content of a listed attachment
// Kept apart from the content itself, so that an attachment of zero bytes still counts as having
// content and is not taken for a file to be read.
constexpr int HasContentRole = Qt::UserRole + 3;

// The mail window's read timer was running when the first composer stopped it.
int g_composers = 0;
bool g_readTimerWasActive = false;

QToolButton *barButton(QWidget *bar, QHBoxLayout *layout, const char *name, const QString &caption,
                       const QString &hint)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setMinimumWidth(52);
    layout->addWidget(b);
    return b;
}

// The strip's entries catch the Delete key.
class AttachStrip : public QListWidget
{
public:
    // Called after the key has been dealt with, so the handler sees the number of entries that are
    // left, not the number before a deletion.
    std::function<void(QKeyEvent *)> afterKey;
    using QListWidget::QListWidget;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Delete) {
            // Only a selected entry goes.
            const QList<QListWidgetItem *> selected = selectedItems();
            // Deleting an item also takes it out of its list. With nothing selected the Delete key
            // is still consumed here.
            if (!selected.isEmpty())
                delete selected.first();
            event->accept();
        } else {
            QListWidget::keyPressEvent(event);
        }
        if (afterKey)
            afterKey(event);
    }
};

}

// MailTextEdit ---------------------------------------------------------------

MailTextEdit::MailTextEdit(QWidget *parent) : QTextEdit(parent)
{
    // Set in the constructor, so that the default font and the modificationChanged connection made
    // later in TEditorForm::build belong to this document.
    setDocument(new ViewResourcesDocument(this));
}

QVariant MailTextEdit::loadResource(int type, const QUrl &name)
{
    // Pictures come with the text (data: URLs, pictures added) or with the
    // message opened (cid:); nothing is read from the network or by name.
    if (type != QTextDocument::ImageResource)
        return QVariant();
    // In "data:image/png;base64,AAAA" the first comma parts the description from the data. The
    // description ends in ";base64", so the data is decoded as base64; with any other ending it is
    // read as percent-encoded bytes. Bytes that give no image fall through to the empty result.
    const QString text = name.toString();
    if (name.scheme() == QLatin1String("data")) {
        const qsizetype comma = text.indexOf(u',');
        if (comma > 0) {
            const QByteArray data = text.mid(comma + 1).toLatin1();
            const QImage image = QImage::fromData(text.left(comma).endsWith(QLatin1String(";base64"))
                                                      ? QByteArray::fromBase64(data)
                                                      : QByteArray::fromPercentEncoding(data));
            if (!image.isNull())
                return image;
        }
    } else if (name.scheme().compare(QLatin1String("cid"), Qt::CaseInsensitive) == 0 && partOfContentId) {
        // mid(4) drops "cid:", whatever its case. The identifier is passed on without angle
        // brackets; the handler set in TEditorForm::build puts them on for the search.
        const QImage image = QImage::fromData(partOfContentId(text.mid(4)));
        if (!image.isNull())
            return image;
    }
    return QVariant();
}

// The name serves twice: as the address under which the document finds the image, and as the mark
// by which ownsPicture later knows it. Adding the image to the document alone would leave
// ownsPicture answering false.
void MailTextEdit::addPicture(const QString &name, const QImage &image)
{
    document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    m_pictures.insert(name);
}

// Goes by the name only: a data: or cid: address counts as the message's own even when no image
// can be decoded from it.
bool MailTextEdit::ownsPicture(const QString &name) const
{
    const QString scheme = QUrl(name).scheme();
    return scheme == QLatin1String("data") || scheme.compare(QLatin1String("cid"), Qt::CaseInsensitive) == 0
           || m_pictures.contains(name);
}

// TEditorForm ----------------------------------------------------------------

TEditorForm::TEditorForm(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("EditorForm"));
    setWindowTitle(QStringLiteral("Untitled"));
    setMinimumSize(550, 280);
    resize(640, 460);
    EditorForm = this;
    // The controls come first: FormCreate fills ComboBox1, clears and hides AttachList and sizes
    // the header rows, all of which build makes.
    build();
    FormCreate();
}

TEditorForm::~TEditorForm()
{
    // The application's focus and clipboard reach the window no more while
    // its controls go.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    QObject::disconnect(QApplication::clipboard(), nullptr, this, nullptr);
    if (EditorForm == this)
        EditorForm = nullptr;
    --g_composers;
    // The counterpart of the false that FormCreate passes. It is called whenever a composer goes,
    // not only for the last one.
    if (EditorHooks.setChecking)
        guarded([] { EditorHooks.setChecking(true); });
    // Any composer that goes switches the read timer on again.
    if (MainMailForm && MainMailForm->ReadTimer && g_readTimerWasActive)
        MainMailForm->ReadTimer->start();
    // The flag has to outlive the first of several composers: with two open, closing either starts
    // the timer, and closing the second must still know that it had been running. Only then is it
    // cleared, so that the next composer records the state afresh.
    if (g_composers == 0)
        g_readTimerWasActive = false;
    if (EditMailbox) {
        // An exception that left a destructor would end the program, so a failed close is logged
        // and goes no further.
        try {
            EditMailbox->close();
        } catch (...) {
            engine::logCaughtFailure(lcMessaging(), "Closing the composer's mailbox view");
        }
    }
}

void TEditorForm::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu"));
    outer->setMenuBar(menuBar);

    auto *bar = new GradientPanel(this);
    bar->setObjectName(QStringLiteral("JvGradient1"));
    bar->setColors(Qt::white, WinColor::toQColor(12435133));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 1, 2, 1);
    barLayout->setSpacing(1);
    SendButton = barButton(bar, barLayout, "SendButton", QStringLiteral("Send"), QStringLiteral("Send this message now"));
    AttachButton = barButton(bar, barLayout, "AttachButton", QStringLiteral("Attach"), QStringLiteral("Attach a file"));
    InsertTextButton = barButton(bar, barLayout, "InsertTextButton", QStringLiteral("Insert\nText"),
                                 QStringLiteral("Insert text from a file"));
    SpeedButton4 = barButton(bar, barLayout, "SpeedButton4", QStringLiteral("Insert\nPicture"), QStringLiteral("Insert an image"));
    Help::setWhatsThisContext(SpeedButton4, 501665);
    PriorityButton = barButton(bar, barLayout, "PriorityButton", QStringLiteral("Priority"),
                               QStringLiteral("Set the priority of this message"));
    HelpButton = barButton(bar, barLayout, "HelpButton", QStringLiteral("Help"), QStringLiteral(" Show help topic for this screen"));
    ExplainButton = barButton(bar, barLayout, "ExplainButton", QStringLiteral("Explain"), QStringLiteral(" Show popup help"));
    barLayout->addStretch(1);
    CloseButton = barButton(bar, barLayout, "CloseButton", QStringLiteral("Close"), QStringLiteral(" Click to close window"));
    outer->addWidget(bar);

    AddressPanel = new QWidget(this);
    AddressPanel->setObjectName(QStringLiteral("AddressPanel"));
    auto *grid = new QGridLayout(AddressPanel);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(6);
    const auto rowLabel = [this](const QString &text, const char *name) {
        auto *l = new QLabel(text, AddressPanel);
        l->setObjectName(QLatin1String(name));
        l->setFixedHeight(RowHeight);
        return l;
    };
    // The tag says which recipient row a button belongs to: 0 To, 1 Cc, 2 Bcc. The menu handler
    // copies it to m_pickTag, and PickRecipient turns it into Edit1, Edit2 or Edit3; the three
    // places must agree.
    const auto rowButton = [this](const QString &text, const char *name, int tag) {
        auto *b = new QToolButton(AddressPanel);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setProperty("Tag", tag);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setFixedHeight(RowHeight - 1);
        b->setMinimumWidth(60);
        return b;
    };
    const auto rowEdit = [this](const char *name) {
        auto *e = new QLineEdit(AddressPanel);
        e->setObjectName(QLatin1String(name));
        e->setFixedHeight(RowHeight - 1);
        return e;
    };
    ComboBox1 = new QComboBox(AddressPanel);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedHeight(RowHeight - 1);
    ToButton = rowButton(QStringLiteral("To:  "), "ToButton", 0);
    CcButton = rowButton(QStringLiteral("Cc:  "), "CcButton", 1);
    BccButton = rowButton(QStringLiteral("Bcc:"), "BccButton", 2);
    Edit1 = rowEdit("Edit1");
    Edit2 = rowEdit("Edit2");
    Edit3 = rowEdit("Edit3");
    Edit4 = rowEdit("Edit4");
    Label5 = rowLabel(QStringLiteral("Subject:"), "Label5");
    Label2 = rowLabel(QStringLiteral("Attach:"), "Label2");
    auto *strip = new AttachStrip(AddressPanel);
    AttachList = strip;
    AttachList->setObjectName(QStringLiteral("AttachList"));
    AttachList->setFlow(QListView::LeftToRight);
    AttachList->setWrapping(false);
    AttachList->setFixedHeight(RowHeight + 2);
    AttachList->setIconSize(QSize(16, 16));
    // When the last entry is deleted the empty row goes as well; AddAttachment brings it back.
    strip->afterKey = [this](QKeyEvent *) {
        guarded([this] {
            if (AttachList->count() == 0)
                HideAttachRow();
        });
    };
    grid->addWidget(rowLabel(QStringLiteral("From:"), "Label1"), 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(ToButton, 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(CcButton, 2, 0);
    grid->addWidget(Edit2, 2, 1);
    grid->addWidget(BccButton, 3, 0);
    grid->addWidget(Edit3, 3, 1);
    grid->addWidget(Label5, 4, 0);
    grid->addWidget(Edit4, 4, 1);
    grid->addWidget(Label2, 5, 0);
    grid->addWidget(AttachList, 5, 1);
    grid->setColumnStretch(1, 1);
    outer->addWidget(AddressPanel);

    Editor = new MailTextEdit(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    // Finds the pictures of a loaded message by content identifier. The parts are searched with
    // the angle brackets on, so "abc" is looked for as "<abc>". Without a message, or without a
    // matching part, the empty bytes make loadResource return no picture.
    Editor->partOfContentId = [this](const QString &id) -> QByteArray {
        if (!IdMsgSend)
            return QByteArray();
        const int index = IdMsgSend->findContentId(u'<' + id + u'>');
        return index >= 0 ? IdMsgSend->parts().at(index).content : QByteArray();
    };
    outer->addWidget(Editor, 1);
    Editor->setFont(QFont(QStringLiteral("Arial"), 12));
    Editor->document()->setDefaultFont(Editor->font());
    Adapter = new RichEditAdapter(Editor);
    buildFormatBar(outer);
    // Tab walks the header rows as they stand: each recipient button, then
    // its box, down to the subject, the attachments and the body.
    const QWidget *const chain[] = {ComboBox1, ToButton, Edit1, CcButton, Edit2, BccButton, Edit3, Edit4, AttachList, Editor};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(const_cast<QWidget *>(chain[i - 1]), const_cast<QWidget *>(chain[i]));

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(120);
    StatusBar->addWidget(StatusPanel0);
    StatusPanel1 = new QLabel(StatusBar);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setMinimumWidth(80);
    StatusBar->addWidget(StatusPanel1, 1);
    outer->addWidget(StatusBar);

    buildMenus();
    // Key events go to the widget that has the focus, so the filter for the menu letters has to
    // sit on each child. It comes after the format bar and the menus are built, so that their
    // widgets are included; a widget made later, such as the recipient picker, is not covered
    // unless it installs the filter itself.
    for (QWidget *w : findChildren<QWidget *>())
        if (!qobject_cast<QMenu *>(w) && !qobject_cast<QMenuBar *>(w))
            w->installEventFilter(this);

    connect(SendButton, &QToolButton::clicked, this, guard([this] { SendClick(); }));
    connect(AttachButton, &QToolButton::clicked, this, guard([this] { AttachClick(); }));
    connect(InsertTextButton, &QToolButton::clicked, this, guard([this] { InsertTextClick(); }));
    connect(PriorityButton, &QToolButton::clicked, this,
            guard([this] { PopupMenu1->popup(mapToGlobal(QPoint(249, 32))); }));
    connect(HelpButton, &QToolButton::clicked, this, guard([] { Help::showContext(501620); }));
    connect(ExplainButton, &QToolButton::clicked, this, guard([] { Help::enterWhatsThisMode(); }));
    connect(CloseButton, &QToolButton::clicked, this, guard([this] { close(); }));
    // The window title follows the subject as it is typed, and also when Fill sets it.
    connect(Edit4, &QLineEdit::textChanged, this, [this](const QString &subject) {
        setWindowTitle(subject.isEmpty() ? QStringLiteral("Untitled") : subject);
    });
    // The connection belongs to this document object: if Editor were given another document, the
    // "Modified" text would stop following it.
    connect(Editor->document(), &QTextDocument::modificationChanged, this,
            guard([this](bool modified) { ShowModifiedFlag(modified); }));
    connect(SpeedButton4, &QToolButton::clicked, this, guard([this] { InsertBitmap(); }));
}

void TEditorForm::buildMenus()
{
    auto *menuBar = findChild<QMenuBar *>(QStringLiteral("MainMenu"));
    // A command with a key: the key works wherever the focus is in the
    // window, not only while the menu is open.
    const auto keyed = [this](QAction *a, const QKeySequence &key) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut's context is the widget the action was added to and its children. Added to
        // the menu alone, the key would not work from the text or the header boxes, so the window
        // gets the action too.
        addAction(a);
        return a;
    };
    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    Action3 = keyed(file->addAction(QStringLiteral("&New Message")), QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(Action3, &QAction::triggered, this, guard([this] { FileNew(); }));
    QAction *send = keyed(file->addAction(QStringLiteral("&Send Message")), QKeySequence(Qt::ALT | Qt::Key_S));
    connect(send, &QAction::triggered, this, guard([this] { SendClick(); }));
    connect(file->addAction(QStringLiteral("S&end Later")), &QAction::triggered, this, guard([this] { SendLaterClick(); }));
    file->addSeparator();
    Action2 = keyed(file->addAction(QStringLiteral("S&ave")), QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(Action2, &QAction::triggered, this, guard([this] { FileSave(); }));
    Action13 = file->addAction(QStringLiteral("Sa&ve As..."));
    connect(Action13, &QAction::triggered, this, guard([this] { FileSaveAs(); }));
    file->addSeparator();
    Action14 = keyed(file->addAction(QStringLiteral("E&xit")), QKeySequence(Qt::ALT | Qt::Key_X));
    connect(Action14, &QAction::triggered, this, guard([this] { FileExit(); }));

    QMenu *edit = menuBar->addMenu(QStringLiteral("&Edit"));
    EditUndo1 = keyed(edit->addAction(QStringLiteral("&Undo ")), QKeySequence(Qt::CTRL | Qt::Key_Z));
    Action7 = keyed(edit->addAction(QStringLiteral("&Redo ")), QKeySequence(Qt::CTRL | Qt::Key_Y));
    edit->addSeparator();
    EditCutItem = keyed(edit->addAction(QStringLiteral("Cu&t")), QKeySequence(Qt::CTRL | Qt::Key_X));
    EditCopyItem = keyed(edit->addAction(QStringLiteral("&Copy")), QKeySequence(Qt::CTRL | Qt::Key_C));
    EditPaste1 = keyed(edit->addAction(QStringLiteral("&Paste")), QKeySequence(Qt::CTRL | Qt::Key_V));
    Action9 = edit->addAction(QStringLiteral("P&aste Special"));
    EditSelectAll1 = keyed(edit->addAction(QStringLiteral("&Select All")), QKeySequence(Qt::CTRL | Qt::Key_A));
    edit->addSeparator();
    Action11 = keyed(edit->addAction(QStringLiteral("&Find")), QKeySequence(Qt::CTRL | Qt::Key_F));
    Action12 = keyed(edit->addAction(QStringLiteral("F&ind Next")), QKeySequence(Qt::Key_F3));
    buildEditCommands();

    QMenu *view = menuBar->addMenu(QStringLiteral("&View"));
    AllHeaders1 = view->addAction(QStringLiteral("&All Headers"));
    AllHeaders1->setCheckable(true);
    AllHeaders1->setChecked(true);
    connect(AllHeaders1, &QAction::triggered, this, guard([this] { AllHeadersClick(); }));
    FormattingBar1 = view->addAction(QStringLiteral("&Formatting Bar"));
    StatusBar1 = view->addAction(QStringLiteral("&Status Bar"));
    for (QAction *a : {FormattingBar1, StatusBar1}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    connect(FormattingBar1, &QAction::triggered, this, guard([this] { FormattingBar1Click(); }));
    connect(StatusBar1, &QAction::triggered, this, guard([this] { StatusBar1Click(); }));

    QMenu *insert = menuBar->addMenu(QStringLiteral("&Insert"));
    connect(insert->addAction(QStringLiteral("&File Attachment...")), &QAction::triggered, this,
            guard([this] { AttachClick(); }));
    QAction *text = insert->addAction(QStringLiteral("&Text from File..."));
    connect(text, &QAction::triggered, this, guard([this] { InsertTextClick(); }));
    InsertImageItem = insert->addAction(QStringLiteral("&Picture..."));
    connect(InsertImageItem, &QAction::triggered, this, guard([this] { InsertBitmap(); }));

    QMenu *format = menuBar->addMenu(QStringLiteral("F&ormat"));
    FormatFontItem = format->addAction(QStringLiteral("&Font..."));
    FormatParagraphItem = format->addAction(QStringLiteral("&Paragraph..."));
    FormatTabsItem = format->addAction(QStringLiteral("&Tabs..."));
    connect(FormatFontItem, &QAction::triggered, this, guard([this] { SelectFont(); }));
    connect(FormatParagraphItem, &QAction::triggered, this, guard([this] { FormatParagraph(); }));
    connect(FormatTabsItem, &QAction::triggered, this, guard([this] { FormatParaTabs(); }));
    format->addSeparator();
    HTML1 = format->addAction(QStringLiteral("&HTML"));
    PlainText1 = format->addAction(QStringLiteral("P&lain Text"));
    // The two entries are not in an action group, so HTML1Click and PlainText1Click set both check
    // marks themselves.
    for (QAction *a : {HTML1, PlainText1})
        a->setCheckable(true);
    HTML1->setChecked(true);
    connect(HTML1, &QAction::triggered, this, guard([this] { HTML1Click(); }));
    connect(PlainText1, &QAction::triggered, this, guard([this] { PlainText1Click(); }));
    updatePictureCommand();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto *group = new QActionGroup(PopupMenu1);
    const QStringList names{QStringLiteral("Highest"), QStringLiteral("High"), QStringLiteral("Normal"),
                            QStringLiteral("Low"), QStringLiteral("Lowest")};
    // The members stand in the order of their tags, so that tag 0 fills Highest1 and tag 4 fills
    // Lowest1. The tag is the priority value itself, the same scale that priorityText uses for
    // PRI.
    QAction **items[] = {&Highest1, &High1, &Normal1, &Low1, &Lowest1};
    for (int tag = 0; tag < 5; ++tag) {
        QAction *a = PopupMenu1->addAction(names.at(tag));
        a->setObjectName(names.at(tag) + u'1');
        a->setCheckable(true);
        a->setData(tag);
        // The group is exclusive: checking one entry unchecks the one before, which SetPriority
        // and Priority rely on.
        group->addAction(a);
        *items[tag] = a;
    }
    Normal1->setChecked(true);

    ContactsMenu = new QMenu(this);
    ContactsMenu->setObjectName(QStringLiteral("ContactsMenu"));
    // One menu serves all three buttons, so the menu cannot tell by itself which box a pick is
    // for; m_pickTag is noted each time it is about to show.
    for (QToolButton *b : {ToButton, CcButton, BccButton})
        b->setMenu(ContactsMenu);
    connect(ContactsMenu, &QMenu::aboutToShow, this, guard([this] {
                // The button that drops the menu down is held down while
                // it shows (the menu opens before its pressed() reaches
                // anyone else).
                for (QToolButton *b : {ToButton, CcButton, BccButton})
                    if (b->isDown())
                        m_pickTag = b->property("Tag").toInt();
                fillContactsMenu();
            }));
}

// Sees the events of the window's child widgets before they do, and handles two things: a resize
// of the text or the ruler, after which the markers are placed again, and Alt with a menu letter,
// which opens that menu. Everything else goes on unchanged.
bool TEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    // The ruler's markers stand over the text's indents wherever the text
    // is laid out.
    if (event->type() == QEvent::Resize && (watched == Editor || watched == Ruler)) {
        // The resize itself is still passed on; only the markers' update is added to it.
        guarded([this] { SelectionChange(); });
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Alt must be the only modifier: Alt+Shift+F, for instance, passes through.
    if (key->modifiers() != Qt::AltModifier)
        return QWidget::eventFilter(watched, event);
    auto *menuBar = findChild<QMenuBar *>(QStringLiteral("MainMenu"));
    // The key is compared with the letter marked in each menu's caption: "F&ormat" answers to
    // Alt+O, because Alt+F belongs to "&File". A key that matches no menu, such as Alt+S, goes on
    // and reaches the Send command's shortcut.
    const QKeySequence pressed(Qt::ALT | Qt::Key(key->key()));
    for (QAction *menu : menuBar->actions()) {
        if (!menu->isVisible() || !menu->isEnabled() || QKeySequence::mnemonic(menu->text()) != pressed)
            continue;
        // The override keeps the key from the shortcuts; the press opens
        // the menu.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        menuBar->setActiveAction(menu);
        // As a menu opened from the keyboard: its first command is
        // highlighted, so Return runs it.
        if (QMenu *popup = menu->menu())
            for (QAction *item : popup->actions())
                if (!item->isSeparator() && item->isVisible() && item->isEnabled()) {
                    popup->setActiveAction(item);
                    break;
                }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TEditorForm::FormCreate()
{
    ++g_composers;
    // The flag is only ever set to true here. A second composer finds the timer already stopped by
    // the first; storing that false would lose the fact that it has to be started again.
    if (MainMailForm && MainMailForm->ReadTimer) {
        if (MainMailForm->ReadTimer->isActive())
            g_readTimerWasActive = true;
        MainMailForm->ReadTimer->stop();
    }
    if (EditorHooks.setChecking)
        EditorHooks.setChecking(false);
    applyFormLook(this);
    AttachList->clear();
    ComboBox1->addItem(TolvaVars::UserFullName + QStringLiteral(" <") + TolvaVars::UserMailAddress + u'>');
    ComboBox1->setCurrentIndex(0);
    setWindowTitle(Edit4->text().isEmpty() ? QStringLiteral("Untitled") : Edit4->text());
    EditMailbox = std::make_unique<engine::Table>();
    // The view is only pointed at the table in the start-up directory here; it is not opened yet.
    EditMailbox->setDatabaseName(TolvaVars::StartupDir);
    EditMailbox->setTableName(QStringLiteral("MailBox"));
    Label2->hide();
    AttachList->hide();
    layoutAddressRows();
}

void TEditorForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window gets a show event again when it is hidden and shown once more. FormShow must run
    // once only, or the start file would be loaded again over text written since.
    if (!m_shown) {
        m_shown = true;
        guarded([this] { FormShow(); });
    }
}

void TEditorForm::FormShow()
{
    UpdateCaretStatus();
    RichEditChange();
    FocusEditor();
    ClipboardContentChanged();
    if (!EditorStartFile.isEmpty() && QFileInfo(EditorStartFile).isFile())
        LoadFileIntoEditor(EditorStartFile);
}

void TEditorForm::closeEvent(QCloseEvent *event)
{
    // While a message is being sent the window refuses to close, without asking anything, so that
    // it is not destroyed under the sending.
    if (m_sending) {
        event->ignore();
        return;
    }
    // Three outcomes: the check allows closing, refuses it, or fails. A failure counts as a
    // refusal, so the window and its text stay.
    bool mayClose = true;
    if (!guarded([&] { mayClose = CheckSaveChanges(); }))
        mayClose = false;
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

// Answers whether the present text may be given up. An unmodified document passes without a
// question; otherwise Yes allows it once FileSave returns without throwing, No allows it at once,
// and Cancel, like any other answer, forbids it.
bool TEditorForm::CheckSaveChanges()
{
    if (!Editor->document()->isModified())
        return true;
    const ModalResult answer = Dialogs::messageDlg(QStringLiteral("Do you want to save the changes to This message?"),
                                                   mtConfirmation, mbYesNoCancel);
    FocusEditor();
    switch (answer) {
    case mrYes:
        try {
            FileSave();
        } catch (...) {
            // A failed save is logged and shown here, and false keeps the window open: closing it
            // would lose the text that could not be stored.
            engine::logCaughtFailure(lcMessaging(), "Saving the message on closing");
            reportException(std::current_exception());
            return false;
        }
        return true;
    case mrNo:
        return true;
    default:
        return false;
    }
}

void TEditorForm::ShowModifiedFlag(bool modified)
{
    StatusPanel1->setText(modified ? QStringLiteral("Modified") : QString());
}

// Puts a request into the controls in the order in which the body reads: own lines first, then the
// quote. The attachments follow, and the modified state comes last.
void TEditorForm::Fill(const MailComposeRequest &request)
{
    Edit1->setText(request.to);
    Edit2->setText(request.cc);
    Edit3->setText(request.bcc);
    Edit4->setText(request.subject);
    for (const QString &line : request.bodyLines)
        Editor->append(line);
    if (!request.quoteHeader.isEmpty())
        WriteQuote(request.quoteHeader, request.quotedText);
    for (const QString &path : request.attachments)
        AddAttachment(mime::fileAttachment(path));
    if (!request.forwardedMessage.isEmpty()) {
        // Besides giving its attachments, this message becomes the one in which the text's cid:
        // pictures are looked up.
        IdMsgSend = std::make_unique<mime::MailMessage>();
        IdMsgSend->load(request.forwardedMessage);
        ListAttachments();
    }
    // Must stay last among the changes to the text: each line appended above marks the document as
    // modified, so an earlier setting would be overwritten. The flag is also shown directly, since
    // the document signals a change of state only, and here the state may be what it was.
    Editor->document()->setModified(request.modified);
    ShowModifiedFlag(request.modified);
}

void TEditorForm::WriteQuote(const QStringList &header, const QString &quoted)
{
    QTextDocument *doc = Editor->document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    // The edit block makes the whole quote a single step for Undo.
    cursor.beginEditBlock();
    const auto line = [&cursor](const QString &text, const QColor &colour) {
        QTextCharFormat format;
        format.setForeground(colour);
        // A fresh block format is given, so that the quote does not take over the alignment or the
        // list of the paragraph before it.
        cursor.insertBlock(QTextBlockFormat(), format);
        cursor.insertText(text, format);
    };
    const QColor black(Qt::black);
    const QColor blue(0, 0, 255);
    line(QString(), black);
    line(QStringLiteral("----- Original Message -----"), black);
    for (const QString &h : header)
        line(h, blue);
    line(QString(), blue);
    QString text = quoted;
    // The pair goes first: in "a\r\nb", replacing the single \r first would give two line ends and
    // an empty quoted line between a and b.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    // A picture of the quoted text stands in it as an object character.
    text.remove(QChar::ObjectReplacementCharacter);
    // One line end at the close is cut: "a\n" would otherwise split into "a" and an empty text,
    // and add a bare "> " below the quote. Further empty lines at the end are kept.
    if (text.endsWith(u'\n'))
        text.chop(1);
    for (const QString &q : text.split(u'\n'))
        line(QStringLiteral("> ") + q, black);
    cursor.endEditBlock();
    // The body starts with an empty line above the quote.
    if (doc->blockCount() > 0 && !doc->firstBlock().text().isEmpty()) {
        // Needed only when body lines came before the quote. In an empty composer the first
        // insertBlock has already left an empty paragraph at the top.
        QTextCursor top(doc);
        top.insertBlock();
    }
}

// Header rows --------------------------------------------------------------

void TEditorForm::layoutAddressRows()
{
    // The panel's height is fixed from the number of visible rows, so each change of a row's
    // visibility has to come through here. With Bcc and the attachments that is 4 + 6 * 23 = 142
    // pixels, with neither 4 + 4 * 23 = 96.
    int rows = 4;   // From, To, Cc, Subject
    if (m_allHeaders)
        ++rows;
    if (m_attachRowShown)
        ++rows;
    BccButton->setVisible(m_allHeaders);
    // Hiding the box does not clear it: an address typed into it is still there when the row is
    // shown again.
    Edit3->setVisible(m_allHeaders);
    AddressPanel->setFixedHeight(4 + rows * RowHeight);
}

void TEditorForm::AllHeadersClick()
{
    m_allHeaders = !m_allHeaders;
    // Choosing the entry has already flipped its check mark; setting it from m_allHeaders keeps
    // the mark and the row in step whatever the mark was before.
    AllHeaders1->setChecked(m_allHeaders);
    layoutAddressRows();
}

void TEditorForm::HTML1Click()
{
    // Choosing an entry that is already checked unchecks it, so the mark is set again each time.
    // Switching back allows formatting from now on; what PlainText1Click removed does not return.
    HTML1->setChecked(true);
    PlainText1->setChecked(false);
    m_plainText = false;
    Editor->setAcceptRichText(true);
    showFormatting(true);
}

void TEditorForm::PlainText1Click()
{
    PlainText1->setChecked(true);
    HTML1->setChecked(false);
    // The check marks are put right before this return, since the click has changed them. Going on
    // with text that is plain already would gain nothing and would clear the undo history through
    // setPlainText.
    if (m_plainText)
        return;
    m_plainText = true;
    // The text stays, its formatting goes.
    const bool modified = Editor->document()->isModified();
    const QString text = Editor->toPlainText();
    Editor->setAcceptRichText(false);
    Editor->setPlainText(text);
    // setPlainText leaves the document unmodified. Without the former state put back, a changed
    // message could be closed without the save question.
    Editor->document()->setModified(modified);
    showFormatting(false);
}

void TEditorForm::showFormatting(bool html)
{
    // Formatting is for HTML: the bar, the ruler and their View entry.
    FormattingBar1->setChecked(html);
    FormattingBar1->setEnabled(html);
    // The bar and the ruler follow the format, whatever their visibility was before: switching to
    // HTML shows both.
    FormatBar->setVisible(html);
    Ruler->setVisible(html);
    updatePictureCommand();
}

QString TEditorForm::BodyText() const
{
    return m_plainText ? Editor->toPlainText() : Editor->storedHtml();
}

int TEditorForm::Priority() const
{
    // 2 is Normal, the answer when no entry is checked.
    int priority = 2;
    for (QAction *a : PopupMenu1->actions())
        if (a->isChecked() && a->data().toInt() >= 0 && a->data().toInt() <= 4)
            priority = a->data().toInt();
    return priority;
}

// Checks the entry with this tag; a number outside 0 to 4 matches none and leaves the choice as it
// was.
void TEditorForm::SetPriority(int tag)
{
    for (QAction *a : PopupMenu1->actions())
        if (a->data().toInt() == tag)
            a->setChecked(true);
}

// Recipient pick -----------------------------------------------------------

void TEditorForm::fillContactsMenu()
{
    // The menu is filled once for each composer. Later openings only reset the search, so the
    // users listed below stay those read the first time.
    if (m_contactsMenuFilled) {
        // Each drop-down starts with the whole list.
        RecipientPicker->setFilterText(QString());
        focusRecipientSearch();
        return;
    }
    // Without the data module the menu stays empty. The filled flag is not yet set at this point,
    // so the next opening tries again.
    if (!CRMDataModule)
        return;
    m_contactsMenuFilled = true;
    // The contacts: a search box and a list read a page at a time, never
    // the whole table.
    RecipientPicker = new MailRecipientPicker(ContactsMenu);
    connect(RecipientPicker, &MailRecipientPicker::picked, this, guard([this](const QString &address) {
                // A pick inside an embedded widget does not close the menu as a click on a plain
                // entry does, so it is hidden here. The 0 passed to PickRecipient says that the
                // text is the address itself and needs no lookup.
                ContactsMenu->hide();
                PickRecipient(m_pickTag, address, 0);
            }));
    auto *contacts = new QWidgetAction(ContactsMenu);
    contacts->setDefaultWidget(RecipientPicker);
    ContactsMenu->addAction(contacts);
    RecipientPicker->setSource(CRMDataModule->CRMDB.get(), CRMDataModule->VpContacts->tableName());
    focusRecipientSearch();

    // The users: the firm's staff, a handful of rows.
    engine::Table &resources = *CRMDataModule->VpResources;
    resources.open();
    const engine::CloseAtEnd closed(resources);
    // The line is drawn only when there is something on both sides of it.
    if (RecipientPicker->count() > 0 && !resources.isEmpty())
        ContactsMenu->addSeparator();
    for (resources.first(); !resources.eof(); resources.next()) {
        const engine::Field &description = resources.fieldByName(QStringLiteral("Description"));
        // A user without a description would give an entry with no text, so the row is skipped.
        if (description.isNull() || description.asString().isEmpty())
            continue;
        const QString caption = description.asString();
        const int id = resources.fieldByName(QStringLiteral("ResourceID")).asInteger();
        // In a menu caption a single & marks the key letter and is not shown: "R&D" has to be
        // written "R&&D" to be read as it is. The handler below gets the caption without the
        // doubling.
        QAction *a = ContactsMenu->addAction(MailIcons::icon(MailIcons::User), QString(caption).replace(u'&', QStringLiteral("&&")));
        // The caption and the number are copied for each entry, while m_pickTag is read only when
        // the entry is chosen; the same entry thus serves To, Cc and Bcc.
        connect(a, &QAction::triggered, this, guard([this, caption, id] { PickRecipient(m_pickTag, caption, id); }));
    }
}

void TEditorForm::focusRecipientSearch()
{
    // Typing goes to the search box as soon as the menu is up.
    QTimer::singleShot(0, RecipientPicker, [picker = RecipientPicker] { picker->Search->setFocus(Qt::PopupFocusReason); });
}

void TEditorForm::PickRecipient(int boxTag, const QString &caption, int resourceId)
{
    // A tag other than 0, 1 or 2 names no box, and the pick is dropped.
    QLineEdit *box = boxTag == 0 ? Edit1 : boxTag == 1 ? Edit2 : boxTag == 2 ? Edit3 : nullptr;
    if (!box)
        return;
    // Picks are added to what the box holds, parted by ";", and never replace it. For a user the
    // caption is only a display name, so the address is looked up by the number.
    QString text = box->text();
    if (!text.isEmpty())
        text += u';';
    text += resourceId == 0 ? caption : LookupUserMailAddress(resourceId);
    box->setText(text);
}

QString TEditorForm::LookupUserMailAddress(int resourceId)
{
    if (!CRMDataModule)
        return QString();
    engine::Table &users = *CRMDataModule->MailUsers;
    // The table object is shared through the data module, so it may be open or filtered by an
    // earlier use. It is closed, freed of its filter and opened again, so that the search covers
    // all its rows.
    users.close();
    users.setFiltered(false);
    users.open();
    const engine::CloseAtEnd closed(users);
    if (!users.locate(QStringLiteral("ResourceID"), resourceId))
        return QString();
    // The address is taken from the column UserName; a number that is not found gives an empty
    // text above.
    return users.fieldByName(QStringLiteral("UserName")).asString();
}

// Attachments --------------------------------------------------------------

void TEditorForm::AddAttachment(const mime::AttachmentEntry &entry)
{
    // Made with the strip as its parent, the item is appended and owned by it, so nothing here has
    // to delete it.
    auto *item = new QListWidgetItem(MailIcons::icon(MailIcons::PaperClip), entry.caption, AttachList);
    item->setData(EntryRole, entry.file);
    item->setData(SizeRole, entry.sizeText);
    if (entry.hasContent) {
        item->setData(ContentRole, entry.content);
        item->setData(HasContentRole, true);
    }
    RevealAttachRow();
}

// Rebuilds the entries from the strip in the order shown. The strip is the only store of them, so
// an entry deleted with the key is gone from this list too. An item that never got the content
// flag reads as having none.
QList<mime::AttachmentEntry> TEditorForm::Attachments() const
{
    QList<mime::AttachmentEntry> out;
    for (int i = 0; i < AttachList->count(); ++i) {
        const QListWidgetItem *item = AttachList->item(i);
        mime::AttachmentEntry e;
        e.caption = item->text();
        e.file = item->data(EntryRole).toString();
        e.sizeText = item->data(SizeRole).toString();
        e.hasContent = item->data(HasContentRole).toBool();
        if (e.hasContent)
            e.content = item->data(ContentRole).toByteArray();
        out << e;
    }
    return out;
}

void TEditorForm::RevealAttachRow()
{
    if (m_attachRowShown)
        return;
    m_attachRowShown = true;
    Label2->show();
    AttachList->show();
    // The panel's height is fixed, so showing the controls without this would squeeze the other
    // rows.
    layoutAddressRows();
}

void TEditorForm::HideAttachRow()
{
    if (!m_attachRowShown)
        return;
    m_attachRowShown = false;
    Label2->hide();
    AttachList->hide();
    layoutAddressRows();
}

void TEditorForm::AttachClick()
{
    QString path;
    if (Dialogs::openFile(path, QStringLiteral("Attach"))) {
        AddAttachment(mime::fileAttachment(path));
        // An attachment does not touch the text, so the document would not notice the change; the
        // mark makes closing ask for a save.
        Editor->document()->setModified(true);
    }
    // Reached after a cancelled choice as well, so that typing can go on in the body.
    Editor->setFocus();
}

void TEditorForm::InsertTextClick()
{
    QString path;
    if (!Dialogs::openFile(path, QStringLiteral("Insert Text")))
        return;
    QFile file(path);
    // The error is thrown with the path and the system's reason, and the text is still untouched
    // at this point.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()).toStdString());
    QTextStream in(&file);
    // The lines go to the end of the body, not to the caret, and each becomes a paragraph of its
    // own.
    while (!in.atEnd())
        Editor->append(in.readLine());
    Editor->setFocus();
}

// Opening ------------------------------------------------------------------

namespace {

void showComposer(TEditorForm *editor)
{
    // From here on the window owns itself: closing it deletes it, and its destructor lets the mail
    // window's timer run again. A pointer kept by a caller is valid only until then.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    if (EditorHooks.showWindow)
        EditorHooks.showWindow(editor);
    else
        editor->show();
}

}

TEditorForm *OpenEditorForm(const MailComposeRequest &request)
{
    // Every way to a new message (the mail window, replies, the history
    // window, invoice mailing) comes here.
    if (!UserRights::mayStart(QStringLiteral("Email")))
        return nullptr;
    auto *editor = new TEditorForm();
    editor->Fill(request);
    showComposer(editor);
    return editor;
}

TEditorForm *OpenStoredMessage(int docNum)
{
    if (!UserRights::mayStart(QStringLiteral("Email")))
        return nullptr;
    // Held by a smart pointer until it is shown: if OpenStoredRow throws, the composer is
    // destroyed, and its destructor undoes what FormCreate stopped.
    auto editor = std::make_unique<TEditorForm>();
    editor->OpenStoredRow(docNum);
    showComposer(editor.get());
    // The pointer is given up only once the window has been shown and will delete itself on
    // closing; kept any longer, it would delete the window on return.
    return editor.release();
}
