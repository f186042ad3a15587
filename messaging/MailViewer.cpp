/*
 * Shows the mail window's current message and carries out the commands on it. ShowCurrentMessage
 * takes the row and the parsed message from m_form, and the reply, forward, save and move commands
 * ask m_form again when they run. A toolbar button and a menu item for the same command end in the
 * same method, so a rule for a command belongs there and not in build or buildMenus. Delete,
 * Previous and Next move or change the mail window's own table and then re-read; Reply and the two
 * forwards pass a request to composeFromMail and close the viewer. The body is set through
 * ShowBody, on which ShowLoading and EndLoading rely to bring the earlier body back.
 */
#include "messaging/MailViewer.h"
#include "messaging/WriteWhole.h"
#include "messaging/Logging.h"
#include "messaging/MailBarButton.h"
#include "messaging/MailCompose.h"
#include "messaging/MailForm.h"
#include "messaging/MailHeaderPanel.h"
#include "messaging/MailIcons.h"
#include "messaging/MailReply.h"
#include "messaging/MessageShown.h"
#include "messaging/MimeMessage.h"

#include "core/FormLook.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "widgets/GradientPanel.h"
#include "widgets/RichEditAdapter.h"

#include <QActionGroup>
#include <algorithm>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// A QPointer, because the viewer deletes itself when closed: the pointer turns null with it, where
// a plain one would be left dangling.
QPointer<TMailViewer> MailViewer;

namespace {

// The height without the strip. ShowCurrentMessage goes back to it for each row before it knows
// whether there are attachments to list.
constexpr int HeaderHeight = 73;
// The header with the attachment strip one entry high; the strip grows by
// an entry's height for each further attachment.
constexpr int HeaderHeightWithAttachments = 96;
// The least height of the strip. HeaderHeightWithAttachments already contains it, so
// fitAttachments takes it off again before adding the real strip height.
constexpr int StripHeight = 22;
const QString HeadersOnlyText = QStringLiteral(
    "Only the headers of this message were retrieved.\rTo download the message, click the GET MESSAGE button");

using mime::writeWhole;

// The folder of the program's forwarded messages, removed at its end; a
// folder of its own for each forward, so that no file is ever replaced.
QString newForwardFolder()
{
    // Made on the first forward and kept until the program ends, when its destructor removes it
    // with the folders inside. A composer can therefore still read the attached file after the
    // viewer has closed.
    static QTemporaryDir root;
    if (!root.isValid())
        throw std::runtime_error("No temporary folder can be made for a forwarded message");
    // Qt replaces the XXXXXX with characters that make the name unique, so two forwards with the
    // same subject get different folders.
    QTemporaryDir folder(root.path() + QStringLiteral("/forward-XXXXXX"));
    if (!folder.isValid())
        throw std::runtime_error("No temporary folder can be made for a forwarded message");
    // Without this the folder would vanish when this local object goes out of scope, before the
    // caller has written its file. Removal is left to root.
    folder.setAutoRemove(false);
    return folder.path();
}


}

// The order counts: build makes the menu bar that buildMenus fills, and ShowCurrentMessage writes
// into the controls that build makes.
TMailViewer::TMailViewer(TMainMailForm *mailForm, QWidget *parent) : QWidget(parent), m_form(mailForm)
{
    setObjectName(QStringLiteral("MailViewer"));
    setWindowTitle(QStringLiteral("MailViewer"));
    // close() also destroys the window, so a viewer must be made with new, and nobody should keep
    // a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The window is still hidden here, and Qt holds back a hidden widget's resize event until it
    // is shown. So resizeEvent, which uses AttachList, does not run before build has made it.
    resize(594, 480);
    build();
    buildMenus();
    applyFormLook(this);
    ShowCurrentMessage();
}

TMailViewer::~TMailViewer() = default;

void TMailViewer::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    ActionMainMenuBar1 = new QMenuBar(this);
    outer->setMenuBar(ActionMainMenuBar1);

    Panel1 = new GradientPanel(this);
    Panel1->setObjectName(QStringLiteral("JvGradient4"));
    Panel1->setFixedHeight(33);
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(2, 0, 2, 0);
    bar->setSpacing(1);
    const auto button = [&](const char *name, const QString &caption, const QString &hint) {
        return mailBarButton(Panel1, bar, name, caption, hint);
    };
    SpeedButton1 = button("SpeedButton1", QStringLiteral("Close"), QStringLiteral(" Click to close window"));
    ReplyBut = button("ReplyBut", QStringLiteral("Reply"), QStringLiteral("Reply to Sender only"));
    ReplyAllBut = button("ReplyAllBut", QStringLiteral("Rply All"), QStringLiteral("Reply to All"));
    SpeedButton3 = button("SpeedButton3", QStringLiteral("Forward"), QStringLiteral("Forward this message"));
    SpeedButton4 = button("SpeedButton4", QStringLiteral("Print"), QStringLiteral("Print this message"));
    SpeedButton2 = button("SpeedButton2", QStringLiteral("Delete"), QStringLiteral("Delete this message"));
    SpeedButton5 = button("SpeedButton5", QStringLiteral("Previous"), QStringLiteral("Show the previous message"));
    SpeedButton6 = button("SpeedButton6", QStringLiteral("Next"), QStringLiteral("Show the next message"));
    SpeedButton7 = button("SpeedButton7", QStringLiteral("Help"), QStringLiteral(" Show help topic for this screen"));
    ExplainButton = button("ExplainButton", QStringLiteral("Explain"), QStringLiteral(" Show popup help"));
    bar->addStretch(1);
    outer->addWidget(Panel1);

    vPanel4 = new MailHeaderPanel(this);
    vPanel4->setFixedHeight(HeaderHeight);
    Label2 = vPanel4->caption(QStringLiteral("Attach:"));
    Label2->setObjectName(QStringLiteral("Label2"));
    // Row 4 of the panel's grid holds the strip, with the caption in column 0 and the list across
    // columns 1 to 3. Both are hidden again for a message that lists nothing.
    vPanel4->grid()->addWidget(Label2, 4, 0, Qt::AlignTop);
    AttachList = new QTreeWidget(vPanel4);
    AttachList->setObjectName(QStringLiteral("AttachList"));
    AttachList->setColumnCount(2);
    AttachList->setHeaderHidden(true);
    AttachList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    AttachList->setRootIsDecorated(false);
    AttachList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AttachList->setTextElideMode(Qt::ElideMiddle);
    AttachList->setFixedHeight(StripHeight);
    AttachList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AttachList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vPanel4->grid()->addWidget(AttachList, 4, 1, 1, 3);
    outer->addWidget(vPanel4);

    htmlLite2 = new MailBodyView(this);
    htmlLite2->setObjectName(QStringLiteral("htmlLite2"));
    htmlLite2->setToolTip(QStringLiteral("Message body - read only"));
    htmlLite2->setFrameShape(QFrame::NoFrame);
    // With this and the selection-only flags below, a click on a link in a mail does not load
    // another page in place of the message.
    htmlLite2->setOpenLinks(false);
    htmlLite2->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    {
        QPalette p = htmlLite2->palette();
        p.setColor(QPalette::Base, Qt::white);
        htmlLite2->setPalette(p);
    }
    // Called when the body wants a picture. The message is asked for at that moment rather than
    // captured, since the mail window may have moved to another row or closed; without a message
    // the answer is empty bytes.
    htmlLite2->imageRequest = [this](const QString &source) {
        const mime::MailMessage *m = m_form ? m_form->currentMessage() : nullptr;
        return m ? messageshown::pictureOf(*m, source) : QByteArray();
    };
    // Must agree with the item buildMenus ticks in Text Size (12, Medium), or the menu would show
    // a size the body does not have.
    SetTextSize(12);
    outer->addWidget(htmlLite2, 1);

    connect(SpeedButton1, &QToolButton::clicked, this, &QWidget::close);
    connect(ReplyBut, &QToolButton::clicked, this, guard([this] { ReplyButClick(false); }));
    connect(ReplyAllBut, &QToolButton::clicked, this, guard([this] { ReplyButClick(true); }));
    connect(SpeedButton3, &QToolButton::clicked, this, guard([this] { SpeedButton3Click(); }));
    connect(SpeedButton4, &QToolButton::clicked, this, guard([this] { SpeedButton4Click(); }));
    connect(SpeedButton2, &QToolButton::clicked, this, guard([this] { SpeedButton2Click(); }));
    connect(SpeedButton5, &QToolButton::clicked, this, guard([this] { SpeedButton5Click(); }));
    connect(SpeedButton6, &QToolButton::clicked, this, guard([this] { SpeedButton6Click(); }));
    connect(SpeedButton7, &QToolButton::clicked, this, guard([] { Help::showContext(501610); }));
    connect(ExplainButton, &QToolButton::clicked, this, guard([] { Help::enterWhatsThisMode(); }));
}

void TMailViewer::buildMenus()
{
    // Adds one menu item with its shortcut, when it has one, and returns the action so that the
    // caller can keep or adjust it.
    const auto item = [this](QMenu *menu, const QString &text, const QKeySequence &key, auto handler) {
        QAction *a = menu->addAction(text);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // This context answers the key while the focus is in a widget that owns the action or
            // in one of its children. Hence addAction(a) on the viewer itself: owned by the menu
            // alone, the action would not hear keys typed in the body.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        connect(a, &QAction::triggered, this, guard(handler));
        return a;
    };
    QMenu *file = ActionMainMenuBar1->addMenu(QStringLiteral("&File"));
    item(file, QStringLiteral("&New Message"), {}, [] {
        MailComposeRequest empty;
        composeFromMail(empty);
    });
    file->addSeparator();
    FileSaveAsItem = item(file, QStringLiteral("&Save As..."), QKeySequence(Qt::CTRL | Qt::Key_S),
                          [this] { FileSaveAsItemClick(); });
    FileSaveAttachments1 = item(file, QStringLiteral("S&ave Attachments..."), {}, [this] { SaveAttachments1Click(); });
    file->addSeparator();
    item(file, QStringLiteral("&Delete"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] { SpeedButton2Click(); });
    file->addSeparator();
    item(file, QStringLiteral("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { SpeedButton4Click(); });
    file->addSeparator();
    item(file, QStringLiteral("&Exit"), QKeySequence(Qt::ALT | Qt::Key_X), [this] { close(); });

    QMenu *edit = ActionMainMenuBar1->addMenu(QStringLiteral("&Edit"));
    item(edit, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { htmlLite2->copy(); });
    item(edit, QStringLiteral("&Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), [this] { htmlLite2->selectAll(); });
    edit->addSeparator();
    // The dialog is made and connected once, inside the test, so opening Find again does not
    // connect the handler twice and search twice for one click. The text and the case choice are
    // copied into members, which lets Find Next work without the dialog.
    EditFindItem = item(edit, QStringLiteral("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (!FindDialog1) {
            // The composer's find dialog, searching down with case as a
            // choice (whole words are not offered here).
            FindDialog1 = new TextFindDialog(this, false);
            connect(FindDialog1, &TextFindDialog::findNextClicked, this, guard([this] {
                m_findText = FindDialog1->text();
                m_findMatchCase = FindDialog1->matchCase();
                if (!m_findText.isEmpty())
                    FindDialog1Find(m_findText, m_findMatchCase);
            }));
        }
        FindDialog1->start(m_findText);
    });
    // Repeats the last search from the dialog; before a first search, or after one with an empty
    // text, the key does nothing.
    EditFindNextItem = item(edit, QStringLiteral("F&ind Next"), QKeySequence(Qt::Key_F3), [this] {
        if (!m_findText.isEmpty())
            FindDialog1Find(m_findText, m_findMatchCase);
    });

    QMenu *view = ActionMainMenuBar1->addMenu(QStringLiteral("&View"));
    item(view, QStringLiteral("&Previous Message"), QKeySequence(Qt::ALT | Qt::Key_Left), [this] { SpeedButton5Click(); });
    item(view, QStringLiteral("&Next Message"), QKeySequence(Qt::ALT | Qt::Key_Right), [this] { SpeedButton6Click(); });
    view->addSeparator();
    QMenu *size = view->addMenu(QStringLiteral("&Text Size"));
    // An action group is exclusive by default, so choosing one size takes the tick off the others.
    auto *sizes = new QActionGroup(this);
    const std::pair<const char *, int> sizeItems[] = {
        {"&Largest", 16}, {"L&arger", 14}, {"&Medium", 12}, {"&Smaller", 10}, {"Small&est", 8}};
    for (const auto &[text, points] : sizeItems) {
        // p = points makes a copy for the handler: a structured binding cannot be captured by name
        // before C++20, and a reference would not outlive the loop.
        QAction *a = item(size, QString::fromLatin1(text), {}, [this, p = points] { SetTextSize(p); });
        a->setCheckable(true);
        a->setChecked(points == 12);
        sizes->addAction(a);
    }

    QMenu *message = ActionMainMenuBar1->addMenu(QStringLiteral("&Message"));
    item(message, QStringLiteral("&Reply to Sender"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { ReplyButClick(false); });
    item(message, QStringLiteral("R&eply to All"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
         [this] { ReplyButClick(true); });
    item(message, QStringLiteral("&Forward"), QKeySequence(Qt::CTRL | Qt::Key_L), [this] { SpeedButton3Click(); });
    ForwardAsAttachment1 = item(message, QStringLiteral("F&orward as Attachment"), {},
                                [this] { Forwardasattachment1Click(); });
}

void TMailViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A negative maximum width is not valid for a widget, so a window narrower than 74 pixels
    // gives 0.
    AttachList->setMaximumWidth(std::max(0, frameGeometry().width() - 74));
    // The strip's limit depends on the window's height, so it is worked out again at each resize.
    // An empty strip stays as ShowCurrentMessage left it.
    if (AttachList->topLevelItemCount() > 0)
        fitAttachments();
}

// Takes the height of the first row for every row, so it must run after the entries are in. With
// rows of 18, a frame of 2 and a window 480 high, two entries give 38 and a header of 96 + 38 - 22
// = 112. Ten would need 182 but get 480 / 3 = 160, and the list scrolls.
void TMailViewer::fitAttachments()
{
    // Every attachment in sight, one entry a row; only a list taller than a
    // third of the window scrolls.
    const int entries = AttachList->topLevelItemCount();
    // The size hint is -1 when there is no row to measure; the lower bound keeps the sums below
    // positive.
    const int entry = std::max(AttachList->sizeHintForRow(0), 1);
    const int frame = 2 * AttachList->frameWidth();
    const int all = std::max(StripHeight, entries * entry + frame);
    // Room for three entries is granted even when a third of the window is less: at a height of
    // 120 the third is 40, but with rows of 18 and a frame of 2 the strip may still reach 56.
    const int most = std::max(StripHeight, 3 * entry + frame);
    const int strip = std::min(all, std::max(most, height() / 3));
    AttachList->setFixedHeight(strip);
    vPanel4->setFixedHeight(HeaderHeightWithAttachments + strip - StripHeight);
}

// The tests run from left to right and stop at the first that fails, so the table is touched only
// while the mail window exists, and asked for rows only when it is open. Callers may use
// m_form->Mailbox directly after a true answer.
bool TMailViewer::haveRow() const
{
    return m_form && m_form->Mailbox && m_form->Mailbox->isActive() && !m_form->Mailbox->isEmpty();
}

// Clears m_beforeLoading first: a body shown after ShowLoading takes the place of the notice for
// good, and a later EndLoading then leaves it alone instead of bringing back the previous message.
void TMailViewer::ShowBody(const QString &text, bool html)
{
    m_beforeLoading.reset();
    m_bodyShown = text;
    m_bodyIsHtml = html;
    if (html)
        htmlLite2->setHtml(text);
    else
        htmlLite2->setPlainText(text);
}

QString TMailViewer::bodyText() const
{
    return htmlLite2->toPlainText();
}

// The present body is copied before ShowBody overwrites the members, and stored in m_beforeLoading
// only afterwards, because ShowBody empties that field.
void TMailViewer::ShowLoading()
{
    const std::pair<QString, bool> shown{m_bodyShown, m_bodyIsHtml};
    ShowBody(QStringLiteral("Please wait...\r\nLoading attachments"), false);
    m_beforeLoading = shown;
}

void TMailViewer::EndLoading()
{
    // Works on a copy, since ShowBody resets m_beforeLoading while it still reads the text passed
    // to it. When nothing is pending, because ShowLoading was not called or a new body has come
    // since, nothing happens.
    if (const std::optional<std::pair<QString, bool>> shown = m_beforeLoading)
        ShowBody(shown->first, shown->second);
}

// Puts the strip and the header back to their bare state first, so that no entry of the previous
// message remains on the early return for a row without a whole message.
void TMailViewer::ShowCurrentMessage()
{
    AttachList->clear();
    AttachList->hide();
    AttachList->setFixedHeight(StripHeight);
    Label2->hide();
    vPanel4->setFixedHeight(HeaderHeight);
    const bool row = haveRow();
    engine::Table *box = row ? m_form->Mailbox.get() : nullptr;
    vPanel4->showRow(box);
    const mime::MailMessage *m = m_form ? m_form->currentMessage() : nullptr;
    // box is null exactly when row is false, so the row test has to stand before the field is
    // read.
    if (!row || !m || !box->fieldByName(QStringLiteral("Retrrieved")).asBoolean()) {
        // No row left in the folder shows as a row not fetched.
        ShowBody(HeadersOnlyText, false);
        if (row && m)
            setWindowTitle(m->subject());
        return;
    }
    const messageshown::Body body = messageshown::bodyOf(*m);
    ShowBody(body.text, body.html);
    const QList<int> listed = messageshown::listedAttachments(*m);
    for (const int index : listed) {
        const mime::MimePart &p = m->parts().at(index);
        auto *entry = new QTreeWidgetItem(
            AttachList, QStringList{p.fileName + messageshown::attachmentSizeText(p.content.size()), p.contentType});
        entry->setIcon(0, MailIcons::icon(MailIcons::PaperClip));
        // The entry keeps its place in m->parts(), which need not be its place in the list. If
        // only part 2 is listed, entry 0 carries 2, and SaveAttachments1Click finds the right part
        // by it.
        entry->setData(0, Qt::UserRole, index);
    }
    if (!listed.isEmpty()) {
        Label2->show();
        AttachList->show();
        // Called only now because it measures the first entry and counts them all.
        fitAttachments();
    }
    setWindowTitle(m->subject());
}

// Answering and forwarding ------------------------------------------------------

void TMailViewer::ReplyButClick(bool toAll)
{
    const mime::MailMessage *m = m_form ? m_form->currentMessage() : nullptr;
    if (!m)
        return;
    // bodyText() gives the body as plain text even when it is shown as HTML. The request is built
    // before close(), while the body and the message are still at hand.
    composeFromMail(mailreply::replyRequest(*m, bodyText(), toAll));
    close();
}

void TMailViewer::SpeedButton3Click()
{
    const mime::MailMessage *m = m_form ? m_form->currentMessage() : nullptr;
    if (!m)
        return;
    // The last argument says whether the strip lists anything; it is empty for a row of which only
    // the headers were fetched.
    composeFromMail(mailreply::forwardRequest(*m, bodyText(), AttachList->topLevelItemCount() > 0));
    close();
}

void TMailViewer::Forwardasattachment1Click()
{
    const mime::MailMessage *m = m_form ? m_form->currentMessage() : nullptr;
    if (!m)
        return;
    QString name = mime::safeFileName(m->subject() + QStringLiteral(".eml"));
    // A subject that leaves nothing usable gives an empty name or a bare ".eml", which gets a
    // readable name instead. "Hello" gives "Hello.eml", an empty subject "message.eml".
    if (name.isEmpty() || name == QLatin1String(".eml"))
        name = QStringLiteral("message.eml");
    const QString fileName = QDir(newForwardFolder()).filePath(name);
    // The file must be on disk before the composer opens, as the request carries only its path.
    writeWhole(fileName, m->save());
    MailComposeRequest request;
    request.attachments << fileName;
    composeFromMail(request);
    close();
}

void TMailViewer::SpeedButton4Click()
{
    if (m_form && haveRow())
        m_form->SpeedButton8Click();
}

// Saving ------------------------------------------------------------------------

void TMailViewer::FileSaveAsItemClick()
{
    const mime::MailMessage *m = m_form ? m_form->currentMessage() : nullptr;
    if (!m || !haveRow())
        return;
    QString fileName = mime::safeFileName(m->subject() + QStringLiteral(".eml"));
    // fileName goes in as the suggestion and comes back as the user's choice; a false answer ends
    // the command with nothing written.
    if (!Dialogs::saveFile(fileName, QString(), QStringLiteral("Mail (*.eml)")))
        return;
    // Writes the bytes of the table's Message field, not m->save(), so the file does not depend on
    // how the parsed message would be written out again. The parsed message serves only for the
    // suggested name.
    writeWhole(fileName, m_form->Mailbox->fieldByName(QStringLiteral("Message")).asBytes());
}

// Goes by the entries of the strip, all of them whatever is selected, and not by the message's
// parts, so parts that were not listed are not written.
void TMailViewer::SaveAttachments1Click()
{
    const mime::MailMessage *m = m_form ? m_form->currentMessage() : nullptr;
    if (!m || AttachList->topLevelItemCount() == 0)
        return;
    QString folder;
    if (!Dialogs::chooseFolder(folder, QStringLiteral("Save Attachments")))
        return;
    const QDir target(folder);
    for (int i = 0; i < AttachList->topLevelItemCount(); ++i) {
        const int index = AttachList->topLevelItem(i)->data(0, Qt::UserRole).toInt();
        // A number that fits no part of the message now current is passed over, since at(index)
        // requires a valid one.
        if (index < 0 || index >= m->partCount())
            continue;
        const mime::MimePart &part = m->parts().at(index);
        QString name = mime::safeFileName(part.fileName);
        if (name.isEmpty())
            name = QStringLiteral("attachment");
        const QString fileName = target.filePath(name);
        // Asked just before each write, so it also catches two attachments of the same name in one
        // message: the second finds the file of the first and the user decides. Any answer but Yes
        // skips this file only, and the loop goes on.
        if (QFileInfo::exists(fileName)
            && Dialogs::messageDlg(QStringLiteral("The file %1 already exists.\r\nDo you want to replace it?").arg(fileName),
                                   mtConfirmation, mbYesNo)
                   != mrYes)
            continue;
        writeWhole(fileName, part.content);
    }
}

// Moving ------------------------------------------------------------------------

void TMailViewer::SpeedButton2Click()
{
    if (!haveRow())
        return;
    // The row is not removed from the table, only its Folder changes. After refresh() another row,
    // or none, may be current, so the viewer re-reads instead of keeping the message it showed.
    engine::Table &box = *m_form->Mailbox;
    box.edit();
    box.fieldByName(QStringLiteral("Folder")).setAsString(QStringLiteral("Deleted Items"));
    box.post();
    box.refresh();
    ShowCurrentMessage();
}

// Moves the mail window's own cursor, so that window and the viewer stay on the same row. At the
// end in the direction asked, nothing moves and the body is not loaded again.
void TMailViewer::step(bool forward)
{
    if (!haveRow())
        return;
    engine::Table &box = *m_form->Mailbox;
    if (forward ? box.eof() : box.bof())
        return;
    if (forward)
        box.next();
    else
        box.prior();
    ShowCurrentMessage();
}

void TMailViewer::SpeedButton5Click()
{
    step(false);
}

void TMailViewer::SpeedButton6Click()
{
    step(true);
}

// A hit is selected and the cursor moves with it, so the same call again finds the next one.
// Without the flag Qt ignores case; the search runs forward and does not start over at the top.
bool TMailViewer::FindDialog1Find(const QString &text, bool matchCase)
{
    return htmlLite2->find(text, matchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags());
}

// Sets only the document's default font: text to which an HTML mail gives its own font or size
// keeps it. The setting belongs to the document, so it also holds for the messages shown after
// this one.
void TMailViewer::SetTextSize(int points)
{
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSize(points);
    htmlLite2->document()->setDefaultFont(f);
}
