// The windows users move through at a firm's size, offscreen, with their
// real drop-down lists, in a small company (1,000 customers besides the
// seeded one, 3,334 invoices) against one of VANTORELL_BENCH_WINDOW_CUSTOMERS
// customers (10,000) and one ten times that (100,000 customers, 333,334
// invoices of three ledger records), side by side in one run; with
// VANTORELL_PG_PORT set the /pg rows run on PostgreSQL:
//   BM_CustomersLast            the customers window's Last
//   BM_CustomersFirstAfterLast  its First, from the last customer
//   BM_CustomersTypeMiddle      typing the code of the middle customer into
//                               the customer list (from the first)
//   BM_CustomersTypeLast        typing the last customer's code (CUST01)
//   BM_InvoiceLast              the invoice window's Last
//   BM_InvoiceCustomer          typing C00042 into the invoice window's
//                               customer list (its invoices found)
//   BM_PaymentsPick             typing a customer's code into the payments
//                               window's customer list (its account shown)
//   BM_FunnelOpens              the sales funnel opening over as many open
//                               activities of the last 30 days as there are
//                               customers (100,000 at ten times the base)
// Each action is timed from the keys or the button to the program having
// nothing left to do; "rss_growth_MB" is what the process grew by over the
// iterations (after one action untimed), "rows_read" the rows the window's
// drop-down list read per action. The large companies should cost at most
// twice the small one and grow by less than 20 MB.
#include "bench/support/BenchCompany.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchWindowMain.h"
#include "contacts/Customers.h"
#include "core/PickLists.h"
#include "engine/Session.h"
#include "sales/Funnel.h"
#include "sales/FunnelChart.h"
#include "sales/SInvoice.h"
#include "sales/SalePay.h"
#include "widgets/DbLazyListModel.h"
#include "widgets/RecordButtonBar.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>

namespace {

int baseCustomers = 10000;

// The customers of the size rows: 1,000, the base and ten times it.
int customersAt(int size)
{
    return size == 0 ? 1000 : size == 1 ? baseCustomers : 10 * baseCustomers;
}

std::map<std::pair<int, int>, std::unique_ptr<bench::WindowCompany>> companies;

bench::WindowCompany *company(benchmark::State &state)
{
    const int pg = int(state.range(0));
    const int customers = customersAt(int(state.range(1)));
    auto &c = companies[{pg, customers}];
    if (!c) {
        QString why;
        auto made = std::make_unique<bench::WindowCompany>(pg ? QStringLiteral("postgres") : QStringLiteral("sqlite"),
                                                           customers, (customers * 10 + 2) / 3, &why);
        if (!made->place) {
            state.SkipWithError(qPrintable(why));
            return nullptr;
        }
        made->addActivities(customers, customers);
        c = std::move(made);
    }
    return c.get();
}

// Until the program has nothing left to do (at most a minute).
void settle()
{
    QElapsedTimer t;
    t.start();
    QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance();
    QCoreApplication::sendPostedEvents();
    while (events->processEvents(QEventLoop::AllEvents) && t.elapsed() < 60000)
        QCoreApplication::sendPostedEvents();
}

DbLazyListModel *listOf(QComboBox *box)
{
    return qobject_cast<DbLazyListModel *>(box->model());
}

// Typing into a closed drop-down list as the user does, a new search.
void typeInto(QComboBox *box, const QString &text)
{
    box->view()->keyboardSearch(QString());
    QTest::keyClicks(box, text);
}

// A window of the company, shown; `prepare` (untimed) and `act` (timed)
// each iteration, `check` after the first one's action.
template <class Window>
void moves(benchmark::State &state, const std::function<std::unique_ptr<Window>()> &make,
           const std::function<QComboBox *(Window &)> &list, const std::function<void(Window &)> &prepare,
           const std::function<void(Window &)> &act, const std::function<QString(Window &)> &check)
{
    bench::WindowCompany *c = company(state);
    if (!c)
        return;
    c->open();
    {
        std::unique_ptr<Window> w = make();
        w->show();
        QApplication::setActiveWindow(w.get());
        settle();
        prepare(*w);
        settle();
        act(*w);   // once untimed: what Qt builds on the first use is not the company's size
        settle();
        if (const QString wrong = check(*w); !wrong.isEmpty()) {
            state.SkipWithError(qPrintable(wrong));
        } else {
            const double before = bench::residentMegabytes();
            qint64 read = 0;
            for (auto _ : state) {
                state.PauseTiming();
                prepare(*w);
                settle();
                const qint64 readBefore = listOf(list(*w))->rowsRead();
                state.ResumeTiming();
                act(*w);
                settle();
                state.PauseTiming();
                read += listOf(list(*w))->rowsRead() - readBefore;
                state.ResumeTiming();
            }
            state.counters["rss_growth_MB"] = bench::residentMegabytes() - before;
            state.counters["rows_read"] = double(read) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
            state.counters["customers"] = customersAt(int(state.range(1))) + 1;
        }
    }
    settle();
    c->close();
}

QString expectCode(const QString &code)
{
    const QString now = CRMDataModule->CustRecs->fieldByName(QStringLiteral("Customer")).asString();
    return now == code ? QString() : QStringLiteral("at %1, not %2").arg(now, code);
}

std::unique_ptr<TCustomerEntry> customersWindow() { return std::make_unique<TCustomerEntry>(); }
QComboBox *customerList(TCustomerEntry &w) { return w.EditCust; }

void BM_CustomersLast(benchmark::State &state)
{
    moves<TCustomerEntry>(state, customersWindow, customerList,
                          [](TCustomerEntry &w) { w.Buttons->click(RecordButtonBar::First); },
                          [](TCustomerEntry &w) { w.Buttons->click(RecordButtonBar::Last); },
                          [](TCustomerEntry &w) {
                              const QString wrong = expectCode(QStringLiteral("CUST01"));
                              return wrong.isEmpty() && PickLists::CustomerCode(w.EditCust->currentText()) != QLatin1String("CUST01")
                                         ? QStringLiteral("the list does not show CUST01")
                                         : wrong;
                          });
}

void BM_CustomersFirstAfterLast(benchmark::State &state)
{
    moves<TCustomerEntry>(state, customersWindow, customerList,
                          [](TCustomerEntry &w) { w.Buttons->click(RecordButtonBar::Last); },
                          [](TCustomerEntry &w) { w.Buttons->click(RecordButtonBar::First); },
                          [](TCustomerEntry &w) {
                              const QString wrong = expectCode(bench::customerCode(0));
                              return wrong.isEmpty() && PickLists::CustomerCode(w.EditCust->currentText()) != QLatin1String("C00000")
                                         ? QStringLiteral("the list does not show C00000")
                                         : wrong;
                          });
}

void typeCustomer(benchmark::State &state, const QString &code)
{
    moves<TCustomerEntry>(state, customersWindow, customerList,
                          [](TCustomerEntry &w) {
                              w.Buttons->click(RecordButtonBar::First);
                              w.EditCust->setFocus();
                          },
                          [code](TCustomerEntry &w) { typeInto(w.EditCust, code); },
                          [code](TCustomerEntry &) { return expectCode(code); });
}

void BM_CustomersTypeMiddle(benchmark::State &state)
{
    typeCustomer(state, bench::customerCode(customersAt(int(state.range(1))) / 2));
}

void BM_CustomersTypeLast(benchmark::State &state) { typeCustomer(state, QStringLiteral("CUST01")); }

std::unique_ptr<TSalesInvoice> invoiceWindow() { return std::make_unique<TSalesInvoice>(); }

QString invoiceCustomer(TSalesInvoice &w)
{
    return PickLists::CustomerCode(w.EditCust->currentText());
}

void BM_InvoiceLast(benchmark::State &state)
{
    const int customers = customersAt(int(state.range(1)));
    const int invoices = (customers * 10 + 2) / 3;
    moves<TSalesInvoice>(state, invoiceWindow, [](TSalesInvoice &w) { return w.InvoiceEdit; },
                         [](TSalesInvoice &w) { w.FirstButtonClick(); },
                         [](TSalesInvoice &w) { w.LastButtonClick(); },
                         [invoices](TSalesInvoice &w) {
                             const QString last = QStringLiteral("N%1").arg(invoices - 1);
                             return w.InvoiceEdit->currentText() == last
                                        ? QString()
                                        : QStringLiteral("the invoice list shows %1, not %2")
                                              .arg(w.InvoiceEdit->currentText(), last);
                         });
}

void BM_InvoiceCustomer(benchmark::State &state)
{
    moves<TSalesInvoice>(state, invoiceWindow, [](TSalesInvoice &w) { return w.EditCust; },
                         [](TSalesInvoice &w) {
                             w.FirstButtonClick();
                             w.EditCust->setFocus();
                         },
                         [](TSalesInvoice &w) { typeInto(w.EditCust, QStringLiteral("C00042")); },
                         [](TSalesInvoice &w) {
                             return invoiceCustomer(w) == QLatin1String("C00042")
                                        ? QString()
                                        : QStringLiteral("the invoice window shows %1").arg(invoiceCustomer(w));
                         });
}

struct PaymentsWork {
    QTemporaryDir dir;
    engine::Session session{QStringLiteral("BenchPayWork")};
    engine::Database db{session, QStringLiteral("BenchPayWorkDB")};
    PaymentsWork() { db.setDirectory(dir.path()); }
};

void BM_PaymentsPick(benchmark::State &state)
{
    PaymentsWork work;
    const QString code = bench::customerCode(customersAt(int(state.range(1))) / 2 + 7);
    moves<TSalePayWin>(state, [&work] { return std::make_unique<TSalePayWin>(nullptr, &work.db); },
                       [](TSalePayWin &w) { return w.EditCust; },
                       [](TSalePayWin &w) {
                           w.FirstButtonClick();
                           w.EditCust->setFocus();
                       },
                       [code](TSalePayWin &w) { typeInto(w.EditCust, code); },
                       [code](TSalePayWin &w) {
                           const QString shown = PickLists::CustomerCode(w.EditCust->currentText());
                           if (shown != code)
                               return QStringLiteral("the payments window shows %1").arg(shown);
                           return w.InvoiceGrid->rowCount() < 3 ? QStringLiteral("the account has no invoices")
                                                                : QString();
                       });
}

// The funnel opening (its query, the bars and the first picture) over the
// open activities of the last 30 days, as many as the company's customers.
void BM_FunnelOpens(benchmark::State &state)
{
    bench::WindowCompany *c = company(state);
    if (!c)
        return;
    c->open();
    const int activities = customersAt(int(state.range(1)));
    const TSalesFunnel::Tables tables{&c->place->db(), InvoiceLedger::core, &c->place->db(), InvoiceLedger::core};
    const auto opens = [&]() -> QString {
        TSalesFunnel w(tables);
        w.resize(800, 600);
        w.show();
        benchmark::DoNotOptimize(w.grab());
        const int drawn = int(w.Chart->chart().bars.size());
        settle();
        return drawn == activities ? QString() : QStringLiteral("%1 of %2 activities drawn").arg(drawn).arg(activities);
    };
    if (const QString wrong = opens(); !wrong.isEmpty()) {   // once untimed
        state.SkipWithError(qPrintable(wrong));
    } else {
        const double before = bench::residentMegabytes();
        for (auto _ : state)
            benchmark::DoNotOptimize(opens());
        state.counters["rss_growth_MB"] = bench::residentMegabytes() - before;
        state.counters["activities"] = activities;
    }
    settle();
    c->close();
}

void sizes(benchmark::internal::Benchmark *b)
{
    const bool pg = !qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT");
    for (int backend = 0; backend <= (pg ? 1 : 0); ++backend)
        for (int size = 0; size <= 2; ++size)
            b->Args({backend, size});
    b->ArgNames({"pg", "size"})->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

BENCHMARK(BM_CustomersLast)->Apply(sizes);
BENCHMARK(BM_CustomersFirstAfterLast)->Apply(sizes);
BENCHMARK(BM_CustomersTypeMiddle)->Apply(sizes);
BENCHMARK(BM_CustomersTypeLast)->Apply(sizes);
BENCHMARK(BM_InvoiceLast)->Apply(sizes);
BENCHMARK(BM_InvoiceCustomer)->Apply(sizes);
BENCHMARK(BM_PaymentsPick)->Apply(sizes);
BENCHMARK(BM_FunnelOpens)->Apply(sizes);

}

int main(int argc, char **argv)
{
    baseCustomers = bench::envSize("VANTORELL_BENCH_WINDOW_CUSTOMERS", baseCustomers);
    return bench::runWindowBenchmarks(argc, argv, [] { companies.clear(); });
}
