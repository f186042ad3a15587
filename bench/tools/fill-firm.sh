#!/usr/bin/env bash
# Fills a folder company made with the program (File > Create Company) to a
# firm's size, for timing the windows by hand: CUSTOMERS customers (default
# 100,000; codes C00000 up), ten invoices for every three customers (three
# ledger records, a header and two lines each, round the customers in turn),
# ACTIVITIES activities (default 300,000; a third of them open, in the last
# 30 days, for the sales funnel) and a ledger of 1,000,000 records in all.
# The rows are shaped like the program's own. Close the program first.
#   bench/tools/fill-firm.sh DATA/CRMData1 [CUSTOMERS] [ACTIVITIES]
# Needs the sqlite3 command (Debian package sqlite3).
set -euo pipefail
folder=${1:?the company folder (the one holding vantorell.db)}
customers=${2:-100000}
activities=${3:-300000}
db="$folder/vantorell.db"
[ -f "$db" ] || { echo "no company database in $folder" >&2; exit 1; }
# The company's tables are named after its folder.
t=$(basename "$folder" | tr '[:upper:]' '[:lower:]')
sqlite3 "$db" "SELECT 1 FROM \"${t}ra\" LIMIT 1" >/dev/null 2>&1 \
  || { echo "$folder holds no company named $t" >&2; exit 1; }
invoices=$(( (customers * 10 + 2) / 3 ))
open=$(( activities / 3 ))
series() { echo "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < $(( $1 - 1 )))"; }
code="('C' || substr(CAST(100000 + i AS TEXT), 2))"
owner="('C' || substr(CAST(100000 + (i % $customers) AS TEXT), 2))"
# Today as the ledger keeps dates: days since 1 January 1600.
today=$(sqlite3 :memory: "SELECT CAST(julianday(date('now')) - julianday('1600-01-01') AS INTEGER)")
sqlite3 "$db" >/dev/null <<SQL
PRAGMA journal_mode = WAL;
BEGIN;
$(series "$customers")
INSERT INTO "${t}ra" ("customer", "company", "name", "status", "state", "currency", "due days", "active")
  SELECT $code, 'Company ' || i, 'Company ' || i, 1000 + i, 'B', 'EUR', 30, 'Y' FROM s;
# Each invoice: three ledger records (the sale, its tax line, its payment),
# a header and two lines.
$(series "$invoices"), r(seq) AS (VALUES (1), (2), (3))
INSERT INTO "${t}rt" ("date", "transaction", "customer", "customer/invoice", "invoice", "status",
  "transaction type", "void posted", "currency", "amount1", "due date")
  SELECT $today - 400 + i / 1000, (1000 + i) * 100 + seq, $owner, $owner || 'N' || i, 'N' || i, 0,
    CASE seq WHEN 3 THEN 'P' ELSE 'I' END, 'S', 'EUR', CASE seq WHEN 2 THEN 0 ELSE 1050 * (i % 1000 + 1) END,
    $today - 370 + i / 1000 FROM s, r;
$(series "$invoices")
INSERT INTO "${t}st" ("date", "transaction", "invoice", "posted", "void posted", "status", "customer number", "terms")
  SELECT $today - 400 + i / 1000, (1000 + i) * 100 + 1, 'N' || i, 'Y', 'S', 0, $owner, '30 DAYS' FROM s;
$(series "$invoices"), r(seq) AS (VALUES (2), (3))
INSERT INTO "${t}si" ("transaction", "quantity", "description", "vat code", "unit price", "total income", "invoice")
  SELECT (1000 + i) * 100 + seq, 1, 'Item', 'A', 1050, 1050, 'N' || i FROM s, r;
$(series "$activities")
INSERT INTO "${t}ev" ("eventid", "customerid", "resourceid", "eventtype", "date", "time", "description", "status",
  "probability", "value", "evalue")
  SELECT 1000 + i, 1 + i % 500, 1, 0,
    CASE WHEN i < $open THEN date('now', '-' || (i % 30) || ' days') ELSE date('now', '-' || (31 + i % 700) || ' days') END,
    '09:00:00', 'Call ' || i, CASE WHEN i < $open THEN i % 6 ELSE 6 + i % 2 END, 50,
    (1000 + i % 97) * 10000, (900 + i % 97) * 10000 FROM s;
COMMIT;
ANALYZE;
SQL
echo "$folder: $customers customers, $invoices invoices, $activities activities ($open open in the last 30 days)"
