#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

// The mail folder tree, kept apart from the mailbox in the text file
// "MailFiles.cml": one line per node in pre-order, the node's depth as that
// many tabs, then its text; lines end in CR LF. The file holds no kinds: they
// are worked out from the names when the tree is read.
namespace mailbox {

// A folder's kind is also the index of its icon.
enum FolderKind { InboxKind = 0, OutboxKind = 1, SentItemsKind = 2, DraftsKind = 3, RootKind = 4,
                  DeletedItemsKind = 5 };
// Outbox, Sent Items and Drafts hold outgoing mail; every other kind incoming.
inline bool isOutgoingKind(int kind) { return kind >= OutboxKind && kind <= DraftsKind; }

inline const QString RootFolderName = QStringLiteral("Folders");
inline const QString FolderFileName = QStringLiteral("MailFiles.cml");

// One of "Inbox", "Outbox", "Sent Items", "Deleted Items", "Drafts", exactly
// (letter case counts): such a folder cannot be renamed or deleted.
bool isRequiredFolder(const QString &text);
// The kind of a required folder's name without regard to case; -1 for others.
int requiredKindOf(const QString &text);

// What a folder file with a bad indentation raises.
class FolderFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct FolderNode {
    QString text;
    int kind = InboxKind;
    FolderNode *parent = nullptr;
    std::vector<std::unique_ptr<FolderNode>> children;

    FolderNode *addChild(const QString &text, int kind);
    int depth() const;
};

class FolderTree
{
public:
    // The tree used when there is no folder file: the root "Folders" (kind
    // 4) with Inbox, Outbox, Sent Items, Deleted Items and Drafts.
    static FolderTree builtIn();
    // The tree of a folder file's text, kinds assigned. A line more than one
    // level deeper than the one before raises FolderFileError with
    // "Invalid level (N) for item "TEXT"".
    static FolderTree parse(const QString &text);
    // The tree of the file when it exists, else the built-in tree. The file
    // is read as UTF-8, or as Windows-1252 when it is not UTF-8 (a file the
    // desktop program wrote).
    static FolderTree load(const QString &fileName);
    // The file's text for this tree.
    QString text() const;
    // Writes text() to the file (UTF-8); false when it cannot be written. A
    // file there that cannot be read as a tree is first set aside
    // (setAsideIfDamaged), never overwritten.
    bool save(const QString &fileName) const;
    // Renames a folder file that cannot be read as a tree to fileName +
    // ".damaged-" + the moment; its new name, or empty when the file is
    // missing or sound. Raises FolderFileError when it cannot be read or
    // renamed.
    static QString setAsideIfDamaged(const QString &fileName);

    // Works the kinds out from the names (every comparison case-blind),
    // the root excluded: a required name gives its kind; a node below a
    // required folder takes that folder's kind; a node below any other
    // folder but the root takes its parent's. Top nodes keep theirs.
    void assignKinds();

    // Every node in pre-order (each before its children).
    std::vector<FolderNode *> nodes() const;
    const std::vector<std::unique_ptr<FolderNode>> &topNodes() const { return m_top; }
    FolderNode *addTop(const QString &text, int kind);

private:
    std::vector<std::unique_ptr<FolderNode>> m_top;
};

}
