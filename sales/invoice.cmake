# Sales invoices: totals and tax analysis, posting and deletion, the layouts
# and captions of a printed invoice (window-free, in sales_ledger), and the
# invoice window with its Print and E-mail command and the invoice settings
# dialog (in sales).
set(SALES_POSTING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/InvoiceTotals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InvoicePosting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InvoicePrint.cpp
)
set(SALES_INVOICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SInvoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SInvoiceEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InvoicePrintCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InvoiceParams.cpp
)
