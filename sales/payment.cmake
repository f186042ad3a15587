# Customer payments: the open items of a customer's account and the posting,
# editing, deletion and reversal of payments (window-free, in sales_ledger),
# and the payments window (in sales).
set(SALES_PAYMENT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PaymentAccount.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaymentPosting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaymentTables.cpp
)
set(SALES_PAYWIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SalePay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SalePayEntry.cpp
)
