// The contacts window over a company's contacts: two companies in one
// database, one with 1,000 contacts and one with 100,000 (last names spread
// over the alphabet, five categories).
//   BM_OpenContacts/pg:<0|1>/contacts:<1000|100000>
//       the window made, shown and its first screen of cards painted.
//   BM_JumpToLetter/pg:<0|1>/contacts:<1000|100000>
//       a click on a letter of the alphabet bar (letters far apart in turn),
//       the cards around it painted.
// Both should cost the same at any size (the many at most three times the
// few): the window reads the cards it shows through the name index, never
// the table. PostgreSQL rows run with VANTORELL_PG_PORT set. Report ratios of
// one run.
#include "contacts/ContactCards.h"
#include "contacts/ContactsForm.h"
#include "core/CRMData.h"
#include "core/CompanySchema.h"
#include "core/TolvaVars.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/Table.h"
#include "tests/support/CompanyTestDb.h"
#include "widgets/DbLazyListModel.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QToolButton>
#include <benchmark/benchmark.h>

namespace {

QString stubFor(int contacts)
{
    return contacts >= 100000 ? QStringLiteral("L") : QStringLiteral("S");
}

void bulkContacts(engine::Database &db, bool pg, const QString &stub, int count)
{
    engine::Connection &c = db.connection();
    const QString series =
        QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) ").arg(count);
    const QString letter = pg ? QStringLiteral("chr(65 + (i * 7) % 26)") : QStringLiteral("char(65 + (i * 7) % 26)");
    const QString table = QStringLiteral("\"%1co\"").arg(stub.toLower());
    c.exec(series
           + QStringLiteral("INSERT INTO %1 (\"contactid\", \"resourceid\", \"firstname\", \"lastname\", \"company\", "
                            "\"city\", \"phone1\", \"phonetype1\", \"email\", \"category\") "
                            "SELECT 28 + i, 1, 'First' || i, %2 || 'name' || i, 'Company ' || (i % 500), "
                            "'Town ' || (i % 90), '555 ' || i, 15, 'c' || i || '@example.com', i % 5 FROM s")
                 .arg(table, letter));
    c.exec(QStringLiteral("ANALYZE"));
}

struct Company {
    std::unique_ptr<CompanyTestDb> place;
    std::unique_ptr<TCRMDataModule> dm;

    Company(const QString &backend, QString *why)
    {
        place = CompanyTestDb::create(backend, why);
        if (!place)
            return;
        const bool pg = place->backend() == QLatin1String("postgres");
        CompanySchema::CompanyDetails d;
        d.name = QStringLiteral("Bench");
        for (int contacts : {1000, 100000}) {
            CompanySchema::createCompanyTables(place->db(), stubFor(contacts), stubFor(contacts), d);
            bulkContacts(place->db(), pg, stubFor(contacts), contacts);
        }
        TolvaVars::ClearVars();
        TolvaVars::UserResourceID = 1;
        dm = std::make_unique<TCRMDataModule>();
        CRMDataModule = dm.get();
        dm->CRMSession->close();
        dm->QZSession->close();
        place->pointSession(*dm->CRMSession);
        place->pointSession(*dm->QZSession);
        place->pointDatabase(*dm->CRMDB);
        place->pointDatabase(*dm->QZ2DB);
    }
    void point(int contacts)
    {
        TolvaVars::AccountsFileCore = stubFor(contacts);
        TolvaVars::CurrentFileStub = stubFor(contacts);
        dm->RepointCompany(stubFor(contacts), stubFor(contacts), false);
    }
    ~Company()
    {
        CRMDataModule = nullptr;
        dm.reset();
    }
};

// One company at a time: the data module's sessions are named, so two
// cannot live together. The benchmarks are registered back end by back end.
std::unique_ptr<Company> current;
int currentBackend = -1;

Company *company(benchmark::State &state)
{
    const int backend = int(state.range(0));
    if (currentBackend != backend) {
        current.reset();
        currentBackend = backend;
        QString why;
        current = std::make_unique<Company>(backend == 0 ? QStringLiteral("sqlite") : QStringLiteral("postgres"), &why);
        if (!current->place) {
            current.reset();
            currentBackend = -1;
            state.SkipWithError(qPrintable(why));
            return nullptr;
        }
    }
    CRMDataModule = current->dm.get();
    current->point(int(state.range(1)));
    return current.get();
}

void settle(QWidget &w)
{
    QCoreApplication::processEvents();
    w.grab();
}

void BM_OpenContacts(benchmark::State &state)
{
    if (!company(state))
        return;
    {
        // Once before measuring: the first window of a run costs Qt itself.
        TContactsForm warm;
        warm.show();
        settle(warm);
    }
    qint64 cards = 0;
    for (auto _ : state) {
        auto w = std::make_unique<TContactsForm>();
        w->resize(900, 600);
        w->show();
        settle(*w);
        cards = w->Cards->rowCount();
        state.PauseTiming();
        w.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (cards == 0)
        state.SkipWithError("no card was shown");
    state.counters["cards held"] = double(cards);
}

void BM_JumpToLetter(benchmark::State &state)
{
    if (!company(state))
        return;
    TContactsForm w;
    w.resize(900, 600);
    w.show();
    settle(w);
    const QString letters[] = {QStringLiteral("B"), QStringLiteral("K"), QStringLiteral("S"), QStringLiteral("Z"),
                               QStringLiteral("F"), QStringLiteral("P"), QStringLiteral("W"), QStringLiteral("D")};
    size_t n = 0;
    bool reached = true;
    for (auto _ : state) {
        const QString &letter = letters[n++ % std::size(letters)];
        w.Alphabet->button(letter)->click();
        settle(w);
        reached = reached && w.selectedRow() >= 0 && w.Cards->textAt(w.selectedRow()).startsWith(letter);
    }
    if (!reached)
        state.SkipWithError("a jump missed its letter");
    state.counters["rows read"] = double(w.Cards->rowsRead()) / double(std::max<size_t>(n, 1));
}

bool withPg()
{
    return !qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT");
}

void registerAll()
{
    for (int backend = 0; backend <= (withPg() ? 1 : 0); ++backend) {
        for (auto [name, fn] : {std::pair{"BM_OpenContacts", &BM_OpenContacts}, std::pair{"BM_JumpToLetter", &BM_JumpToLetter}}) {
            auto *b = benchmark::RegisterBenchmark(name, fn);
            for (int contacts : {1000, 100000})
                b->Args({backend, contacts});
            b->ArgNames({"pg", "contacts"})->Unit(benchmark::kMillisecond);
        }
    }
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window reads its settings from Tolva.Ini in the INI folder.
    QTemporaryDir ini;
    qputenv("VANTORELL_INI_DIR", ini.path().toUtf8());
    QApplication app(argc, argv);
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current.reset();
    return 0;
}
