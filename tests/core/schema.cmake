# Tests of the company schema (part of test_core; they need the engine library).
set(CORE_SCHEMA_TESTS tst_CompanySchema.cpp)
