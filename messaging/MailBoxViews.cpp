/*
 * Filters views of the stored mail, fills their derived columns, and counts or moves rows. A
 * browsing view is set up by addDerivedFields, which must come before it opens, and by
 * showUserFolder; its calculation handler then works out the header texts row by row. The counts
 * and the folder move use no view: they run their own queries with bound parameters. Filter and
 * counts match folder and owner by the same lower-case comparison, so a view and its counts speak
 * of the same rows.
 */
#include "messaging/MailBoxViews.h"
#include "messaging/MailBoxTable.h"
#include "messaging/MimeMessage.h"

#include "engine/CloseAtEnd.h"
#include "engine/Dataset.h"
#include "engine/Field.h"
#include "engine/Query.h"

#include <cmath>

namespace mailbox {

namespace {

// Both the declared width and the cut in the calculation handler, so a long header cannot overrun
// its column.
constexpr int DerivedSize = 100;

engine::FieldDef textField(const char *name, int size)
{
    engine::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = engine::FieldType::String;
    f.size = size;
    return f;
}

}

QString filterLiteral(const QString &text)
{
    QString quoted = text;
    // O'Brien becomes 'O''Brien'; undoubled, the quote would end the literal early.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString userFolderFilter(const QString &folder, const QString &owner)
{
    // Both values go in with one arg call: with two chained calls, a folder name containing "%2"
    // would be taken for the second place marker.
    return QStringLiteral("(Lower(Folder) = Lower(%1)) and (Lower(Owner) = Lower(%2))")
        .arg(filterLiteral(folder), filterLiteral(owner));
}

void showUserFolder(engine::Dataset &view, const QString &folder, const QString &owner)
{
    view.setFilter(userFolderFilter(folder, owner));
    view.setFiltered(true);
}

void addDerivedFields(engine::Dataset &view, std::function<const mime::MailMessage *()> heldMessage)
{
    for (const char *name : {"To", "From", "Subject", "CC", "Organisation"})
        view.addCalculatedField(textField(name, DerivedSize));
    view.addCalculatedField(textField("Priority", 30));
    view.onCalcFields = [held = std::move(heldMessage)](engine::Dataset &d) {
        mime::HeaderFields h;
        // The row's own Message is read and parsed only when no held message stands in for it; an
        // empty function counts as none.
        const mime::MailMessage *message = held ? held() : nullptr;
        if (message)
            h = message->headers();
        else
            h = mime::readHeaderFields(d.fieldByName(QStringLiteral("Message")).asBytes());
        d.fieldByName(QStringLiteral("To")).setAsString(h.to.left(DerivedSize));
        d.fieldByName(QStringLiteral("From")).setAsString(h.from.left(DerivedSize));
        d.fieldByName(QStringLiteral("Subject")).setAsString(h.subject.left(DerivedSize));
        d.fieldByName(QStringLiteral("CC")).setAsString(h.cc.left(DerivedSize));
        d.fieldByName(QStringLiteral("Organisation")).setAsString(h.organisation.left(DerivedSize));
        const engine::Field &pri = d.fieldByName(QStringLiteral("PRI"));
        // Null is asked first, so a row without a priority shows nothing instead of the text for
        // whatever number a null reads as.
        d.fieldByName(QStringLiteral("Priority")).setAsString(pri.isNull() ? QString() : priorityText(pri.asInteger()));
    };
}

QString priorityText(int pri)
{
    static const char *const names[] = {"Highest", "High", "Normal", "Low", "Lowest"};
    return pri >= 0 && pri <= 4 ? QString::fromLatin1(names[pri]) : QString();
}

QString sizeText(qint64 size)
{
    // Rounded to the nearest whole number, halves to the even one.
    if (size < 1024)
        return QStringLiteral("Message size: %1 bytes").arg(size);
    // 2560 bytes is 2.5 and shows as 2Kb, 3584 is 3.5 and shows as 4Kb; 1048575 still falls here
    // and shows as 1024Kb.
    if (size < 1048576)
        return QStringLiteral("Message size: %1Kb").arg(qint64(std::nearbyint(double(size) / 1024.0)));
    return QStringLiteral("Message size: %1Mb").arg(qint64(std::nearbyint(double(size) / 1048576.0)));
}

QString sortIndexOf(const QString &column, bool descending)
{
    static const struct { const char *column; const char *pair; } indexes[] = {
        {"From", "FO"}, {"To", "TO"}, {"Subject", "SU"}, {"PRI", "PR"},
        {"ATI", "AT"}, {"Received", "RE"}, {"Sent", "SE"},
    };
    // The match is exact, case included; "From" descending gives "FOD".
    for (const auto &i : indexes)
        if (column == QLatin1String(i.column))
            return QString::fromLatin1(i.pair) + (descending ? QLatin1Char('D') : QLatin1Char('U'));
    return QString();
}

QString sortKey(const QString &text)
{
    return text.left(SortKeySize);
}

void setStoredMessageFields(engine::Dataset &row, const mime::MailMessage &message, const QString &owner)
{
    // Sets values only: nothing here opens the row for editing or posts it, and Folder and Message
    // stay as they are.
    row.fieldByName(QStringLiteral("Owner")).setAsString(owner);
    row.fieldByName(QStringLiteral("Read")).setAsBoolean(false);
    row.fieldByName(QStringLiteral("FMI")).setAsString(sortKey(message.fromText()));
    row.fieldByName(QStringLiteral("TOI")).setAsString(sortKey(message.toText()));
    row.fieldByName(QStringLiteral("SUI")).setAsString(sortKey(message.subject()));
    row.fieldByName(QStringLiteral("ATI")).setAsBoolean(message.hasAttachments());
    row.fieldByName(QStringLiteral("PRI")).setAsInteger(message.priority());
}

FolderCounts countUserFolder(engine::Database &startupDb, const QString &folder, const QString &owner)
{
    engine::Query q(startupDb);
    q.setSql({QStringLiteral("Select Read, Retrrieved from MailBox"),
              QStringLiteral("where (Lower(Folder) = Lower(:Folder)) and (Lower(Owner) = Lower(:Owner))")});
    q.params().setValue(QStringLiteral("Folder"), folder);
    q.params().setValue(QStringLiteral("Owner"), owner);
    q.open();
    const engine::CloseAtEnd closing(q);
    FolderCounts c;
    engine::Field &read = q.fieldByName(QStringLiteral("Read"));
    engine::Field &whole = q.fieldByName(QStringLiteral("Retrrieved"));
    // With ten rows, three header-only and two whole but unread, the loop counts unread 5 and
    // unretrieved 3; the subtraction below leaves 2.
    for (q.first(); !q.eof(); q.next()) {
        ++c.total;
        if (!whole.asBoolean())
            ++c.unretrieved;
        if (!read.asBoolean())
            ++c.unread;
    }
    // Header-only rows are unread too: they count as unretrieved only.
    c.unread -= c.unretrieved;
    return c;
}

qint64 countUserRows(engine::Database &startupDb, const QString &folder, const QString &owner)
{
    engine::Query q(startupDb);
    q.setSql({QStringLiteral("Select Count(*) as Total from MailBox"),
              QStringLiteral("where (Lower(Folder) = Lower(:Folder)) and (Lower(Owner) = Lower(:Owner))")});
    q.params().setValue(QStringLiteral("Folder"), folder);
    q.params().setValue(QStringLiteral("Owner"), owner);
    q.open();
    const engine::CloseAtEnd closing(q);
    return q.fieldByName(QStringLiteral("Total")).asLargeInt();
}

qint64 refileFolder(engine::Database &startupDb, const QString &from, const QString &to)
{
    engine::Query q(startupDb);
    // No owner in the condition: the rows of all users under the old name move.
    q.setSql({QStringLiteral("Update MailBox set Folder = :NewName where Lower(Folder) = Lower(:OldName)")});
    q.params().setValue(QStringLiteral("NewName"), to);
    q.params().setValue(QStringLiteral("OldName"), from);
    q.execSQL();
    return q.rowsAffected();
}

}
