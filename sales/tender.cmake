# The linked accounting company (its tables, registry files and settings),
# the tender rules and the tender working table (window-free), and the
# tendering dialog.
set(SALES_ACCOUNTS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AccountsCompany.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AccountsSettings.cpp
)
list(APPEND SALES_ACCOUNTS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TenderRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TempPay.cpp
)
set(SALES_TENDER_SOURCES Tendering.cpp)
