# The ledger conventions every ledger writer uses: money, currencies and
# rates, ledger dates, transaction and document numbers, journal lines and
# the invoice entry layout (window-free, no database), plus the two small
# parts that read or write ledger tables through the engine (counters and
# the currency-rate lookup).
set(SALES_LEDGER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LedgerMoney.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LedgerRates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LedgerCurrency.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LedgerDates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LedgerNumbers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LedgerJournal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LedgerInvoiceEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LedgerRateLookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LedgerCounters.cpp
)
