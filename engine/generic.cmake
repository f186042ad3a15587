# The engine's generic layer: sessions, databases, catalog, datasets, queries.
list(APPEND ENGINE_SOURCES
  CatalogFormat.cpp
  CatalogStore.cpp
  Currency.cpp
  Database.cpp
  DataSource.cpp
  Dataset.cpp
  Dialect.cpp
  Field.cpp
  KeysetCursor.cpp
  KeysetSql.cpp
  Params.cpp
  Query.cpp
  ResultCursor.cpp
  RowStore.cpp
  Session.cpp
  Table.cpp
  TableFile.cpp
  TableAccess.cpp
  TableNeighbours.cpp
  TableOps.cpp
  TableSeek.cpp
  KeyInterpolation.cpp
  TableSchema.cpp
  Values.cpp
  WriteScope.cpp
)
