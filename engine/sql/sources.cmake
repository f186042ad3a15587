# Portable SQL and filter translation (engine/sql/README.md).
list(APPEND ENGINE_SOURCES
  sql/SqlLexer.cpp
  sql/SqlParser.cpp
  sql/SqlResolve.cpp
  sql/SqlWriter.cpp
  sql/SelectTranslate.cpp
  sql/StatementTranslate.cpp
  sql/SqlTranslate.cpp
  sql/FilterTranslate.cpp
  sql/SqliteFunctions.cpp)
