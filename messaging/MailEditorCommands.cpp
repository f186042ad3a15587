// The composer's edit and file commands: undo and redo with named
// captions, the clipboard, find, the status bar, pictures, dropped files
// and loading a file, the save prompt's Save, New Message, Save As, Exit,
// the View switches and links.
#include "messaging/EditorRuler.h"
#include "messaging/Logging.h"
#include "messaging/MailEditor.h"
#include "messaging/WriteWhole.h"

#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Paths.h"
#include "widgets/GradientPanel.h"
#include "widgets/RichEditAdapter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QUrl>

namespace {

// By the kind the editor reports for its next undo or redo.
const char *const UndoNames[] = {"", "typing", "delete", "drag and drop", "cut", "paste"};

// A kind outside 0 to 5 gives an empty name, so the caption is then just the command's word. The
// bound must grow with UndoNames when a kind is added.
QString undoName(int kind) { return QLatin1String(kind >= 0 && kind < 6 ? UndoNames[kind] : ""); }

// Keeps the order of the drop, which matters because DropFiles takes the first entry. Null data,
// data without URLs and URLs that are not local files give an empty list, which the callers read
// as "not a file drop".
QStringList localFiles(const QMimeData *data)
{
    QStringList out;
    if (data && data->hasUrls())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                out << url.toLocalFile();
    return out;
}

}

// Editor, Adapter and the menu actions must exist before this runs, since it connects to them and
// uses them at once.
void TEditorForm::buildEditCommands()
{
    // The standard edit commands act on the box that has the focus: a
    // header box, else the text.
    const auto standard = [this](QAction *action, auto onBox, std::function<void()> onText) {
        // The focus is looked up when the command fires, not when it is connected. The
        // isAncestorOf test keeps a line edit in some other window from taking the command.
        connect(action, &QAction::triggered, this, guard([this, onBox, onText] {
                    auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                    if (box && isAncestorOf(box))
                        (box->*onBox)();
                    else
                        onText();
                }));
    };
    standard(EditUndo1, &QLineEdit::undo, [this] {
        Adapter->undo();
        RichEditChange();
    });
    standard(Action7, &QLineEdit::redo, [this] { EditRedo(); });
    standard(EditCutItem, &QLineEdit::cut, [this] { Adapter->cut(); });
    standard(EditCopyItem, &QLineEdit::copy, [this] { Adapter->copy(); });
    standard(EditPaste1, &QLineEdit::paste, [this] { Adapter->paste(); });
    standard(EditSelectAll1, &QLineEdit::selectAll, [this] { Editor->selectAll(); });
    // Paste Special: the clipboard's text without its formatting.
    connect(Action9, &QAction::triggered, this, guard([this] {
                // An empty text is passed over, because inserting it would still delete the
                // selection.
                const QString text = QApplication::clipboard()->text();
                if (!text.isEmpty())
                    Editor->insertPlainText(text);
                FocusEditor();
            }));
    connect(Action11, &QAction::triggered, this, guard([this] { EditFindClick(); }));
    connect(Action12, &QAction::triggered, this, guard([this] { EditFindNextItemClick(); }));

    EditPopupMenu = new QMenu(this);
    EditPopupMenu->setObjectName(QStringLiteral("EditPopupMenu"));
    CutItm = EditPopupMenu->addAction(QStringLiteral("Cu&t"));
    CopyItm = EditPopupMenu->addAction(QStringLiteral("&Copy"));
    PasteItm = EditPopupMenu->addAction(QStringLiteral("&Paste"));
    CutItm->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    CopyItm->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    PasteItm->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    for (QAction *a : {CutItm, CopyItm, PasteItm})
        a->setShortcutContext(Qt::WidgetShortcut);   // shown; the keys are the editor's own
    connect(CutItm, &QAction::triggered, this, guard([this] { Adapter->cut(); }));
    connect(CopyItm, &QAction::triggered, this, guard([this] { Adapter->copy(); }));
    connect(PasteItm, &QAction::triggered, this, guard([this] { Adapter->paste(); }));
    // With this policy Qt shows no menu of its own and emits the signal connected below instead.
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this point in its viewport's coordinates, so the viewport does the
    // mapping; the editor's own mapping would be off by its frame.
    connect(Editor, &QWidget::customContextMenuRequested, this,
            guard([this](const QPoint &at) { EditPopupMenu->popup(Editor->viewport()->mapToGlobal(at)); }));

    // Gives the document a title and the window its caption before any file has been loaded.
    SetDocumentName(QStringLiteral("Untitled"));
    connect(Adapter, &RichEditAdapter::findDialogClosed, this, guard([this] { FocusEditor(); }));
    connect(Adapter, &RichEditAdapter::textNotFound, this, guard([this](const QString &text) { EditorTextNotFound(text); }));
    connect(Adapter, &RichEditAdapter::urlClicked, this,
            guard([this](const QString &url, Qt::MouseButton button) { EditorURLClick(url, button); }));
    connect(Adapter, &RichEditAdapter::selectionChanged, this, guard([this] { SelectionChange(); }));
    // A change of the text or its format (a dialog, the ruler, undo) may
    // change what the bar and the ruler show too.
    connect(Adapter, &RichEditAdapter::contentChanged, this, guard([this] {
                RichEditChange();
                SelectionChange();
            }));
    // A new undo step (after the adapter has noted its kind), and the ends of
    // the undo and redo stacks, change the captions.
    QTextDocument *doc = Editor->document();
    connect(doc, &QTextDocument::undoCommandAdded, this, guard([this] { RichEditChange(); }));
    connect(doc, &QTextDocument::undoAvailable, this, guard([this] { RichEditChange(); }));
    connect(doc, &QTextDocument::redoAvailable, this, guard([this] { RichEditChange(); }));
    // The clipboard and the application outlive this window. Passing the form as context ends both
    // connections when it is destroyed.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, guard([this] { ClipboardContentChanged(); }));
    // Focus can change before the picture command is made, and updatePictureCommand returns early
    // in that case.
    connect(qApp, &QApplication::focusChanged, this, [this] { updatePictureCommand(); });
    // Files reported by the editor arrive through this callback, files dropped on the form itself
    // through dropEvent. Both end in DropFiles.
    Editor->filesDropped = [this](const QStringList &files) { guarded([&] { DropFiles(files); }); };
    setAcceptDrops(true);
}

// Undo, redo, status ---------------------------------------------------------

void TEditorForm::RichEditChange()
{
    // Everything here is read afresh from the adapter, so the method can be called at any time and
    // as often as needed. An undo kind of 5, for example, makes the caption "&Undo paste".
    ShowModifiedFlag(Adapter->modified());
    EditUndo1->setEnabled(Adapter->canUndo());
    EditUndo1->setText(QStringLiteral("&Undo ") + undoName(Adapter->undoKind()));
    Action7->setEnabled(Adapter->canRedo());
    Action7->setText(QStringLiteral("&Redo ") + undoName(Adapter->redoKind()));
}

// A redo can change the format at the caret as well as the text, so the bar and ruler are
// refreshed along with the captions.
void TEditorForm::EditRedo()
{
    Adapter->redo();
    RichEditChange();
    SelectionChange();
}

bool TEditorForm::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        // A control's long hint shows alone in the status bar; without one
        // the three panels come back.
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        // Qt sends an empty tip when the pointer leaves a control. Clearing the temporary message
        // uncovers the panels beneath it.
        if (tip.isEmpty())
            StatusBar->clearMessage();
        else
            StatusBar->showMessage(tip);
        // True marks the tip as handled, so it does not travel on to a parent.
        return true;
    }
    return QWidget::event(event);
}

void TEditorForm::ClipboardContentChanged()
{
    // One answer from the adapter switches Paste, Paste Special and the popup's Paste together.
    const bool can = Adapter->canPaste();
    EditPaste1->setEnabled(can);
    Action9->setEnabled(can);
    PasteItm->setEnabled(can);
}

// Find -------------------------------------------------------------------------

void TEditorForm::EditFindClick()
{
    Adapter->openFindDialog(Adapter->selectedText());
}

void TEditorForm::EditFindNextItemClick()
{
    // Finding nothing further only beeps here; the message box belongs to the adapter's
    // textNotFound signal.
    if (!Adapter->findNext())
        QApplication::beep();
    FocusEditor();
}

void TEditorForm::EditorTextNotFound(const QString &text)
{
    Dialogs::messageDlg(QStringLiteral("Text \"%1\" not found.").arg(text), mtWarning, mbOK);
}

// Links ------------------------------------------------------------------------

std::function<bool(const QUrl &)> &TEditorForm::UrlOpener()
{
    // Made on the first call and shared by all composers. Since a reference is returned, a caller
    // can put another opener in its place, and EditorURLClick will use it from then on.
    static std::function<bool(const QUrl &)> opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// Returns the address to open, or an empty QUrl for "do not open". Just http and https with a
// host, and mailto with an address, get through.
QUrl TEditorForm::OpenableUrl(const QString &text)
{
    QString s = text.trimmed();
    // Without a scheme QUrl would read such text as a relative path, and the scheme tests below
    // would refuse it.
    if (s.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        s.prepend(QLatin1String("http://"));
    // Strict mode rejects malformed text, where the default mode would try to repair it.
    const QUrl url(s, QUrl::StrictMode);
    if (!url.isValid())
        return QUrl();
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    // The address of a mailto link is its path, so a bare "mailto:" is refused.
    if (scheme == QLatin1String("mailto") && !url.path().isEmpty())
        return url;
    return QUrl();
}

void TEditorForm::EditorURLClick(const QString &url, Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    // Only a web or mail address goes to the desktop: a file: link or a
    // path in a message must never start a program or open a local file.
    const QUrl openable = OpenableUrl(url);
    if (openable.isEmpty()) {
        // The user sees nothing when a link is refused; this log entry is the only trace.
        qCInfo(lcMessaging) << "A link that is not a web or mail address was not opened:" << url;
        return;
    }
    if (!UrlOpener()(openable))
        qCWarning(lcMessaging) << "The desktop could not open the link" << openable.toString();
}

// Pictures, dropped files, loading -----------------------------------------------

void TEditorForm::updatePictureCommand()
{
    if (!InsertImageItem)
        return;   // not made yet
    // A picture needs formatted text to go into and the caret in it, so the command is off in
    // plain text and while a header box has the focus.
    const bool on = Editor->hasFocus() && !m_plainText;
    InsertImageItem->setEnabled(on);
    SpeedButton4->setEnabled(on);
}

void TEditorForm::InsertBitmap()
{
    // Runs on each way out: cancel, the exception below, and success.
    const auto focusAtEnd = qScopeGuard([this] { FocusEditor(); });
    QString path;
    if (!Dialogs::openFile(path, QString(),
                           QStringLiteral("Bitmaps (*.bmp);;Metafiles (*.wmf *.emf);;JPEG Image File (*.jpg *.jpeg);;"
                                          "GIF Image (*.gif);;PNG Image (*.png)")))
        return;
    QImageReader reader(path);
    // Must be set before read(): it applies the orientation stored in the file, so a photo taken
    // sideways comes in upright.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    // Thrown before the document is touched, so a bad file leaves the text as it was.
    if (picture.isNull())
        throw std::runtime_error(
            QStringLiteral("The picture \"%1\" cannot be read. %2").arg(path, reader.errorString()).toStdString());
    Adapter->insertPicture(picture);
}

// Qt delivers a drop only if the drag was accepted on entry. Anything without a local file is left
// to the base class.
void TEditorForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QWidget::dragEnterEvent(event);
}

void TEditorForm::dropEvent(QDropEvent *event)
{
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty()) {
        QWidget::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    guarded([&] { DropFiles(files); });
}

void TEditorForm::DropFiles(const QStringList &files)
{
    // Only the first file of a drop is used.
    if (files.isEmpty())
        return;
    // The drag usually starts in another window, so this one comes to the front before a save
    // prompt may appear.
    raise();
    activateWindow();
    // Must come before the load, which replaces the text. A false answer keeps the current
    // document.
    if (!CheckSaveChanges())
        return;
    LoadFileIntoEditor(files.first());
}

void TEditorForm::LoadFileIntoEditor(const QString &fileName)
{
    {
        // The flag is up only during the load, and the rollback restores it even if the load
        // throws. In that case the old name and modified state also stay, as the lines after the
        // block are not reached.
        const QScopedValueRollback loading(FLoadingFile, true);
        Adapter->loadFromFile(fileName);
    }
    SetDocumentName(fileName);
    FocusEditor();
    // Cleared after the load and the renaming, so neither can leave a fresh document marked as
    // changed.
    Adapter->setModified(false);
    ShowModifiedFlag(false);
}

void TEditorForm::SetDocumentName(const QString &name)
{
    // Drops the folder; a plain name such as "Untitled" passes through unchanged.
    const QString shortName = QFileInfo(name).fileName();
    Adapter->setDocumentTitle(shortName);
    // Both values go into one arg() call, so a "%2" within a file name is not taken for a
    // placeholder.
    setWindowTitle(QStringLiteral("%1 - %2").arg(shortName, Dialogs::applicationTitle()));
}

// File commands ------------------------------------------------------------------

void TEditorForm::FileNew()
{
    OpenEditorForm();
}

void TEditorForm::FileSave()
{
    // Must come before StoreMessage, which is handed only the folder and a flag. The modified mark
    // is cleared after storing, so an exception leaves the document marked.
    BuildMessage();
    StoreMessage(QStringLiteral("Drafts"), false);
    Adapter->setModified(false);
    ShowModifiedFlag(false);
    RichEditChange();
    refreshMailWindow();
}

void TEditorForm::FileSaveAs()
{
    const auto focusAtEnd = qScopeGuard([this] { FocusEditor(); });
    // The path is used both ways: the dialog starts from the program's folder and returns the
    // chosen name in it.
    QString path = Paths::programDir();
    if (!Dialogs::saveFile(path, QStringLiteral("Save As"),
                           QStringLiteral("Mail (*.eml);;HTML Document (*.htm *.html);;Text Document (*.txt)")))
        return;
    // Whatever dialog gave the name, an existing file is replaced only
    // when the user says so.
    if (QFileInfo::exists(path)
        && Dialogs::messageDlg(QStringLiteral("The file %1 already exists.\r\nDo you want to replace it?").arg(path),
                               mtConfirmation, mbYesNo)
               != mrYes)
        return;
    // The name's suffix decides the format, not the filter picked in the dialog. "Note.HTM" is
    // written as HTML; a name without a suffix gets the MIME text.
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray bytes;
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html")) {
        bytes = (m_plainText ? Editor->toHtml() : Editor->storedHtml()).toUtf8();
    } else if (suffix == QLatin1String("txt")) {
        bytes = Editor->toPlainText().toUtf8();
    } else {
        // The whole message as MIME text, under exactly the name given.
        BuildMessage();
        // BuildMessage has just refilled this, so the headers and text are the current ones.
        bytes = Built.bytes;
    }
    mime::writeWhole(path, bytes);
    // Reached only after the write, so an exception there leaves the document marked as changed.
    Adapter->setModified(false);
    ShowModifiedFlag(false);
    RichEditChange();
}

void TEditorForm::FileExit()
{
    // Goes through the window's close event, which can still refuse, just as the title bar's close
    // button does.
    close();
}

// View -------------------------------------------------------------------------

void TEditorForm::FormattingBar1Click()
{
    // Bar and ruler share one switch and are shown or hidden together.
    FormatBar->setVisible(FormattingBar1->isChecked());
    Ruler->setVisible(FormattingBar1->isChecked());
}

void TEditorForm::StatusBar1Click()
{
    StatusBar->setVisible(StatusBar1->isChecked());
}
