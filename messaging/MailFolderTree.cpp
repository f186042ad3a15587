/*
 * Builds the mail folder tree, reads it from indented text and writes it back. load reads the file
 * and hands its text to parse, which places each line by its depth and then has assignKinds work
 * out the kinds; save goes the other way through text and nodes. A tree owns its top nodes and
 * each node its children, while parent pointers only look upward. Before save replaces a file,
 * setAsideIfDamaged runs parse on it as a test, so a file that does not parse is renamed rather
 * than lost.
 */
#include "messaging/MailFolderTree.h"

#include "messaging/Logging.h"

#include "engine/Values.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <functional>

namespace mailbox {

namespace {

const struct { const char *name; int kind; } requiredFolders[] = {
    {"Inbox", InboxKind}, {"Outbox", OutboxKind}, {"Sent Items", SentItemsKind},
    {"Deleted Items", DeletedItemsKind}, {"Drafts", DraftsKind},
};

}

bool isRequiredFolder(const QString &text)
{
    for (const auto &f : requiredFolders)
        if (text == QLatin1String(f.name))
            return true;
    return false;
}

int requiredKindOf(const QString &text)
{
    for (const auto &f : requiredFolders)
        if (text.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return f.kind;
    // -1 lies outside the kinds. Callers test for k >= 0, because InboxKind is 0 and would fail a
    // plain truth test.
    return -1;
}

FolderNode *FolderNode::addChild(const QString &childText, int childKind)
{
    auto node = std::make_unique<FolderNode>();
    node->text = childText;
    node->kind = childKind;
    node->parent = this;
    // The vector holds pointers to nodes, so the returned address stays good when later children
    // make it grow.
    children.push_back(std::move(node));
    return children.back().get();
}

int FolderNode::depth() const
{
    int d = 0;
    for (const FolderNode *p = parent; p; p = p->parent)
        ++d;
    return d;
}

FolderNode *FolderTree::addTop(const QString &text, int kind)
{
    auto node = std::make_unique<FolderNode>();
    node->text = text;
    node->kind = kind;
    m_top.push_back(std::move(node));
    return m_top.back().get();
}

FolderTree FolderTree::builtIn()
{
    FolderTree tree;
    FolderNode *root = tree.addTop(RootFolderName, RootKind);
    root->addChild(QStringLiteral("Inbox"), InboxKind);
    root->addChild(QStringLiteral("Outbox"), OutboxKind);
    root->addChild(QStringLiteral("Sent Items"), SentItemsKind);
    root->addChild(QStringLiteral("Deleted Items"), DeletedItemsKind);
    root->addChild(QStringLiteral("Drafts"), DraftsKind);
    return tree;
}

FolderTree FolderTree::parse(const QString &text)
{
    FolderTree tree;
    FolderNode *previous = nullptr;
    int previousLevel = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() && i == lines.size() - 1)
            break;   // the line break that ends the last line
        int level = 0;
        while (level < line.size() && (line.at(level) == QLatin1Char('\t') || line.at(level) == QLatin1Char(' ')))
            ++level;
        const QString nodeText = line.mid(level);
        if (!previous) {
            if (level > 0)
                throw FolderFileError(QStringLiteral("Invalid level (%1) for item \"%2\"").arg(level).arg(nodeText)
                                          .toStdString());
            previous = tree.addTop(nodeText, InboxKind);
            previousLevel = 0;
            continue;
        }
        // A line may go one level deeper than the last, never two, since no node would be there to
        // hold it.
        if (level > previousLevel + 1)
            throw FolderFileError(
                QStringLiteral("Invalid level (%1) for item \"%2\"").arg(level).arg(nodeText).toStdString());
        FolderNode *parent = previous;
        if (level <= previousLevel) {
            // The sibling of the previous node's ancestor at this level.
            parent = previous->parent;
            // Climbs one parent for each level given up. After a node at level 3, a line at level
            // 1 starts from the level 2 parent and climbs twice to level 0, which becomes its
            // parent; a line at level 0 climbs past the top to null and becomes a top node.
            for (int l = previousLevel; l > level; --l)
                parent = parent ? parent->parent : nullptr;
        }
        previous = parent ? parent->addChild(nodeText, InboxKind) : tree.addTop(nodeText, InboxKind);
        previousLevel = level;
    }
    tree.assignKinds();
    return tree;
}

FolderTree FolderTree::load(const QString &fileName)
{
    QFile file(fileName);
    // A file that is missing or cannot be opened gives the built-in tree, but one that opens and
    // does not parse raises FolderFileError.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return builtIn();
    // Written as UTF-8 here; by the desktop program in its code page.
    return parse(engine::bytesAsText(file.readAll()));
}

QString FolderTree::setAsideIfDamaged(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly))
        throw FolderFileError(QStringLiteral("Unable to read %1: %2").arg(fileName, file.errorString()).toStdString());
    try {
        parse(engine::bytesAsText(file.readAll()));
        return QString();
    } catch (const FolderFileError &) {
    }
    // Closed before the rename, because Windows can refuse to rename an open file.
    file.close();
    const QString aside =
        fileName + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = aside;
    // Two files set aside within one second would share a name; the second gets "-2" at the end.
    for (int i = 2; QFile::exists(target); ++i)
        target = aside + u'-' + QString::number(i);
    if (!QFile::rename(fileName, target))
        throw FolderFileError(QStringLiteral("Unable to set the damaged folder file %1 aside as %2")
                                  .arg(fileName, target)
                                  .toStdString());
    return target;
}

QString FolderTree::text() const
{
    QString out;
    for (const FolderNode *node : nodes())
        out += QString(node->depth(), QLatin1Char('\t')) + node->text + QStringLiteral("\r\n");
    return out;
}

bool FolderTree::save(const QString &fileName) const
{
    QSaveFile file(fileName);
    if (QFile::exists(fileName)) {
        try {
            const QString aside = setAsideIfDamaged(fileName);
            if (!aside.isEmpty())
                qCWarning(lcMessaging).noquote() << "The folder file" << fileName << "could not be read; kept as" << aside;
        } catch (const FolderFileError &e) {
            qCWarning(lcMessaging).noquote() << e.what();
            return false;
        }
    }
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text().toUtf8());
    // QSaveFile writes to a temporary file and replaces the old one only here; commit() also
    // returns false when the write failed.
    return file.commit();
}

void FolderTree::assignKinds()
{
    // Top nodes (the root, and a second top node a file may hold) keep theirs.
    const std::vector<FolderNode *> all = nodes();
    const auto isRoot = [](const FolderNode *n) { return n->text.compare(RootFolderName, Qt::CaseInsensitive) == 0; };
    // The order of the passes matters, as later ones overrule earlier ones: a "Drafts" below
    // "Inbox" gets DraftsKind here, then InboxKind from its parent's name.
    for (FolderNode *n : all)
        if (n->parent)
            if (const int k = requiredKindOf(n->text); k >= 0)
                n->kind = k;
    for (FolderNode *n : all)
        if (n->parent)
            if (const int k = requiredKindOf(n->parent->text); k >= 0)
                n->kind = k;
    // Parents come before children in nodes(), so one pass carries a kind all the way down: under
    // "Sent Items", "A" has its kind already when "B" below "A" copies it.
    for (FolderNode *n : all)
        if (n->parent && !isRoot(n->parent))
            n->kind = n->parent->kind;
}

std::vector<FolderNode *> FolderTree::nodes() const
{
    std::vector<FolderNode *> out;
    std::function<void(FolderNode *)> walk = [&](FolderNode *n) {
        out.push_back(n);
        for (const auto &c : n->children)
            walk(c.get());
    };
    for (const auto &t : m_top)
        walk(t.get());
    return out;
}

}
