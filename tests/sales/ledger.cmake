# Tests of the ledger conventions (sales/ledger.cmake): pure functions, and
# the counters and rate lookup on a SQLite folder database.
set(SALES_LEDGER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tst_LedgerMoney.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_LedgerRates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_LedgerCurrency.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_LedgerDates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_LedgerNumbers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_LedgerInvoiceEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_LedgerTables.cpp
)
