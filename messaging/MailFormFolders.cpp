// The mail window's folder tree: loading and saving the folder file, showing
// a folder or the summary, the folder commands, renaming, and filing a row
// by dragging it onto a folder.
#include "messaging/Logging.h"
#include "messaging/MailBoxTable.h"
#include "messaging/MailBoxViews.h"
#include "messaging/MailFolderTree.h"
#include "messaging/MailForm.h"
#include "messaging/MailGrid.h"
#include "messaging/MailIcons.h"

#include "core/TolvaVars.h"
#include "engine/CloseAtEnd.h"
#include "engine/Dataset.h"
#include "engine/Field.h"
#include "engine/Logging.h"
#include "engine/Query.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/ErrorReporter.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <functional>

namespace {

// Fills the folder tree from the folder file and turns the selected node into either the summary
// list or a filtered view of Mailbox. FolderTreeChange makes that choice, and the delete and empty
// commands call it again when they are done. Adding, deleting and renaming change the tree first
// and then write it whole through SaveFolderTree. m_fillingTree is raised while code rather than
// the user alters nodes, and PreviewSuspended while Mailbox moves through rows the preview should
// not follow. Messages are tied to a folder by its name alone, so renaming a node also refiles its
// rows.
constexpr int KindRole = Qt::UserRole;
constexpr int FiledNameRole = Qt::UserRole + 1;   // the name the folder's rows are filed under

QString folderFile()
{
    return QDir::current().filePath(mailbox::FolderFileName);
}

// The root is known by its text, without regard to case, and not by its position; rootNode goes by
// position instead.
bool isRootText(const QString &text)
{
    return text.compare(mailbox::RootFolderName, Qt::CaseInsensitive) == 0;
}

void setKind(QTreeWidgetItem *item, int kind)
{
    item->setData(0, KindRole, kind);
    item->setIcon(0, MailIcons::icon(kind));
}

QTreeWidgetItem *makeItem(const QString &text, int kind)
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    setKind(item, kind);
    // A second copy of the name, because an in-place edit changes the text before FolderRenamed
    // runs. The old name is then still found here, to compare with, to go back to, or to refile
    // the rows from.
    item->setData(0, FiledNameRole, text);
    Qt::ItemFlags flags = item->flags() | Qt::ItemIsDropEnabled;
    // Required folders lose the edit flag, so the tree does not open an editor on them. All items
    // accept drops at this level; CanDropOn decides which targets are really allowed.
    if (mailbox::isRequiredFolder(text))
        flags &= ~Qt::ItemIsEditable;
    else
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

// Goes down recursively, so each child is attached to its parent before its own children are
// added, and the order of the file is kept.
void addNodes(QTreeWidgetItem *parent, const mailbox::FolderNode &node)
{
    for (const auto &child : node.children) {
        QTreeWidgetItem *item = makeItem(child->text, child->kind);
        parent->addChild(item);
        addNodes(item, *child);
    }
}

// The reverse of addNodes: copies text and kind of the items below this one into the folder nodes,
// in the order shown. The item itself is not copied; the caller has already made its node.
void collect(const QTreeWidgetItem *item, mailbox::FolderNode *into)
{
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem *c = item->child(i);
        collect(c, into->addChild(c->text(0), c->data(0, KindRole).toInt()));
    }
}

// Every node of the tree in pre-order.
QList<QTreeWidgetItem *> allNodes(const QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> out;
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *i) {
        out << i;
        for (int c = 0; c < i->childCount(); ++c)
            walk(i->child(c));
    };
    for (int t = 0; t < tree->topLevelItemCount(); ++t)
        walk(tree->topLevelItem(t));
    return out;
}

// Counts the ancestors: 0 for a top-level item, 1 for its children, 2 for theirs.
int depthOf(const QTreeWidgetItem *item)
{
    int d = 0;
    for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        ++d;
    return d;
}

}

// The built-in tree is put in place before the file is read, so a failed load leaves a usable tree
// behind. Only FolderFileError is handled here; other exceptions reach the caller, and the tree on
// screen is then still untouched.
void TMainMailForm::LoadFolderTree()
{
    mailbox::FolderTree tree = mailbox::FolderTree::builtIn();
    try {
        tree = mailbox::FolderTree::load(folderFile());
    } catch (const mailbox::FolderFileError &) {
        // The file stays as it is; the window works with the built-in tree.
        engine::logCaughtFailure(lcMessaging(), "Reading the folder file");
        reportException(std::current_exception());
    }
    const QScopedValueRollback filling(m_fillingTree, true);
    FolderTree->clear();
    for (const auto &top : tree.topNodes()) {
        QTreeWidgetItem *item = makeItem(top->text, top->kind);
        FolderTree->addTopLevelItem(item);
        addNodes(item, *top);
    }
    FolderTree->expandAll();
    // The tree starts with no folder selected, still under m_fillingTree. The caller has to select
    // one for anything to be shown.
    FolderTree->setCurrentItem(nullptr);
}

// Writes the texts as they are on screen, so it must run after a change to the tree and not
// before. A failed write is only logged: the window goes on with the tree it has.
void TMainMailForm::SaveFolderTree()
{
    mailbox::FolderTree tree;
    for (int t = 0; t < FolderTree->topLevelItemCount(); ++t) {
        const QTreeWidgetItem *top = FolderTree->topLevelItem(t);
        collect(top, tree.addTop(top->text(0), top->data(0, KindRole).toInt()));
    }
    if (!tree.save(folderFile()))
        qCWarning(lcMessaging).noquote() << "The folder file" << folderFile() << "could not be written";
}

QTreeWidgetItem *TMainMailForm::rootNode() const
{
    return FolderTree->topLevelItemCount() > 0 ? FolderTree->topLevelItem(0) : nullptr;
}

// Compares with regard to case, unlike the rename and drop checks, and returns the first match in
// pre-order, or null.
QTreeWidgetItem *TMainMailForm::folderNode(const QString &text) const
{
    for (QTreeWidgetItem *item : allNodes(FolderTree))
        if (item->text(0) == text)
            return item;
    return nullptr;
}

// No node counts as an inbox, so callers can pass the current item without checking it.
int TMainMailForm::kindOf(const QTreeWidgetItem *node) const
{
    return node ? node->data(0, KindRole).toInt() : mailbox::InboxKind;
}

// The root holds no messages of its own: it gets the summary, with the message buttons switched
// off. Any other node gets its rows. A null node leaves the window as it is.
void TMainMailForm::FolderTreeChange(QTreeWidgetItem *node)
{
    if (!node)
        return;
    if (isRootText(node->text(0))) {
        for (QToolButton *b : {SpeedButton4, SpeedButton5, SpeedButton6, SpeedButton8, DeleteBtn})
            b->setEnabled(false);
        Splitter1->hide();
        JvNavPaneToolPanel3->setText(QStringLiteral("No folder selected"));
        Panel2->show();
        ListView1->show();
        showSummary();
        return;
    }
    showFolderRows(node);
}

void TMainMailForm::showFolderRows(QTreeWidgetItem *node)
{
    const int kind = kindOf(node);
    {
        // Closing and reopening Mailbox would otherwise set off a preview for rows in passing. The
        // block ends before ShowPreview is called below, so the preview is loaded once, for the
        // row the folder opens on.
        const QScopedValueRollback suspended(PreviewSuspended, true);
        Panel2->hide();
        Splitter1->show();
        JvNavPaneToolPanel3->setText(node->text(0));
        ListView1->hide();
        // The columns depend on the folder's kind, so they are rebuilt before the dataset is
        // opened again.
        rebuildColumns(kind);
        Mailbox->disableControls();
        try {
            Mailbox->close();
            mailbox::showUserFolder(*Mailbox, node->text(0), TolvaVars::UserMailAddress);
            Mailbox->open();
        } catch (...) {
            // Each disableControls needs its enableControls, on the failing path too, or the grid
            // would stay cut off from the dataset.
            Mailbox->enableControls();
            throw;
        }
        Mailbox->enableControls();
        const bool hasRows = !Mailbox->isEmpty();
        const bool incoming = !mailbox::isOutgoingKind(kind);
        // These three buttons need a received message to act on, so they stay off in outgoing
        // folders even when there are rows. The two buttons below only need a row.
        for (QToolButton *b : {SpeedButton4, SpeedButton5, SpeedButton6})
            b->setEnabled(incoming && hasRows);
        SpeedButton8->setEnabled(hasRows);
        DeleteBtn->setEnabled(hasRows);
        ShowCountStatus(QStringLiteral("%1 Messages").arg(mailbox::countUserRows(
            engine::Session::defaultSession().database(TolvaVars::StartupDir), node->text(0), TolvaVars::UserMailAddress)));
    }
    // The preview follows the row the folder opens on.
    ShowHeaderValues();
    ShowPreview();
}

// Incoming folders lead with the sender, outgoing ones with the recipient, and that column also
// becomes the sort mark. Deleted Items gets a Sent column as well as Received.
void TMainMailForm::rebuildColumns(int kind)
{
    auto *grid = static_cast<MailGrid *>(JvDBGrid1);
    // Wide enough for the date and its time in the window's font.
    const int received = grid->dateColumnWidth(110);
    QList<DbGridColumn> columns{{QStringLiteral("PRI"), QStringLiteral(" "), 22, true},
                                {QStringLiteral("ATI"), QStringLiteral(" "), 25, true}};
    QString mark;
    if (!mailbox::isOutgoingKind(kind)) {
        columns << DbGridColumn{QStringLiteral("From"), QString(), 155, true}
                << DbGridColumn{QStringLiteral("Subject"), QString(), 280, true}
                << DbGridColumn{QStringLiteral("Received"), QString(), received, true}
                << DbGridColumn{QStringLiteral("To"), QString(), 155, true}
                << DbGridColumn{QStringLiteral("Account"), QString(), 155, true};
        if (kind == mailbox::DeletedItemsKind)
            columns << DbGridColumn{QStringLiteral("Sent"), QString(), received, true};
        mark = QStringLiteral("From");
    } else {
        columns << DbGridColumn{QStringLiteral("To"), QString(), 155, true}
                << DbGridColumn{QStringLiteral("Subject"), QString(), 280, true}
                << DbGridColumn{QStringLiteral("Sent"), QString(), grid->dateColumnWidth(116), true}
                << DbGridColumn{QStringLiteral("Account"), QString(), 155, true};
        mark = QStringLiteral("To");
    }
    // The count is taken before the hidden columns are appended, so they always sit behind the
    // visible ones. An inbox shows 7 columns (0 to 6) and hides 7 to 9; Deleted Items shows 8 and
    // hides 8 to 10.
    const int shown = int(columns.size());
    grid->setShownColumns(shown);
    for (const char *hidden : {"Read", "Retrrieved", "Delete"})
        columns << DbGridColumn{QString::fromLatin1(hidden), QString(), 10, true};
    grid->setColumns(columns);
    for (int c = 0; c < int(columns.size()); ++c)
        grid->setColumnHidden(c, c >= shown);
    m_sortColumn = mark;
    grid->horizontalHeader()->setSortIndicatorShown(true);
    grid->horizontalHeader()->setSortIndicator(grid->columnOf(mark),
                                               SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// A click on a new column sorts it ascending; a click on the column already sorted turns the order
// round. Starting from From ascending, a click on Subject gives Subject ascending, and a second
// click Subject descending. Clicks are ignored while there are no rows or the column is not one of
// the shown ones.
void TMainMailForm::TitleClick(int column)
{
    auto *grid = static_cast<MailGrid *>(JvDBGrid1);
    if (!Mailbox->isActive() || Mailbox->isEmpty() || column < 0 || column >= grid->shownColumns())
        return;
    const QString field = grid->gridModel()->columnField(column);
    if (field != m_sortColumn)
        SortDescending = false;
    else
        SortDescending = !SortDescending;
    const QString index = mailbox::sortIndexOf(field, SortDescending);
    // A field without a sort index leaves the dataset's order unchanged.
    if (!index.isEmpty())
        Mailbox->setIndexName(index);
    m_sortColumn = field;
    grid->horizontalHeader()->setSortIndicator(column, SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TMainMailForm::showSummary()
{
    ListView1->clear();
    engine::Database &db = engine::Session::defaultSession().database(TolvaVars::StartupDir);
    qint64 total = 0;
    const QList<QTreeWidgetItem *> nodes = allNodes(FolderTree);
    // Starts at 1 to leave out the root, which comes first in pre-order. Entry n of the list is
    // therefore node n + 1, which ListView1Click relies on: no node may be skipped in this loop.
    for (int i = 1; i < nodes.size(); ++i) {
        const QTreeWidgetItem *node = nodes.at(i);
        const mailbox::FolderCounts c = mailbox::countUserFolder(db, node->text(0), TolvaVars::UserMailAddress);
        auto *entry = new QTreeWidgetItem(ListView1);
        // Indents by three spaces for each level below the root's children: depth 1 gives none,
        // depth 2 three, depth 3 six. The lower bound of 0 covers a further top-level node, where
        // depth - 1 would be negative.
        entry->setText(0, QString(std::max(0, depthOf(node) - 1) * 3, QLatin1Char(' ')) + node->text(0));
        entry->setIcon(0, MailIcons::icon(kindOf(node)));
        entry->setText(1, QString::number(c.unretrieved));
        entry->setText(2, QString::number(c.unread));
        entry->setText(3, QString::number(c.total));
        entry->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        entry->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        total += c.total;
    }
    ShowCountStatus(QStringLiteral("%1 Messages").arg(total));
}

void TMainMailForm::ListView1Click()
{
    QTreeWidgetItem *entry = ListView1->currentItem();
    if (!entry)
        return;
    const int n = ListView1->indexOfTopLevelItem(entry);
    const QList<QTreeWidgetItem *> nodes = allNodes(FolderTree);
    // Turns the list position back into a tree position. The bound check matters if the tree has
    // become shorter since the summary was filled.
    if (n >= 0 && n + 1 < nodes.size())
        FolderTree->setCurrentItem(nodes.at(n + 1));
}

// With nothing selected, adding and deleting stay enabled; their handlers return at once without a
// current item.
void TMainMailForm::PopupMenu2Popup()
{
    const QTreeWidgetItem *node = FolderTree->currentItem();
    const bool deletedItems = node && node->text(0) == QLatin1String("Deleted Items");
    EmptyDeletedItems1->setEnabled(deletedItems);
    AddFolder1->setEnabled(!deletedItems);
    DeleteFolder1->setEnabled(!deletedItems);
}

void TMainMailForm::AddFolderClick()
{
    QTreeWidgetItem *selected = FolderTree->currentItem();
    if (!selected)
        return;
    // The new folder takes the kind of its parent, so one added below an outgoing folder shows the
    // outgoing columns too.
    QTreeWidgetItem *item = makeItem(QStringLiteral("New Folder"), kindOf(selected));
    {
        const QScopedValueRollback filling(m_fillingTree, true);
        selected->addChild(item);
        selected->setExpanded(true);
    }
    // Selected only after m_fillingTree has been put back, so this counts as an ordinary change of
    // folder, unlike the insertion above.
    FolderTree->setCurrentItem(item);
    // Saved before the name is edited: if the user keeps the proposed name, FolderRenamed returns
    // early and would not write the file.
    SaveFolderTree();
    FolderTree->editItem(item, 0);
}

bool TMainMailForm::folderHasRows(const QString &folder)
{
    // Rows of any user: a folder goes only when no message is filed in it.
    engine::Query q(engine::Session::defaultSession().database(TolvaVars::StartupDir));
    q.setSql({QStringLiteral("Select DocNum from MailBox where Lower(Folder) = Lower(:Folder)")});
    q.params().setValue(QStringLiteral("Folder"), folder);
    q.open();
    const engine::CloseAtEnd closing(q);
    return !q.isEmpty();
}

void TMainMailForm::DeleteFolderClick()
{
    QTreeWidgetItem *selected = FolderTree->currentItem();
    if (!selected)
        return;
    if (mailbox::isRequiredFolder(selected->text(0))) {
        Dialogs::messageDlg(QStringLiteral("This is a required folder. It cannot be deleted."), mtError, mbCancel);
        return;
    }
    const bool viewHasRows = Mailbox->isActive() && !Mailbox->isEmpty();
    // Three checks, since each sees something the others miss: the open view covers the current
    // user's rows, the child count covers subfolders, and the query covers rows of other users
    // under the filed name.
    if (viewHasRows || selected->childCount() > 0 || folderHasRows(selected->data(0, FiledNameRole).toString())) {
        Dialogs::messageDlg(QStringLiteral("You can only delete an empty folder."), mtError, mbCancel);
        return;
    }
    {
        const QScopedValueRollback filling(m_fillingTree, true);
        // Deleting the item also takes it out of the tree. The current item may then be another
        // folder or none, so it is asked for afresh below and the old pointer is not used again.
        delete selected;
    }
    SaveFolderTree();
    FolderTreeChange(FolderTree->currentItem());
}

void TMainMailForm::EmptyDeletedItemsClick()
{
    QTreeWidgetItem *selected = FolderTree->currentItem();
    if (!selected)
        return;
    if (selected->text(0).compare(QLatin1String("Deleted Items"), Qt::CaseInsensitive) == 0
        && Dialogs::messageDlg(
               QStringLiteral("Are you sure you want to permanently delete the contents of the 'Deleted Items'Folder?"),
               mtWarning, mbYesNo) == mrYes) {
        repaint();
        // Kept so that the folder's own filter can be put back both after success and after a
        // failure.
        const QString filter = Mailbox->filter();
        const QScopedValueRollback suspended(PreviewSuspended, true);
        Mailbox->disableControls();
        try {
            // Rows whose server copy is still to be deleted stay.
            Mailbox->setFilter(QStringLiteral("(") + filter + QStringLiteral(") and (Delete <> True)"));
            Mailbox->refresh();
            Mailbox->first();
            // The view shrinks with each deletion, so the loop ends when no row passes the
            // narrowed filter, with no step to a next row.
            while (!Mailbox->isEmpty())
                Mailbox->deleteRecord();
        } catch (...) {
            Mailbox->setFilter(filter);
            Mailbox->enableControls();
            throw;
        }
        Mailbox->setFilter(filter);
        Mailbox->refresh();
        Mailbox->enableControls();
    }
    // Runs whatever the answer was, and outside the block above, so PreviewSuspended has its
    // earlier value again and the counts and preview are brought up to date.
    FolderTreeChange(selected);
}

// Tests the new name before anything is stored. Each refusal puts the old text back, and does so
// before its message box opens, so the tree is already right while the box is up. A change of case
// only, such as "bills" to "Bills", passes: the names differ, and the clash check leaves out the
// node itself.
void TMainMailForm::FolderRenamed(QTreeWidgetItem *node)
{
    const QString oldName = node->data(0, FiledNameRole).toString();
    const QString newName = node->text(0);
    if (newName == oldName)
        return;
    const auto revert = [&] {
        const QScopedValueRollback filling(m_fillingTree, true);
        node->setText(0, oldName);
    };
    if (mailbox::isRequiredFolder(oldName) || newName.trimmed().isEmpty()) {
        revert();
        return;
    }
    if (newName.size() > mailbox::FolderSize) {
        revert();
        Dialogs::messageDlg(QStringLiteral("A folder name can be at most %1 characters long.").arg(mailbox::FolderSize),
                            mtError, mbOK);
        return;
    }
    // Folders are told apart without regard to case: a rename onto another
    // folder's name would file both folders' messages together.
    for (QTreeWidgetItem *other : allNodes(FolderTree)) {
        if (other != node && other->text(0).compare(newName, Qt::CaseInsensitive) == 0) {
            revert();
            Dialogs::messageDlg(QStringLiteral("A folder named \"%1\" already exists.").arg(other->text(0)), mtError,
                                mbOK);
            return;
        }
    }
    // The folder's messages go with it, and the tree is written at once, so
    // that no row is left under a name no folder has.
    mailbox::refileFolder(engine::Session::defaultSession().database(TolvaVars::StartupDir), oldName, newName);
    {
        const QScopedValueRollback filling(m_fillingTree, true);
        // From here on the new name counts as the filed one. It is set only after the rows were
        // refiled, so that the two agree.
        node->setData(0, FiledNameRole, newName);
    }
    SaveFolderTree();
    // The open view was selected by the old name, so it has to be opened again under the new one.
    if (FolderTree->currentItem() == node)
        FolderTreeChange(node);
}

// A target is refused if it is the root, has a name longer than the folder field takes, or is the
// folder already open; there must also be a current row to move.
bool TMainMailForm::CanDropOn(QTreeWidgetItem *target) const
{
    const QTreeWidgetItem *selected = FolderTree->currentItem();
    if (!target || !selected || target == rootNode() || isRootText(target->text(0))
        || target->text(0).size() > mailbox::FolderSize || !Mailbox->isActive() || Mailbox->isEmpty())
        return false;
    if (target->text(0).compare(selected->text(0), Qt::CaseInsensitive) == 0)
        return false;
    // Only a row from an outbox may go into an outbox: Inbox to Outbox is refused, Outbox to
    // another folder is allowed.
    return kindOf(target) != mailbox::OutboxKind || kindOf(selected) == mailbox::OutboxKind;
}

// Moves the current row by changing its Folder value and nothing else. The check is repeated here,
// so a caller need not have asked CanDropOn first.
void TMainMailForm::DropOn(QTreeWidgetItem *target)
{
    if (!CanDropOn(target))
        return;
    FolderTree->setFocus();
    Mailbox->edit();
    Mailbox->fieldByName(QStringLiteral("Folder")).setAsString(target->text(0));
    Mailbox->post();
    Mailbox->refresh();
    JvDBGrid1->viewport()->update();
}
