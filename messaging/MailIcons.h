#pragma once
#include <QIcon>
#include <QPixmap>

// The mail window's pictures (ImageList1), 16 by 16, by index: 0 to 5 the
// folder kinds (0 Inbox, 1 Outbox, 2 Sent Items, 3 Drafts, 4 the root, 5
// Deleted Items, also the mark of a row whose server copy is to be deleted),
// 6 a contact, 7 a user, 8 a paper clip, 9 the priority column's title, 10
// high priority, 11 low priority, 12 a header-only row, 13 an unread row,
// 14 a read row.
namespace MailIcons {

enum Index { Inbox = 0, Outbox = 1, SentItems = 2, Drafts = 3, Root = 4, DeletedItems = 5, Contact = 6,
             User = 7, PaperClip = 8, PriorityTitle = 9, HighPriority = 10, LowPriority = 11,
             HeaderOnly = 12, Unread = 13, Read = 14, Count = 15 };

QPixmap pixmap(int index);
inline QIcon icon(int index) { return QIcon(pixmap(index)); }

}
