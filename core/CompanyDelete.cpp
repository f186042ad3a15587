/*
 * Deletes the current company's tables after a confirmation, with a dialog on top of functions
 * that need no window. The work runs in two passes: first every existing table is opened
 * exclusively, then all are deleted in one transaction, so a table in use stops the job before
 * anything is lost. Progress comes back through a callback that moves the dialog's gauge. The
 * dialog closes with mrYes after a deletion, mrNo when declined and mrAbort when tables were in
 * use or an error occurred.
 */
#include "core/CompanyDelete.h"

#include "core/CompanyTables.h"
#include "core/FormLook.h"
#include "core/Logging.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Logging.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/ErrorReporter.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/Paths.h"
#include "platform/ScopedFlag.h"
#include "widgets/GradientPanel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>
#include <vector>

namespace CompanyDelete {

// Seven names are fixed and the other seventeen are built from the company's stub and a suffix.
// The position in this list is also the index that gaugeAfter turns into progress, so adding or
// removing a name changes where the gauge ends.
QStringList tablesInDeletionOrder(const QString &stub)
{
    using namespace CompanyTables;
    QStringList names{QStringLiteral("Docnums"), Fixed::Dunning, Fixed::Staff, Fixed::Company,
                      Fixed::GroupAppt, Fixed::GroupLink, Fixed::RecordIDs};
    for (QLatin1String suffix : {Suffix::AccessFlags, Suffix::Campaigns, Suffix::Contacts, Suffix::Events,
                                 Suffix::PlannerEvents, Suffix::Resources, Suffix::Tasks, Suffix::MailUsers,
                                 Suffix::MessageNotes, Suffix::TaxCodes, Suffix::Currencies,
                                 Suffix::LedgerCustomers, Suffix::LedgerTransactions, Suffix::TransactionCounters,
                                 Suffix::InvoiceHeaders, Suffix::InvoiceLines, Suffix::SalesCounters})
        names << tableName(stub, suffix);
    return names;
}

// Indexes 0, 1 and 2 give 1, 4 and 5; the last of the 24 tables, index 23, gives 26.
int gaugeAfter(int index)
{
    // DocNums 1, Dunning 2 and two more, then one per table.
    return index < 1 ? index + 1 : index + 3;
}

// Returns TablesInUse only from the opening pass, before any deletion. Other engine errors leave
// as exceptions, and in either case the tables opened so far are released with the vector.
Outcome deleteCompanyTables(engine::Database &db, const QString &stub,
                            const std::function<void(int gauge)> &progress)
{
    const QStringList names = tablesInDeletionOrder(stub);
    // Hold every table exclusively until the deletion is committed: no other
    // session can open one in between.
    std::vector<std::unique_ptr<engine::Table>> held;
    QStringList present;
    for (const QString &name : names) {
        // A table that does not exist is passed over, so a company lacking some of them can still
        // be deleted.
        if (!db.tableExists(name))
            continue;
        auto table = std::make_unique<engine::Table>(db, name);
        // Exclusive mode has to be requested before the open that is meant to obtain it.
        table->setExclusive(true);
        try {
            table->open();
        } catch (const EDBISAMEngineError &e) {
            if (e.ErrorCode == engine::TableInUse)
                return Outcome::TablesInUse;
            throw;
        }
        held.push_back(std::move(table));
        present << name;
    }

    // Declared after held, so it is destroyed first: the exclusive opens last until the
    // transaction has ended, even when an exception leaves the function.
    engine::TransactionGuard transaction(db);
    for (int i = 0; i < names.size(); ++i) {
        // Only tables opened in the first pass are deleted, but the gauge advances for absent ones
        // too and so still reaches its end.
        if (present.contains(names.at(i))) {
            engine::Table table(db, names.at(i));
            table.deleteTable();
        }
        // The callback may be empty. When set, it runs inside the open transaction, and an
        // exception from it would leave before the commit.
        if (progress)
            progress(gaugeAfter(i));
    }
    transaction.commit();
    return Outcome::Deleted;
}

// True only when the file was there and has been removed; a missing file gives false without an
// attempt to remove it.
bool deleteRegistryFile(const QString &startupDir, const QString &stub)
{
    const QString path = Paths::matchFileCase(QDir(startupDir).filePath(stub + QStringLiteral(".Con")));
    return QFile::exists(path) && QFile::remove(path);
}

QString inUseMessage()
{
    return QStringLiteral("Delete not fully completed because some files are in use");
}

QString serverCompanyDeletedMessage()
{
    return QStringLiteral("Only the company files have been deleted.\r"
                          "Please inform the Database Administrator\r"
                          "so that the directory can be removed from\r"
                          "the database server.");
}

QString folderCompanyDeletedMessage(const QString &programDir, const QString &stub)
{
    QString folder = QDir::toNativeSeparators(QDir::cleanPath(programDir));
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return QStringLiteral("The company files have now been deleted.\r"
                          "To complete this operation the you should\r"
                          "delete the following directory:\r"
                          "\r")
           + folder + stub + QDir::separator();
}

}

TDeleteCo::TDeleteCo(engine::Database &companyDatabase, QWidget *owner) : QDialog(owner), m_database(companyDatabase)
{
    // The widgets must exist before FormCreate, which applies the common look to the finished
    // form.
    build();
    FormCreate();
}

TDeleteCo::~TDeleteCo() = default;

void TDeleteCo::build()
{
    setObjectName(QStringLiteral("DeleteCo"));
    setWindowTitle(QStringLiteral("Delete Current Company"));

    TopPanel = new GradientPanel(this);
    auto *picture = new QLabel(TopPanel);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    auto *warning = new QLabel(QStringLiteral("This procedure is not reversible!"), TopPanel);
    QFont bold = warning->font();
    bold.setBold(true);
    warning->setFont(bold);
    auto *question = new QLabel(QStringLiteral("Do you really want to delete the database for this company?"), TopPanel);
    question->setWordWrap(true);
    NoBtn = new QPushButton(QStringLiteral("No"), TopPanel);
    NoBtn->setToolTip(QStringLiteral("Cancel delete and exit"));
    // Enter answers No. Yes and Help have autoDefault switched off because a dialog button with it
    // would become the default on receiving the focus.
    NoBtn->setDefault(true);
    YesBtn = new QPushButton(QStringLiteral("Yes"), TopPanel);
    YesBtn->setToolTip(QStringLiteral("Confirm selection"));
    YesBtn->setAutoDefault(false);
    HelpBtn = new QPushButton(QStringLiteral("Help"), TopPanel);
    HelpBtn->setToolTip(QStringLiteral("Show help for this screen"));
    HelpBtn->setAutoDefault(false);
    auto *texts = new QVBoxLayout;
    texts->addWidget(warning);
    texts->addWidget(question);
    auto *message = new QHBoxLayout;
    message->addWidget(picture);
    message->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(NoBtn);
    buttons->addWidget(YesBtn);
    buttons->addWidget(HelpBtn);
    auto *top = new QVBoxLayout(TopPanel);
    top->addLayout(message);
    top->addLayout(buttons);

    BodyPanel = new GradientPanel(this);
    ProgressPanel = new QWidget(BodyPanel);
    CompanyLabel = new QLabel(ProgressPanel);
    Gauge1 = new QProgressBar(ProgressPanel);
    // The range has to match the last value gaugeAfter returns, so it changes together with the
    // table list.
    Gauge1->setRange(0, CompanyDelete::GaugeMaximum);
    auto *progress = new QVBoxLayout(ProgressPanel);
    progress->addWidget(new QLabel(QStringLiteral("Please Wait . . . . . . . ."), ProgressPanel));
    progress->addWidget(new QLabel(QStringLiteral("Deleting data files for:"), ProgressPanel));
    progress->addWidget(CompanyLabel);
    progress->addWidget(new QLabel(QStringLiteral("Progress:"), ProgressPanel));
    progress->addWidget(Gauge1);
    // Shown only once Yes is clicked; until then the lower panel is empty.
    ProgressPanel->hide();
    auto *body = new QVBoxLayout(BodyPanel);
    body->addWidget(ProgressPanel);
    body->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(BodyPanel, 1);
    resize(420, 260);

    connect(YesBtn, &QPushButton::clicked, this, guard([this] { YesBtnClick(); }));
    connect(NoBtn, &QPushButton::clicked, this, guard([this] { NoBtnClick(); }));
    connect(HelpBtn, &QPushButton::clicked, this, guard([this] { HelpBtnClick(); }));
}

void TDeleteCo::FormCreate()
{
    applyFormLook(this);
}

// setGauge processes events during the deletion, so a request to close the window can arrive while
// tables are being deleted. It is refused until m_deleting is cleared.
void TDeleteCo::closeEvent(QCloseEvent *event)
{
    if (m_deleting)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TDeleteCo::setGauge(int position)
{
    Gauge1->setValue(position);
    // The deletion runs on the interface thread, so the bar is painted at once and not left to the
    // event loop. Mouse and key input is held back while other pending events are handled.
    Gauge1->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Runs the deletion while the dialog stays open, then closes it with the result. The buttons are
// not enabled again because every path ends in done().
void TDeleteCo::YesBtnClick()
{
    Gauge1->setValue(0);
    CompanyLabel->setText(TolvaVars::CompanyName);
    for (QPushButton *b : {YesBtn, NoBtn, HelpBtn})
        b->setEnabled(false);
    ProgressPanel->show();
    ProgressPanel->repaint();
    ScopedFlag deleting(m_deleting);
    // Stays mrAbort if deleteCompany throws, so the caller does not take a failed deletion for a
    // completed one.
    int result = mrAbort;
    try {
        result = deleteCompany();
    } catch (...) {
        // The flag is restored before the error is reported, so the window no longer refuses to
        // close while the report is shown.
        deleting.restore();
        Gauge1->hide();
        engine::logCaughtFailure(lcCore(), "Deleting a company");
        reportException(std::current_exception());
    }
    deleting.restore();
    done(result);
}

// Turns the outcome into a dialog result and tells the user what remains to be done by hand.
// Exceptions from the table deletion pass through to YesBtnClick.
int TDeleteCo::deleteCompany()
{
    const QString stub = TolvaVars::CurrentFileStub;
    const CompanyDelete::Outcome outcome =
        CompanyDelete::deleteCompanyTables(m_database, stub, [this](int gauge) { setGauge(gauge); });
    // Deletion is over at this point, so closing is allowed again before any of the message boxes
    // below opens.
    m_deleting = false;
    Gauge1->hide();
    if (outcome == CompanyDelete::Outcome::TablesInUse) {
        // Nothing was deleted: the company stays listed and open.
        Dialogs::showMessage(CompanyDelete::inUseMessage());
        return mrAbort;
    }
    // On a remote session only the tables are deleted, and the message refers the user to the
    // administrator for the directory. Otherwise the company's .Con file in the start-up folder is
    // removed too, and the message names the directory left to delete.
    if (m_database.session().sessionType() == engine::SessionType::Remote) {
        Dialogs::messageDlg(CompanyDelete::serverCompanyDeletedMessage(), mtInformation, mbOK);
    } else {
        CompanyDelete::deleteRegistryFile(TolvaVars::StartupDir, stub);
        Dialogs::messageDlg(CompanyDelete::folderCompanyDeletedMessage(Paths::programDir(), stub), mtInformation,
                            mbOK);
    }
    return mrYes;
}

void TDeleteCo::NoBtnClick()
{
    done(mrNo);
}

void TDeleteCo::HelpBtnClick()
{
    Help::showContext(10300);
}
