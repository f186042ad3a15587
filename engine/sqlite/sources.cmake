# Folder databases and the in-memory database on SQLite.
list(APPEND ENGINE_SOURCES
  sqlite/FileLocks.cpp
  sqlite/FolderBackup.cpp
  sqlite/SqliteConnection.cpp
  sqlite/SqliteStatement.cpp
  sqlite/WalCheck.cpp
)
