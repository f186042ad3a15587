/*
 * Builds the backup dialog and runs one backup at a time from it. The first show event fills a
 * hidden list with bare file names from the company folder and makes that folder the current one.
 * The Backup button then hands those names, with the options on screen, to the archive component,
 * which calls back for progress and for the next disk. Its busy state keeps the window open and
 * bars a second run. Listing must come before a backup, because the click handler reads the hidden
 * list and does not scan the folder again.
 */
#include "admin/BkupData.h"
#include "admin/BackupFile.h"
#include "admin/BackupPrompts.h"
#include "admin/Logging.h"
#include "core/FormLook.h"
#include "core/TolvaVars.h"
#include "platform/DialogService.h"
#include "platform/Help.h"
#include "widgets/GradientPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>

namespace {

bool onDriveA(const QString &destination)
{
    // An empty destination gives an empty string here and so does not count as drive A.
    return destination.left(1).toUpper() == QLatin1String("A");
}

}

// The widgets must exist before applyFormLook styles the dialog, so build runs first. The last
// line takes back an override cursor set before the dialog was created; with none set it does
// nothing.
TBackup::TBackup(QWidget *parent) : QDialog(parent)
{
    installBackupPrompts();
    build();
    applyFormLook(this);   // the gradient by ThemesDisabled and the gradient colours
    QApplication::restoreOverrideCursor();
}

TBackup::~TBackup() = default;

QString TBackup::archivePath(const QString &destination)
{
    // Only an A followed by a colon is mapped. The rest loses its leading slashes after its
    // backslashes are turned, so a:\data\x.bck becomes data/x.bck below floppyFolder(). A name
    // such as archive.bck has no colon in second place and is returned unchanged.
    if (onDriveA(destination) && destination.size() >= 2 && destination.at(1) == u':') {
        QString rest = destination.mid(2);
        rest.replace(u'\\', u'/');
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        return floppyFolder() + u'/' + rest;
    }
    return destination;
}

void TBackup::build()
{
    setObjectName(QStringLiteral("Backup"));
    setWindowTitle(QStringLiteral("Backup Data Files"));
    resize(544, 315);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    const BackupTopBar bar = addTopBar(this, outer, "JvGradient2", "BitBtn1", QStringLiteral("&Backup"), QStringLiteral(" Begin backup operation"));
    JvGradient2 = bar.panel;
    SpeedButton1 = bar.close;
    BitBtn1 = bar.action;
    CancelBtn = bar.cancel;
    HelpBtn = bar.help;

    auto *body = new QWidget(this);
    auto *grid = new QGridLayout(body);
    outer->addWidget(body, 1);

    auto *sources = new QGroupBox(QStringLiteral("Source Files for Backup"), body);
    auto *sl = new QVBoxLayout(sources);
    FilesToBackup = new QPlainTextEdit(sources);
    FilesToBackup->setObjectName(QStringLiteral("FilesToBackup"));
    FilesToBackup->setLineWrapMode(QPlainTextEdit::NoWrap);
    FilesToBackup->setReadOnly(true);
    FilesToBackup->setToolTip(QStringLiteral("List of files to backup"));
    Help::setWhatsThisContext(FilesToBackup, 10410);
    sl->addWidget(FilesToBackup);
    FileListBox1 = new QListWidget(sources);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->hide();
    grid->addWidget(sources, 0, 0);

    auto *options = new QGroupBox(QStringLiteral("Destination and Options for Backup"), body);
    auto *ol = new QGridLayout(options);
    Destination = new QLineEdit(QStringLiteral("a:\\"), options);
    Destination->setObjectName(QStringLiteral("Destination"));
    Destination->setToolTip(QStringLiteral("Backup to/Restore from location"));
    Help::setWhatsThisContext(Destination, 10430);
    // The archive's own name is kept in lower case; the folders before it
    // keep theirs, since this platform's paths tell case apart.
    connect(Destination, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The cut lies just after the last separator of either kind: in A:\Data\My.BCK that is
        // index 7, so cut is 8 and the result is A:\Data\my.bck. Without a separator lastIndexOf
        // gives -1, cut is 0 and the whole text is lowered.
        const int cut = int(std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'))) + 1;
        const QString lowered = text.left(cut) + text.mid(cut).toLower();
        if (lowered != text) {
            // setText moves the cursor to the end, so its place is kept and put back; otherwise
            // typing a capital in the middle would throw the user to the end. setText also fires
            // textChanged again, but that pass finds nothing left to lower and stops.
            const int at = Destination->cursorPosition();
            Destination->setText(lowered);
            Destination->setCursorPosition(at);
        }
    });
    ol->addWidget(Destination, 0, 0, 1, 2);
    RadioGroup1 = new RadioGroup(QStringLiteral("Compression Level"),
                                 {QStringLiteral("None"), QStringLiteral("Standard"), QStringLiteral("Fastest"),
                                  QStringLiteral("Maximum")},
                                 1, options);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setToolTip(QStringLiteral("Reduces backup file size"));
    Help::setWhatsThisContext(RadioGroup1, 10440);
    ol->addWidget(RadioGroup1, 1, 0, 3, 1);
    CheckBox1 = new QCheckBox(QStringLiteral("Save File Details"), options);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    CheckBox1->setToolTip(QStringLiteral("Save file details in backup archive"));
    Help::setWhatsThisContext(CheckBox1, 10450);
    ol->addWidget(CheckBox1, 1, 1);
    CheckBox2 = new QCheckBox(QStringLiteral("Set Archive Flags"), options);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setChecked(true);
    Help::setWhatsThisContext(CheckBox2, 10460);
    ol->addWidget(CheckBox2, 2, 1);
    RadioGroup2 = new RadioGroup(QStringLiteral("Backup Mode"), {QStringLiteral("Full"), QStringLiteral("Incremental")},
                                 1, options);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    RadioGroup2->setToolTip(QStringLiteral("All files or modified files only"));
    Help::setWhatsThisContext(RadioGroup2, 10470);
    ol->addWidget(RadioGroup2, 3, 1);
    grid->addWidget(options, 0, 1);

    auto *status = new QGroupBox(QStringLiteral("Status"), body);
    auto *stl = new QGridLayout(status);
    Label1 = new QLabel(QStringLiteral("File in progress "), status);
    FileInProgress = new QLabel(status);
    FileInProgress->setObjectName(QStringLiteral("FileInProgress"));
    Filecount = new QLabel(QStringLiteral("0 Files"), status);
    Filecount->setObjectName(QStringLiteral("Filecount"));
    Label3 = new QLabel(QStringLiteral("of"), status);
    Label2 = new QLabel(QStringLiteral("0 Saved"), status);
    Label2->setObjectName(QStringLiteral("Label2"));
    ProgressBar1 = new QProgressBar(status);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Help::setWhatsThisContext(ProgressBar1, 10495);
    Status = new QLabel(status);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Help::setWhatsThisContext(Status, 10499);
    Chart1 = new CompressionPie(status);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setToolTip(QStringLiteral("Only valid if compression is selected"));
    Help::setWhatsThisContext(Chart1, 10480);
    stl->addWidget(Label1, 0, 0);
    stl->addWidget(FileInProgress, 0, 1, 1, 3);
    stl->addWidget(Filecount, 1, 0);
    stl->addWidget(Label3, 1, 1);
    stl->addWidget(Label2, 1, 2);
    stl->addWidget(ProgressBar1, 2, 0, 1, 4);
    stl->addWidget(Status, 3, 0, 1, 4);
    stl->addWidget(Chart1, 0, 4, 4, 1);
    grid->addWidget(status, 1, 0, 1, 2);

    BackupFile1 = new TBackupFile(this);
    BackupFile1->setObjectName(QStringLiteral("BackupFile1"));
    // Bounded at both ends: 16 hardware threads still give 4, and a count below 1 gives 1.
    BackupFile1->setThreads(std::clamp(QThread::idealThreadCount(), 1, 4));
    // The handlers drop the sender, as there is one component per dialog. The bool is passed on by
    // reference, so the answer set in BackupFile1NeedDisk reaches the component.
    BackupFile1->OnProgress = [this](TBackupFile *, const QString &f, int p, bool &c) { BackupFile1Progress(f, p, c); };
    BackupFile1->OnNeedDisk = [this](TBackupFile *, quint16 d, bool &c) { BackupFile1NeedDisk(d, c); };

    connect(SpeedButton1, &QPushButton::clicked, this, &TBackup::SpeedButton1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TBackup::BitBtn2Click);
    connect(CancelBtn, &QPushButton::clicked, this, &TBackup::CancelBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TBackup::HelpBtnClick);
}

void TBackup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can get further show events, for instance after being minimized. The flag keeps
    // those from listing the files again and resetting the labels during a backup.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TBackup::closeEvent(QCloseEvent *event)
{
    // While the archive is written the window stays; Cancel ends the work.
    if (BackupFile1->Busy())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TBackup::FormShow()
{
    Chart1->setTitle(QStringLiteral("Compression %"));
    const QDir folder(TolvaVars::CompanyDatabase);
    // The empty name is tested first because QDir takes an empty path as the current directory,
    // which would exist and be listed as if it were the company's. setCurrent comes last, so the
    // process changes folder only when the others have passed.
    if (TolvaVars::CompanyDatabase.isEmpty() || !folder.exists() || !folder.isReadable()
        || !QDir::setCurrent(folder.absolutePath())) {
        qCWarning(lcAdmin) << "cannot list the company folder" << TolvaVars::CompanyDatabase;
        Dialogs::messageDlg(QStringLiteral("** Error: Cannot select files for backup. **\r"
                                           "You may not have sufficient access rights to\r"
                                           "backup and restore company files.\r"
                                           "Please check with your System Administrator"),
                            mtError, mbOK);
        // This lasts for the life of the dialog: FormShow runs once, and the only code that
        // enables the button again sits in BitBtn2Click, which the button itself starts.
        BitBtn1->setEnabled(false);
        return;
    }
    FileListBox1->clear();
    FilesToBackup->clear();
    const QStringList names = folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    for (const QString &name : names) {
        if (TBackupFile::LeftOut(name))
            continue;
        // The hidden list takes the bare name that BitBtn2Click later passes on, the visible box
        // the full path. Both are filled in the same pass, so what the user reads matches what is
        // archived.
        FileListBox1->addItem(name);
        paths << folder.absoluteFilePath(name);
    }
    Label2->setText(QStringLiteral("%1 Saved").arg(FileListBox1->count()));
    FilesToBackup->setPlainText(paths.join(u'\n'));
    Status->setText(QStringLiteral("Ready to backup data files for ") + TolvaVars::CompanyName);
    Filecount->setText(QStringLiteral("0 File(s)"));
    Chart1->setSlices(100, 0);
}

void TBackup::BitBtn2Click()
{
    if (BackupFile1->Busy())
        return;
    const QString destination = Destination->text();
    if (onDriveA(destination)) {
        // Asked before any button or cursor changes, so pressing Cancel here leaves the dialog as
        // it was.
        if (Dialogs::messageDlg(QStringLiteral("Drive A indicates a floppy drive - please insert a new empty disk"),
                                mtInformation, MsgDlgButtons(mbOK | mbCancel))
            != mrOk)
            return;
        BackupFile1->setMaxSize(1400000);
    } else {
        // The component is reused for every run, so the limit of an earlier floppy backup has to
        // be cleared.
        BackupFile1->setMaxSize(0);
    }
    CancelBtn->setEnabled(true);
    SpeedButton1->setEnabled(false);
    BitBtn1->setEnabled(false);   // no second operation while one runs
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Undoes the four settings above on every way out, including an exception from the backup. It
    // runs when the function ends, so Close stays disabled until the result message has been
    // answered.
    const auto idle = qScopeGuard([this] {
        SpeedButton1->setEnabled(true);
        CancelBtn->setEnabled(false);
        BitBtn1->setEnabled(true);
        QApplication::restoreOverrideCursor();
    });

    static const TCompressionLevel levels[] = {clNone, clDefault, clFastest, clMax};
    // The table follows the order of the radio buttons: index 2, Fastest, picks clFastest. A
    // negative index is raised to 0 and gives clNone. Reordering the captions in build means
    // reordering this table.
    BackupFile1->setCompressionLevel(levels[std::max(0, RadioGroup1->itemIndex())]);
    BackupFile1->setBackupMode(RadioGroup2->itemIndex() == 1 ? bmIncremental : bmAll);
    if (CheckBox1->isChecked()) {
        BackupFile1->setSaveFileID(true);
        BackupFile1->setBackupTitle(TolvaVars::CompanyName + u' '
                                    + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    }
    BackupFile1->setSetArchiveFlag(CheckBox2->isChecked());
    Status->setText(QStringLiteral("Backing up data files for ") + TolvaVars::CompanyName);

    QStringList sources, missing;
    const QDir folder(TolvaVars::CompanyDatabase);
    for (int i = 0; i < FileListBox1->count(); ++i) {
        // Bare names fit only while the company folder is current, which FormShow arranged. The
        // existence check builds the absolute path itself and does not depend on that.
        sources << FileListBox1->item(i)->text();
        // Listed when the window opened but gone since: never in the archive.
        if (!QFileInfo::exists(folder.absoluteFilePath(sources.last())))
            missing << folder.absoluteFilePath(sources.last());
    }
    const QString archive = archivePath(destination);
    if (!QFileInfo(archive).absoluteDir().exists())
        QDir().mkpath(QFileInfo(archive).absolutePath());
    QString message;
    const bool ok = BackupFile1->Backup(sources, archive);
    if (ok)
        message = QStringLiteral("Backup successful. Compression rate = %1 %").arg(BackupFile1->CompressionRate());
    else
        message = QStringLiteral("Backup failed or aborted");
    // Files that were gone when their turn came are not in the archive: the
    // user is told which, also when the rest of the backup succeeded.
    missing += BackupFile1->MissingFiles();
    // Copied before the file names are appended. With two files gone the message box lists both on
    // their own lines, while the status label gets only the short note after a semicolon.
    QString status = message;
    if (!missing.isEmpty()) {
        qCInfo(lcAdmin) << "backup left out files that no longer existed:" << missing;
        const QString note = QStringLiteral("%1 listed file(s) no longer existed and are not in the archive")
                                 .arg(missing.size());
        message += u'\r' + note + u':' + u'\r' + missing.join(u'\r');
        status += QStringLiteral("; ") + note;
    }
    Dialogs::showMessage(message);
    Status->setText(status);
}

void TBackup::BackupFile1Progress(const QString &Filename, int Percent, bool &)
{
    // While the total is still 0 the pie keeps its slices. After that a rate of 35 is drawn as 65
    // and 35, so the two always add up to 100. The unnamed flag is left as it came: stopping goes
    // through the Cancel button.
    if (BackupFile1->TotalSize() > 0) {
        const int rate = BackupFile1->CompressionRate();
        Chart1->setSlices(100 - rate, rate);
    }
    Filecount->setText(QStringLiteral("%1 Files").arg(BackupFile1->FilesDone()));
    FileInProgress->setText(QFileInfo(Filename).fileName());
    ProgressBar1->setValue(Percent);
}

void TBackup::BackupFile1NeedDisk(quint16 DiskID, bool &Continue)
{
    Continue = askForDisk(DiskID);
}

void TBackup::CancelBtnClick()
{
    askToCancel(*BackupFile1);
}

void TBackup::HelpBtnClick()
{
    Help::showContext(502100);
}

void TBackup::SpeedButton1Click()
{
    // done() closes the dialog without passing through closeEvent, so the busy test there does not
    // cover this button. BitBtn2Click disables it for the length of a backup instead.
    done(mrCancel);
}
