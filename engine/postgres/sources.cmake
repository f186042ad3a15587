# Server databases on PostgreSQL (libpq).
list(APPEND ENGINE_SOURCES
  postgres/PgConnection.cpp
  postgres/PgErrors.cpp
  postgres/PgRowSet.cpp
  postgres/PgPagedRows.cpp
  postgres/PgValues.cpp
  postgres/ServerCatalog.cpp
  postgres/OpenServerDatabase.cpp
  postgres/ServerAdmin.cpp
)
