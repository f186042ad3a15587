# Sales invoices: totals and tax analysis, posting and deletion (window-free,
# in sales_ledger), and the invoice window (in sales).
set(SALES_POSTING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/InvoiceTotals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InvoicePosting.cpp
)
set(SALES_INVOICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SInvoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SInvoiceEdit.cpp
)
