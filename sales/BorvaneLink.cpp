/*
 * A two-page dialog that links the open CRM company to an accounting company. Scan searches the
 * folder in FolderEdit through the dialog's own session and fills m_candidates, which the grid on
 * the second page mirrors row for row. Next moves on only when something was found, and on the
 * second page the same button finishes with the chosen row. The searching and linking themselves
 * are done by BorvaneLinkSetup; this class handles input, messages and page changes.
 */
#include "sales/BorvaneLink.h"

#include "core/CRMData.h"
#include "core/FormLook.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Logging.h"
#include "engine/Session.h"
#include "platform/DialogService.h"
#include "platform/ErrorReporter.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "sales/Logging.h"
#include "widgets/GradientPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Without a database argument the global data module's is used, so CRMDataModule must exist by
// then.
engine::Database &companyDatabase(engine::Database *db)
{
    return db ? *db : *CRMDataModule->CRMDB;
}

// The grid keeps a heading row and at least ten rows.
constexpr int ShownRows = 10;

}

TBorvaneLink::TBorvaneLink(QWidget *owner, engine::Database *crmDb, TCRMDataModule *dm)
    : QDialog(owner), m_crmDb(companyDatabase(crmDb)), m_dm(dm ? dm : CRMDataModule)
{
    // The widgets and the search session must exist before FormCreate, which fills the folder
    // field and starts the first scan.
    build();
    FormCreate();
}

TBorvaneLink::~TBorvaneLink() = default;

void TBorvaneLink::build()
{
    setObjectName(QStringLiteral("BorvaneLink"));
    setWindowTitle(QStringLiteral("Setup Borvane Link"));
    FindQZSession = std::make_unique<engine::Session>(QStringLiteral("FindQZ"));

    TopPanel = new GradientPanel(this);
    Pages = new QStackedWidget(TopPanel);

    // Page 1: the product's folder.
    auto *page1 = new QWidget;
    auto *title1 = new QLabel(QStringLiteral("<b>Locate the Borvane Accounts Folder</b>"), page1);
    FolderCaption = new QLabel(QStringLiteral("Borvane Root Folder: "), page1);
    FolderEdit = new QLineEdit(page1);
    FolderEdit->setToolTip(QStringLiteral("Folder that contains Borvane Accounts II application"));
    FolderCaption->setBuddy(FolderEdit);
    BrowseButton = new QPushButton(QStringLiteral("&Browse..."), page1);
    BrowseButton->setAutoDefault(false);
    BrowseButton->setToolTip(FolderEdit->toolTip());
    StatusLabel = new QLabel(page1);
    StatusLabel->setWordWrap(true);
    NoteLabel = new QLabel(QStringLiteral("Click the Next button to proceed to the next step where you will be asked  "
                                          "to select the company that you want to link to."),
                           page1);
    NoteLabel->setWordWrap(true);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(FolderCaption);
    folderRow->addWidget(FolderEdit, 1);
    folderRow->addWidget(BrowseButton);
    auto *p1 = new QVBoxLayout(page1);
    p1->addWidget(title1);
    p1->addLayout(folderRow);
    p1->addWidget(StatusLabel);
    p1->addStretch();
    p1->addWidget(NoteLabel);
    // The stacked widget takes ownership of the page, which was made without a parent. The order
    // of adding sets the indexes: 0 is the folder page, 1 the company page, as showPage and
    // NextButtonClick assume.
    Pages->addWidget(page1);

    // Page 2: the companies found.
    auto *page2 = new QWidget;
    auto *title2 = new QLabel(QStringLiteral("<b>Select the Borvane Company</b>"), page2);
    auto *text2 = new QLabel(QStringLiteral("Please select the company in Borvane that you want to link with the "
                                            "currently open company in Vantorell."),
                             page2);
    text2->setWordWrap(true);
    StringGrid1 = new QTableWidget(ShownRows, 2, page2);
    StringGrid1->setToolTip(QStringLiteral(" Companies that can be linked to Vantorell"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Company"), QStringLiteral("Location/Database")});
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setColumnWidth(0, 180);
    StringGrid1->setColumnWidth(1, 300);
    // The heading row: white bold text on $400080.
    StringGrid1->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: #800040; color: white; font-weight: bold; "
                       "padding-left: 10px; padding-top: 4px; text-align: left; min-height: 20px; }"));
    StringGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *p2 = new QVBoxLayout(page2);
    p2->addWidget(title2);
    p2->addWidget(text2);
    p2->addWidget(StringGrid1, 1);
    Pages->addWidget(page2);

    HelpButton = new QPushButton(QStringLiteral("&Help"), this);
    BackButton = new QPushButton(QStringLiteral("< &Back"), this);
    NextButton = new QPushButton(QStringLiteral("&Next >"), this);
    NextButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    // Buttons in a QDialog are auto-default, so Enter would press whichever has the focus. Turning
    // that off leaves Enter to the Next button.
    for (QPushButton *b : {HelpButton, BackButton, CancelButton})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(HelpButton);
    buttons->addStretch();
    buttons->addWidget(BackButton);
    buttons->addWidget(NextButton);
    buttons->addWidget(CancelButton);

    auto *inner = new QVBoxLayout(TopPanel);
    inner->addWidget(Pages);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TopPanel, 1);
    layout->addLayout(buttons);
    resize(580, 400);

    connect(BrowseButton, &QPushButton::clicked, this, guard([this] { BrowseButtonClick(); }));
    connect(FolderEdit, &QLineEdit::editingFinished, this, guard([this] {
                // editingFinished comes on Enter and again when the field loses focus, even if
                // nothing was typed. The modified flag limits the scan to real edits by the user.
                if (FolderEdit->isModified()) {
                    // Cleared before the scan, because a message box shown by Scan takes the focus
                    // and can raise this signal again.
                    FolderEdit->setModified(false);
                    Scan();
                }
            }));
    connect(NextButton, &QPushButton::clicked, this, guard([this] { NextButtonClick(); }));
    connect(BackButton, &QPushButton::clicked, this, guard([this] { BackButtonClick(); }));
    connect(HelpButton, &QPushButton::clicked, this, guard([this] { HelpButtonClick(); }));
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(StringGrid1, &QTableWidget::itemSelectionChanged, this, guard([this] { StringGrid1Click(); }));
}

void TBorvaneLink::FormCreate()
{
    applyFormLook(this);
    QString folder = BorvaneLinkSetup::linkedFolder(m_crmDb);
    // A folder from an existing link comes first; the default derived from the start-up folder is
    // only a fallback.
    if (folder.isEmpty())
        folder = BorvaneLinkSetup::defaultRootFolder(TolvaVars::StartupDir);
    FolderEdit->setText(folder);
    showPage(0);
    // Setting the text from code does not count as an edit, so the first scan has to be started
    // here.
    Scan();
}

// Searches the folder now in the field and brings the grid, labels and button in line with the
// result. Engine and other standard exceptions are reported here and not passed on, so the dialog
// stays usable and another folder can be tried.
void TBorvaneLink::Scan()
{
    // Emptied first, so that a failed search leaves no companies from the previous folder to
    // choose from.
    m_candidates.clear();
    try {
        // Closed before it is configured again, so each scan works from the settings file as it is
        // now rather than from the previous scan's connection.
        FindQZSession->close();
        BorvaneLinkSetup::configureFinder(*FindQZSession, IniFile(SettingsFiles::borvaneIni()));
        m_candidates = BorvaneLinkSetup::scanCandidates(*FindQZSession, FolderEdit->text().trimmed());
    } catch (const EDBISAMEngineError &e) {
        engine::logCaughtFailure(lcSales(), "Looking for the accounting companies");
        if (e.ErrorCode != engine::ConnectionFailed)
            reportException(std::current_exception());
        else
            // The accounting product's server could not be reached (its
            // settings file missing, or naming no server that answers): the
            // user learns that in the program's words, the cause is logged.
            Dialogs::messageDlg(BorvaneLinkSetup::unreachableServerMessage(TolvaVars::AccountsLinkActive), mtError,
                                mbOK);
    } catch (const std::exception &) {
        // The settings reach no server, or the server refused: nothing is
        // listed, and the user learns why.
        engine::logCaughtFailure(lcSales(), "Looking for the accounting companies");
        reportException(std::current_exception());
    }
    // Reached after a failure too: the list is then empty, the grid goes blank and the status line
    // asks for a path.
    fillGrid();
    const bool found = !m_candidates.empty();
    StatusLabel->setText(found ? QStringLiteral("Your Borvane installation has been found in the location shown above.")
                               : QStringLiteral("Cannot find the Borvane application - please enter path"));
    NoteLabel->setVisible(found);
    NextButton->setText(QStringLiteral("&Next >"));
}

// Row i shows m_candidates[i], which chosenRow relies on, so the grid must be refilled whenever
// the list changes.
void TBorvaneLink::fillGrid()
{
    StringGrid1->clearContents();
    StringGrid1->clearSelection();
    // Three companies still give ten rows, seven of them blank; fourteen give fourteen.
    StringGrid1->setRowCount(std::max(ShownRows, int(m_candidates.size())));
    for (size_t i = 0; i < m_candidates.size(); ++i) {
        StringGrid1->setItem(int(i), 0, new QTableWidgetItem(m_candidates[i].company));
        StringGrid1->setItem(int(i), 1, new QTableWidgetItem(m_candidates[i].location));
    }
    // No row is current after a fill, so the user has to pick a company before finishing.
    StringGrid1->setCurrentItem(nullptr);
}

int TBorvaneLink::page() const
{
    return Pages->currentIndex();
}

// Gives the selected row counted from 1, with 0 for no usable choice. The third row gives 3, which
// finish turns into index 2. Blank rows hold no items, so selecting one yields an empty list and
// thus 0.
int TBorvaneLink::chosenRow() const
{
    const QList<QTableWidgetItem *> chosen = StringGrid1->selectedItems();
    if (chosen.isEmpty())
        return 0;
    const int row = chosen.first()->row();
    return row < int(m_candidates.size()) ? row + 1 : 0;
}

// Keeps the buttons in step with the page: page 0 has Back disabled and shows Next, page 1 has
// Back enabled and shows Finish.
void TBorvaneLink::showPage(int index)
{
    Pages->setCurrentIndex(index);
    BackButton->setEnabled(index > 0);
    NextButton->setText(index == 0 ? QStringLiteral("&Next >") : QStringLiteral("&Finish"));
}

void TBorvaneLink::BrowseButtonClick()
{
    QString folder = FolderEdit->text();
    // Cancelling the folder choice keeps the old path and the companies already found.
    if (!Dialogs::chooseFolder(folder, QStringLiteral("Borvane Root Folder")))
        return;
    FolderEdit->setText(folder);
    Scan();
}

// One button serves both pages and stays enabled; when a page lacks what it needs, the click does
// nothing.
void TBorvaneLink::NextButtonClick()
{
    if (page() == 0) {
        // Leaving the first page needs a company to choose from.
        if (m_candidates.empty())
            return;
        showPage(1);
        return;
    }
    if (chosenRow() == 0)
        return;
    finish();
}

// Needs a chosen row: with chosenRow() at 0 the index would wrap round to a huge value.
// NextButtonClick checks this before calling.
void TBorvaneLink::finish()
{
    const BorvaneLinkSetup::Candidate chosen = m_candidates[size_t(chosenRow() - 1)];
    IniFile tolva(SettingsFiles::tolvaIni());
    // The qualifier is needed, since a plain finish would name this class's own method. If the
    // call throws, the success message and accept() are skipped, so the dialog does not close as
    // if the link had been made.
    BorvaneLinkSetup::finish(*FindQZSession, m_crmDb, m_dm, chosen, IniFile(SettingsFiles::borvaneIni()), tolva);
    Dialogs::messageDlg(QStringLiteral("The link to Borvane Accounts has now been created."), mtInformation, mbOK);
    accept();
}

// The candidates and the grid are left as they are, so going forward again needs no new scan.
void TBorvaneLink::BackButtonClick()
{
    showPage(0);
}

void TBorvaneLink::StringGrid1Click()
{
    // Selection changes also arrive when fillGrid clears the grid; the test keeps those from
    // changing the caption.
    if (chosenRow() > 0)
        NextButton->setText(QStringLiteral("&Finish"));
}

void TBorvaneLink::HelpButtonClick()
{
    Help::showContext(501900);
}
