# Tests of the sales invoices: totals, posting and deletion on both back ends
# (with a helper process for concurrent and killed posters), and the window.
set(SALES_INVOICE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tst_InvoiceTotals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_InvoicePosting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_SInvoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_SInvoiceChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InvoiceWindowWorld.h
)
