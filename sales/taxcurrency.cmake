# The tax-code table, the currency table, the base and working currencies and
# the accounts link: their rules and table writes (window-free, in
# sales_ledger) and their windows (in sales).
set(SALES_TAXCURRENCY_RULES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VATTableRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EuroRateRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetBaseRateRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BorvaneLinkSetup.cpp
)
set(SALES_TAXCURRENCY_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VATTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EuroRate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetBaseRate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DefaultCurrency.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BorvaneLink.cpp
)
