# Sales invoices: totals and tax analysis, posting and deletion (window-free),
# and the invoice window.
set(SALES_INVOICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/InvoiceTotals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InvoicePosting.cpp
)
list(APPEND SALES_INVOICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SInvoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SInvoiceEdit.cpp
)
