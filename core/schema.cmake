# The company schema: the tables of a company database, declared as data.
set(CORE_SCHEMA_SOURCES
  CompanySchema.cpp
  CompanySchemaCrm.cpp
  CompanySchemaLedger.cpp
)
