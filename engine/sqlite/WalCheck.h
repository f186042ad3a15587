#pragma once
#include <QString>

namespace engine::sqlite {

// Reads the write-ahead log beside a folder database that no other user has
// open. SQLite replays whatever valid log it finds into the database, so a
// log that was not written over this database's content (one copied in from
// another company, or left over from before the database file was put back
// from a copy) would silently replace pages of it. Such a log is renamed
// aside ("vantorell.db-wal.set-aside-<time>") with a warning, and the index
// beside it removed. Returns the name it was given, or an empty string when
// the log belongs to the database (or there is none). Raises ConnectionFailed
// when a foreign log cannot be renamed.
//
// A log belongs to the database when it is empty, or when its page size is
// the database's and every copy of the first page in it carries the
// database's identity (application_id, when both have one) and a stamp (user_version) that runs
// on from the database's own: each connection stamps the first page into
// every log it starts (SqliteConnection), and the stamp goes up by one each
// time.
QString setAsideForeignLog(const QString &databasePath);

// The database's identity (application_id), and its stamp (user_version).
struct PageOneMarks {
    quint32 identity = 0;
    quint32 stamp = 0;
};

}
