// The mail window: its controls, creation and showing, and the commands of
// its button bar that need no transfer.
#include "messaging/MailForm.h"
#include "messaging/Logging.h"
#include "messaging/MailBarButton.h"
#include "messaging/MailEditor.h"
#include "messaging/MailFolderTree.h"
#include "messaging/MailBoxTable.h"
#include "messaging/MailBoxViews.h"
#include "messaging/MailFormContactsModel.h"
#include "messaging/MailGrid.h"
#include "messaging/MailIcons.h"
#include "messaging/MailTransfer.h"
#include "messaging/MimeMessage.h"
#include "messaging/net/IpWatcher.h"
#include "messaging/net/Pop3Client.h"
#include "messaging/ViewResourcesDocument.h"

#include "core/FormLook.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/DataSource.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "widgets/GradientPanel.h"
#include "widgets/WinColor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

// Cleared by the destructor, but only while it points to the window being destroyed, so a pointer
// to another window survives. The composer tests it for null before it refreshes the window.
TMainMailForm *MainMailForm = nullptr;

// The body view --------------------------------------------------------------

MailBodyView::MailBodyView(QWidget *parent) : QTextBrowser(parent)
{
    setDocument(new ViewResourcesDocument(this));
    // A click on a link is not followed by the browser itself; QTextBrowser only signals it
    // through anchorClicked.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);
    document()->setDefaultFont(QFont(QStringLiteral("Times New Roman")));
}

// Answers the document's requests for resources. An empty QVariant means refused or not found, and
// it is returned for every type but images and while imageRequest is not set.
QVariant MailBodyView::loadResource(int type, const QUrl &name)
{
    // Only pictures of the message itself: no remote or local content.
    if (type != QTextDocument::ImageResource || !imageRequest)
        return QVariant();
    const QString source = name.toString();
    // The scheme is compared without regard to case, so "CID:x" passes, while an http or file
    // source is turned away.
    if (!source.startsWith(QLatin1String("cid:"), Qt::CaseInsensitive))
        return QVariant();
    const QByteArray bytes = imageRequest(source);
    if (bytes.isEmpty())
        return QVariant();
    QImage image;
    if (!image.loadFromData(bytes))
        return QVariant();
    return image;
}

// The folder tree ------------------------------------------------------------

MailFolderTreeWidget::MailFolderTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // DropOnly lets the tree receive mail rows but keeps its own nodes from being dragged.
    setDragDropMode(QAbstractItemView::DropOnly);
}

void MailFolderTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // On entry only the format is judged. Refusing here because of the node under the pointer
    // would end the drag for the whole tree; dragMoveEvent judges the node.
    if (event->mimeData()->hasFormat(MailGrid::RowMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MailFolderTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    // A node is accepted only with canDrop set and agreeing; over empty space target is null and
    // the drop is refused.
    if (event->mimeData()->hasFormat(MailGrid::RowMimeType) && target && canDrop && canDrop(target))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MailFolderTreeWidget::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    // The tests of dragMoveEvent are made again, so a drop never reaches the handler on a node
    // that canDrop refuses.
    if (!event->mimeData()->hasFormat(MailGrid::RowMimeType) || !target || !canDrop || !canDrop(target)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (drop)
        guarded([&] { drop(target); });
}

// The window -----------------------------------------------------------------

namespace {

// Return (and Enter) on a list does what a double-click on it does.
template <class Handler>
void onReturn(QAbstractItemView *list, const Handler &handler)
{
    // Qt has separate codes for the main Return key and the Enter key of the number pad, so each
    // gets a shortcut.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), list);
        // WidgetShortcut limits the key to the moment the list itself has the focus, so the grid
        // and the contacts list can both use Return in one window without ambiguity.
        shortcut->setContext(Qt::WidgetShortcut);
        QObject::connect(shortcut, &QShortcut::activated, list, handler);
    }
}

// A tool panel of the left pane: a caption bar with a menu button and a
// close button above its content.
QWidget *toolPanel(QWidget *parent, const QString &caption, QMenu *menu, QWidget *content, QToolButton **closeButton)
{
    // The content is moved into the panel by the layout and takes all the height the caption bar
    // leaves. The close button is handed back through closeButton unconnected, because what
    // closing does depends on the caller.
    auto *panel = new QWidget(parent);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *bar = new QWidget(panel);
    bar->setAutoFillBackground(true);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, QColor(0x7a, 0x96, 0xdf));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::ButtonText, Qt::white);
    bar->setPalette(p);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 2, 2);
    auto *menuButton = new QToolButton(bar);
    menuButton->setText(caption);
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setMenu(menu);
    QFont bold = menuButton->font();
    bold.setBold(true);
    menuButton->setFont(bold);
    h->addWidget(menuButton);
    h->addStretch(1);
    auto *close = new QToolButton(bar);
    close->setText(QStringLiteral("x"));
    close->setAutoRaise(true);
    h->addWidget(close);
    *closeButton = close;
    v->addWidget(bar);
    v->addWidget(content, 1);
    return panel;
}

}

TMainMailForm::TMainMailForm(QWidget *owner, bool accountAllowed) : QWidget(owner)
{
    setObjectName(QStringLiteral("MainMailForm"));
    setWindowTitle(QStringLiteral("Vantorell Mail"));
    resize(868, 478);
    // build() comes first: FormCreate works on the controls, the grid and the address watcher that
    // it creates.
    build();
    FormCreate(accountAllowed);
}

TMainMailForm::~TMainMailForm()
{
    if (MainMailForm == this)
        MainMailForm = nullptr;
    // The grid lets go of the view before the view goes.
    if (JvDBGrid1)
        JvDBGrid1->setDataSource(nullptr);
    if (Mailbox) {
        // An exception that left a destructor would end the program, so a failed close is only
        // logged.
        try {
            Mailbox->close();
        } catch (...) {
            engine::logCaughtFailure(lcMessaging(), "Closing the mailbox view");
        }
    }
}

// Creates the window's controls from top to bottom and connects them at the end, when each control
// a handler or shortcut names exists. No data is attached here; FormCreate does that.
void TMainMailForm::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel1 = new GradientPanel(this);
    Panel1->setObjectName(QStringLiteral("JvGradient1"));
    Panel1->setColors(Qt::white, WinColor::toQColor(12435133));
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(1);
    SpeedButton1 = mailBarButton(Panel1, bar, "SpeedButton1", QStringLiteral("Close"), QStringLiteral(" Click to close window"));
    SpeedButton3 = mailBarButton(Panel1, bar, "SpeedButton3", QStringLiteral("Create"), QStringLiteral("Create a new message"));
    SpeedButton4 = mailBarButton(Panel1, bar, "SpeedButton4", QStringLiteral("Reply"), QStringLiteral("Reply to sender"));
    SpeedButton5 = mailBarButton(Panel1, bar, "SpeedButton5", QStringLiteral("Rply All"), QStringLiteral("Reply to all"));
    SpeedButton6 = mailBarButton(Panel1, bar, "SpeedButton6", QStringLiteral("Forward"), QStringLiteral("Forward message"));
    SpeedButton8 = mailBarButton(Panel1, bar, "SpeedButton8", QStringLiteral("Print"), QStringLiteral("Print this message"));
    DeleteBtn = mailBarButton(Panel1, bar, "DeleteBtn", QStringLiteral("Delete"), QStringLiteral("Delete selected message"));
    GetHdrsBtn = mailBarButton(Panel1, bar, "GetHdrsBtn", QStringLiteral("Get\nHeaders"), QStringLiteral("Get headers only"), 70);
    GetBody = mailBarButton(Panel1, bar, "GetBody", QStringLiteral("Get\nMessage"), QStringLiteral("Retrieve message body"), 70);
    SpeedButton9 = mailBarButton(Panel1, bar, "SpeedButton9", QStringLiteral("Send &&\nReceive"), QStringLiteral("Send and receive all"), 70);
    SpeedButton2 = mailBarButton(Panel1, bar, "SpeedButton2", QStringLiteral("Account"), QStringLiteral("Maintain mail account settings"));
    SpeedButton7 = mailBarButton(Panel1, bar, "SpeedButton7", QStringLiteral("Help"), QStringLiteral(" Show help topic for this screen"));
    ExplainButton = mailBarButton(Panel1, bar, "ExplainButton", QStringLiteral("Explain"), QStringLiteral(" Show popup help"));
    bar->addStretch(1);
    outer->addWidget(Panel1);

    JvNavPaneToolPanel3 = new QLabel(QStringLiteral("No folder selected"), this);
    JvNavPaneToolPanel3->setObjectName(QStringLiteral("JvNavPaneToolPanel3"));
    JvNavPaneToolPanel3->setFixedHeight(26);
    JvNavPaneToolPanel3->setContentsMargins(6, 0, 0, 0);
    JvNavPaneToolPanel3->setAutoFillBackground(true);
    {
        QPalette p = JvNavPaneToolPanel3->palette();
        p.setColor(QPalette::Window, QColor(0x4a, 0x6e, 0xc4));
        p.setColor(QPalette::WindowText, Qt::white);
        JvNavPaneToolPanel3->setPalette(p);
        QFont f = JvNavPaneToolPanel3->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 2);
        JvNavPaneToolPanel3->setFont(f);
    }
    outer->addWidget(JvNavPaneToolPanel3);

    auto *body = new QSplitter(Qt::Horizontal, this);
    body->setObjectName(QStringLiteral("JvOutlookSplitter2"));
    // buildLeftPane must run before the connections below, since it creates FolderTree and
    // ContactsList.
    body->addWidget(buildLeftPane());

    pnlMain = new QWidget(body);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto *main = new QVBoxLayout(pnlMain);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    Splitter1 = new QSplitter(Qt::Vertical, pnlMain);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    pnlTop = new QWidget(Splitter1);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *top = new QVBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    JvDBGrid1 = new MailGrid(this, pnlTop);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    top->addWidget(JvDBGrid1);
    Splitter1->addWidget(pnlTop);
    Splitter1->addWidget(buildPreview());
    Splitter1->setSizes({161, 300});
    main->addWidget(Splitter1, 1);

    ListView1 = new QTreeWidget(pnlMain);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("Folder"), QStringLiteral("Unretrieved"), QStringLiteral("Unread"),
                                QStringLiteral("Total")});
    ListView1->setColumnWidth(0, 150);
    ListView1->setColumnWidth(1, 100);
    ListView1->setColumnWidth(2, 100);
    ListView1->setColumnWidth(3, 100);
    ListView1->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    ListView1->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    ListView1->setIconSize(QSize(16, 16));
    ListView1->header()->setStretchLastSection(false);
    // ListView1 and Splitter1 share pnlMain with the same stretch, so when just one of them is
    // visible it takes the room.
    ListView1->hide();
    main->addWidget(ListView1, 1);

    Panel2 = new QWidget(pnlMain);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(26);
    auto *p2 = new QHBoxLayout(Panel2);
    p2->setContentsMargins(6, 0, 0, 0);
    StartFolderCheckBox = new QCheckBox(QStringLiteral("Go directly to the Inbox on Startup"), Panel2);
    StartFolderCheckBox->setObjectName(QStringLiteral("StartFolderCheckBox"));
    p2->addWidget(StartFolderCheckBox);
    p2->addStretch(1);
    main->addWidget(Panel2);
    body->addWidget(pnlMain);
    // Index 1 is pnlMain: it takes the width gained when the window grows, while the left pane
    // keeps its own.
    body->setStretchFactor(1, 1);
    // 147 and 721 add up to the 868 the constructor gives the window.
    body->setSizes({147, 721});
    outer->addWidget(body, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(QStringLiteral("No message selected"), StatusBar1);
    StatusPanel0->setMinimumWidth(160);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setMinimumWidth(50);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1, 1);
    outer->addWidget(StatusBar1);

    ReadTimer = new QTimer(this);
    ReadTimer->setInterval(5000);
    POP = new mailnet::Pop3Client(this);
    IdIPWatch1 = new IpWatcher(this);

    connect(SpeedButton1, &QToolButton::clicked, this, guard([this] { close(); }));
    connect(GetHdrsBtn, &QToolButton::clicked, this, guard([this] { GetHdrsBtnClick(); }));
    connect(GetBody, &QToolButton::clicked, this, guard([this] { GetBodyClick(); }));
    connect(DeleteBtn, &QToolButton::clicked, this, guard([this] { DeleteBtnClick(); }));
    connect(SpeedButton9, &QToolButton::clicked, this, guard([this] { SpeedButton9Click(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, guard([] { OpenEditorForm(); }));
    connect(SpeedButton4, &QToolButton::clicked, this, guard([this] { ReplyClick(false); }));
    connect(SpeedButton5, &QToolButton::clicked, this, guard([this] { ReplyClick(true); }));
    connect(SpeedButton6, &QToolButton::clicked, this, guard([this] { ForwardClick(); }));
    connect(SpeedButton8, &QToolButton::clicked, this, guard([this] { SpeedButton8Click(); }));
    connect(SpeedButton2, &QToolButton::clicked, this, guard([this] { SpeedButton2Click(); }));
    // The bar's buttons take no focus: keys reach them from anywhere in the
    // window (closing is the frame's own Ctrl+F4).
    const std::pair<QToolButton *, QKeySequence> keys[] = {
        {SpeedButton3, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {SpeedButton4, QKeySequence(Qt::CTRL | Qt::Key_R)},
        {SpeedButton5, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
        {SpeedButton6, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {SpeedButton8, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {DeleteBtn, QKeySequence(Qt::CTRL | Qt::Key_D)},
        {GetHdrsBtn, QKeySequence(Qt::CTRL | Qt::Key_H)},
        {GetBody, QKeySequence(Qt::CTRL | Qt::Key_G)},
        {SpeedButton9, QKeySequence(Qt::Key_F9)},
    };
    for (const auto &[button, key] : keys) {
        auto *shortcut = new QShortcut(key, this);
        // The key works while the focus is in this window or one of its children, so the same keys
        // stay free for other windows.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // A key does what a click does, and only when a click could: with the button disabled or
        // hidden it does nothing. b copies the pointer, as the keys array is gone once build()
        // returns.
        connect(shortcut, &QShortcut::activated, button, [b = button] {
            if (b->isEnabled() && b->isVisible())
                b->click();
        });
        button->setToolTip(QStringLiteral("%1 (%2)").arg(button->toolTip(), key.toString(QKeySequence::NativeText)));
    }
    // A row opens on a double-click or on Return: of an outgoing folder in
    // the composer, else in a message viewer.
    const auto openRow = guard([this] {
        if (!Mailbox->isActive() || Mailbox->isEmpty())
            return;
        // The folder's kind decides, not the row. Outbox, Sent Items and Drafts (1 to 3) go to the
        // composer; Inbox (0) and Deleted Items (5) go to the viewer; the root (4) opens nothing.
        const int kind = kindOf(FolderTree->currentItem());
        if (mailbox::isOutgoingKind(kind))
            OpenStoredMessage(Mailbox->fieldByName(QStringLiteral("DocNum")).asInteger());
        else if (kind != mailbox::RootKind)
            OpenViewer();
    });
    connect(JvDBGrid1, &QAbstractItemView::doubleClicked, this, openRow);
    onReturn(JvDBGrid1, openRow);
    connect(SpeedButton7, &QToolButton::clicked, this, guard([] { Help::showContext(501600); }));
    connect(ExplainButton, &QToolButton::clicked, this, guard([] { Help::enterWhatsThisMode(); }));
    connect(ShowAttmt, &QToolButton::clicked, this, guard([this] { pnlAttachments->setVisible(!pnlAttachments->isVisible()); }));
    connect(Button1, &QPushButton::clicked, this, guard([this] { SaveAttachmentsClick(); }));
    connect(ReadTimer, &QTimer::timeout, this, guard([this] { ReadTimerTimer(); }));
    connect(ListView1, &QTreeWidget::itemClicked, this, guard([this] { ListView1Click(); }));
    connect(StartFolderCheckBox, &QCheckBox::clicked, this, guard([this] { StartFolderCheckBoxClick(); }));
    // currentItemChanged also fires when code fills or clears the tree, not just when the user
    // picks a folder. While m_fillingTree is set the signal is dropped.
    connect(FolderTree, &QTreeWidget::currentItemChanged, this, guard([this](QTreeWidgetItem *node) {
                if (!m_fillingTree)
                    FolderTreeChange(node);
            }));
    // itemChanged fires for any change to a node's data, an icon as well as a text, and not just
    // for a rename by the user.
    connect(FolderTree, &QTreeWidget::itemChanged, this, guard([this](QTreeWidgetItem *node) {
                if (!m_fillingTree)
                    FolderRenamed(node);
            }));
    connect(JvDBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, guard([this](int c) { TitleClick(c); }));

    Help::setWhatsThisContext(FolderTree, 501605);
    Help::setWhatsThisContext(ContactsList, 501615);
    Help::setWhatsThisContext(JvDBGrid1, 501625);
    Help::setWhatsThisContext(ListView1, 501635);
    Help::setWhatsThisContext(GetHdrsBtn, 501640);
    Help::setWhatsThisContext(GetBody, 501645);
}

// Builds the folder tree and the contacts list, each in a panel with a caption and a close button.
// FolderTree's selection and rename signals are connected later, in build().
QWidget *TMainMailForm::buildLeftPane()
{
    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *v = new QVBoxLayout(Panel3);
    v->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Vertical, Panel3);
    split->setObjectName(QStringLiteral("JvOutlookSplitter1"));

    FolderTree = new MailFolderTreeWidget(Panel3);
    FolderTree->setObjectName(QStringLiteral("FolderTree"));
    FolderTree->setHeaderHidden(true);
    FolderTree->setToolTip(QStringLiteral("Right-click for options"));
    FolderTree->setIconSize(QSize(16, 16));
    // The edit key, or a click on the node already selected, starts a rename in place; the new
    // text arrives through itemChanged at FolderRenamed.
    FolderTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    FolderTree->setContextMenuPolicy(Qt::CustomContextMenu);
    FolderTree->setIndentation(14);
    PopupMenu2 = new QMenu(this);
    AddFolder1 = PopupMenu2->addAction(QStringLiteral("Add Folder"));
    DeleteFolder1 = PopupMenu2->addAction(QStringLiteral("Delete Folder"));
    EmptyDeletedItems1 = PopupMenu2->addAction(QStringLiteral("Empty 'Deleted Items' Folder"));
    // aboutToShow comes before each opening of the menu, by right click or from the caption
    // button, so PopupMenu2Popup runs for both.
    connect(PopupMenu2, &QMenu::aboutToShow, this, guard([this] { PopupMenu2Popup(); }));
    connect(AddFolder1, &QAction::triggered, this, guard([this] { AddFolderClick(); }));
    connect(DeleteFolder1, &QAction::triggered, this, guard([this] { DeleteFolderClick(); }));
    connect(EmptyDeletedItems1, &QAction::triggered, this, guard([this] { EmptyDeletedItemsClick(); }));
    // The position is relative to the tree's viewport, hence the mapping from there and not from
    // the tree.
    connect(FolderTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu2->popup(FolderTree->viewport()->mapToGlobal(at)); });
    // The tree widget knows no mail rules: it asks CanDropOn through this hook and leaves the work
    // to DropOn.
    FolderTree->canDrop = [this](QTreeWidgetItem *target) { return CanDropOn(target); };
    FolderTree->drop = [this](QTreeWidgetItem *target) { DropOn(target); };

    ContactsList = new QTreeView(Panel3);
    ContactsList->setObjectName(QStringLiteral("ContactsList"));
    ContactsList->setHeaderHidden(true);
    ContactsList->setRootIsDecorated(false);
    // Lets the view measure one row and use its height for all, which saves time with many
    // contacts but requires rows of equal height.
    ContactsList->setUniformRowHeights(true);
    ContactsList->setIconSize(QSize(16, 16));
    ContactsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ContactsList->setMouseTracking(true);
    ContactsModel = new MailContactsModel(this);
    ContactsList->setModel(ContactsModel);
    connect(ContactsList, &QTreeView::doubleClicked, this,
            guard([this](const QModelIndex &index) { ContactsListDblClick(index); }));
    onReturn(ContactsList, guard([this] {
        if (ContactsList->currentIndex().isValid())
            ContactsListDblClick(ContactsList->currentIndex());
    }));
    PopupMenu1 = new QMenu(this);
    const char *sorts[] = {"Sort by name", "Sort by email", "Sort by type"};
    // The position in sorts is the sort number given to SortContacts: 0 for name, 1 for email, 2
    // for type. A new entry needs a higher bound in this loop.
    for (int tag = 0; tag < 3; ++tag) {
        QAction *a = PopupMenu1->addAction(QString::fromLatin1(sorts[tag]));
        connect(a, &QAction::triggered, this, guard([this, tag] { SortContacts(tag); }));
    }

    QToolButton *closeFolders = nullptr;
    QToolButton *closeContacts = nullptr;
    JvNavPaneToolPanel1 = toolPanel(Panel3, QStringLiteral("Folders"), PopupMenu2, FolderTree, &closeFolders);
    JvNavPaneToolPanel2 = toolPanel(Panel3, QStringLiteral("Contacts"), PopupMenu1, ContactsList, &closeContacts);
    split->addWidget(JvNavPaneToolPanel1);
    split->addWidget(JvNavPaneToolPanel2);
    v->addWidget(split);
    // Closing a panel hides it; the other fills the pane; with both closed
    // the pane goes.
    const auto closePanel = [this](QWidget *panel) {
        // The panel is hidden before the test, so closing the second one finds both hidden.
        // isHidden() is asked because isVisible() would also be false for a panel whose parent is
        // not shown.
        panel->hide();
        if (JvNavPaneToolPanel1->isHidden() && JvNavPaneToolPanel2->isHidden())
            Panel3->hide();
    };
    // closePanel is copied into the handler, as the local lambda ends with this function.
    connect(closeFolders, &QToolButton::clicked, this, [=, this] { closePanel(JvNavPaneToolPanel1); });
    connect(closeContacts, &QToolButton::clicked, this, [=, this] { closePanel(JvNavPaneToolPanel2); });
    return Panel3;
}

// Second half of construction: attaches the tables, starts the address watcher, loads folders and
// contacts and leaves the commands in the state for no folder selected.
void TMainMailForm::FormCreate(bool accountAllowed)
{
    applyFormLook(this);
    SpeedButton2->setEnabled(accountAllowed);

    Mailbox = std::make_unique<engine::Table>();
    Mailbox->setDatabaseName(TolvaVars::StartupDir);
    Mailbox->setTableName(mailbox::TableName);
    // The derived fields can ask for the open message, and get it only while HoldCurrentMessage is
    // set; otherwise the callback returns null.
    mailbox::addDerivedFields(*Mailbox, [this]() -> const mime::MailMessage * {
        return HoldCurrentMessage ? CurrentMessage.get() : nullptr;
    });
    // A second table object on the same table. MailSource, and with it the grid, is tied to
    // Mailbox alone, so work done through this one is kept apart from the user's view.
    SendRecvMailBox = std::make_unique<engine::Table>();
    SendRecvMailBox->setDatabaseName(TolvaVars::StartupDir);
    SendRecvMailBox->setTableName(mailbox::TableName);
    MailSource = new engine::DataSource(Mailbox.get(), this);
    JvDBGrid1->setDataSource(MailSource);
    connect(MailSource, &engine::DataSource::dataChanged, this,
            guard([this](engine::Field *field) { MailSourceDataChange(field); }));

    IdIPWatch1->historyFileName = QStringLiteral("iphist.dat");
    IdIPWatch1->setActive(true);

    LoadFolderTree();
    // Only remembered here; FormShow acts on it, once the window is shown. A missing entry counts
    // as false.
    StartInInbox = IniFile(SettingsFiles::tolvaIni()).readBool(QStringLiteral("EMAIL"), QStringLiteral("Start Folder"), false);
    fillContacts();

    // Nothing selected yet: no folder's commands apply.
    for (QToolButton *b : {SpeedButton4, SpeedButton5, SpeedButton6, SpeedButton8, DeleteBtn, GetBody})
        b->setEnabled(false);
    Splitter1->hide();
    ListView1->hide();

    // Another transfer (the background exchange) keeps the transfer
    // commands off while it runs.
    connect(&mailtransfer::TransferState::instance(), &mailtransfer::TransferState::runningChanged, this,
            guard([this](bool) { FollowTransferButtons(); }));
    // runningChanged reports changes only, so a transfer that already runs when the window is
    // created has to be taken up by hand.
    if (mailtransfer::TransferLock::running())
        FollowTransferButtons();
}

void TMainMailForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the window appears again, but FormShow must run once: a
    // second run would replace CurrentMessage and could jump back to the start folder.
    if (!m_shown) {
        // Set before the call, so that a failing FormShow is not repeated at the next showing.
        m_shown = true;
        guarded([this] { FormShow(); });
    }
}

void TMainMailForm::FormShow()
{
    // Created before a folder is selected, because selecting one runs FolderTreeChange, and the
    // message should exist by then.
    CurrentMessage = std::make_unique<mime::MailMessage>();
    if (StartInInbox) {
        // setChecked does not emit clicked, so the setting just read is not written back to the
        // ini file.
        StartFolderCheckBox->setChecked(true);
        const QTreeWidgetItem *root = rootNode();
        // Takes the first child by position, not by name. In the built-in tree that is Inbox; a
        // root that is missing or empty leaves no folder selected.
        if (root && root->childCount() > 0)
            FolderTree->setCurrentItem(root->child(0));
    }
}

void TMainMailForm::ShowStatus(const QString &text)
{
    StatusPanel1->setText(text);
    // repaint() draws at once, where an update would wait for the event loop, so progress shows
    // during long work.
    StatusPanel1->repaint();
}

void TMainMailForm::ShowCountStatus(const QString &text)
{
    StatusPanel0->setText(text);
    StatusPanel0->repaint();
}

void TMainMailForm::ShowBusy(bool busy)
{
    // Override cursors form a stack. Busy calls may be nested, but one call with false empties the
    // whole stack, so it ends all of them and must come only when the work is over.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
}

QString TMainMailForm::statusText(int panel) const
{
    return panel == 0 ? StatusPanel0->text() : StatusPanel1->text();
}

void TMainMailForm::StartFolderCheckBoxClick()
{
    // Written to the same entry FormCreate reads. StartInInbox is not changed, so the choice takes
    // effect when a mail window is next created.
    IniFile(SettingsFiles::tolvaIni())
        .writeBool(QStringLiteral("EMAIL"), QStringLiteral("Start Folder"), StartFolderCheckBox->isChecked());
}
