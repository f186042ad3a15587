/*
 * Builds the restore dialog, in which the user browses to an archive, sees its contents and has it
 * unpacked. A change of folder refills the folder and archive lists; choosing an archive reads its
 * title and file details through the archive component, and the Restore button passes that archive
 * to the same component with the chosen mode and path. The component's counts after reading an
 * archive feed the labels, so an archive is read before it is restored. UpdateControls works out
 * from the selection, the path choice and the busy state which controls may be used.
 */
#include "admin/DataRest.h"
#include "admin/ArchiveFormat.h"
#include "admin/BackupFile.h"
#include "admin/BackupPrompts.h"
#include "admin/Logging.h"
#include "core/FormLook.h"
#include "platform/DialogService.h"
#include "platform/Help.h"
#include "platform/Paths.h"
#include "widgets/GradientPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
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
#include <QRadioButton>
#include <QScopeGuard>

#include <cmath>

// setDirectory and UpdateControls touch widgets that build creates, so build has to come first.
// The program folder serves as the first folder to browse and as the proposed text for the other
// path, which stays disabled until that choice is made.
TRestoreDlg::TRestoreDlg(QWidget *parent) : QDialog(parent)
{
    installBackupPrompts();
    build();
    applyFormLook(this);
    setDirectory(Paths::programDir());
    EdPath->setText(Paths::programDir());
    UpdateControls();
    QApplication::restoreOverrideCursor();
}

TRestoreDlg::~TRestoreDlg() = default;

void TRestoreDlg::build()
{
    setObjectName(QStringLiteral("RestoreDlg"));
    setWindowTitle(QStringLiteral("Restore Data Files"));
    resize(528, 445);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    const BackupTopBar bar = addTopBar(this, outer, "JvGradient4", "RestoreBitBtn", QStringLiteral("&Restore"), QStringLiteral("Begin restore of files"));
    JvGradient4 = bar.panel;
    SpeedButton1 = bar.close;
    RestoreBitBtn = bar.action;
    CancelBtn = bar.cancel;
    HelpBtn = bar.help;
    Help::setWhatsThisContext(RestoreBitBtn, 10415);

    auto *body = new QWidget(this);
    auto *grid = new QGridLayout(body);
    outer->addWidget(body, 1);

    grid->addWidget(new QLabel(QStringLiteral("Restore Files From:"), body), 0, 0);
    DriveComboBox1 = new QComboBox(body);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setToolTip(QStringLiteral(" Disk drive to restore from"));
    Help::setWhatsThisContext(DriveComboBox1, 10425);
    DriveComboBox1->addItem(QStringLiteral("/"));
    DriveComboBox1->addItem(QDir::homePath());
    // The shown text carries the a: prefix, so the real folder is stored as item data. The two
    // entries above have no data and their text is the path; whoever reads this box must handle
    // both kinds.
    DriveComboBox1->addItem(QStringLiteral("a: ") + floppyFolder(), floppyFolder());
    grid->addWidget(DriveComboBox1, 1, 0);
    DirectoryListBox1 = new QListWidget(body);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setToolTip(QStringLiteral(" Folder which contains archive"));
    Help::setWhatsThisContext(DirectoryListBox1, 10435);
    auto *folderColumn = new QWidget(body);
    auto *fl = new QVBoxLayout(folderColumn);
    fl->setContentsMargins(0, 0, 0, 0);
    m_folderLabel = new QLabel(folderColumn);
    m_folderLabel->setObjectName(QStringLiteral("FolderLabel"));
    m_folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fl->addWidget(m_folderLabel);
    fl->addWidget(DirectoryListBox1);
    grid->addWidget(folderColumn, 2, 0);
    FileListBox1 = new QListWidget(body);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setToolTip(QStringLiteral(" Available backup archives"));
    Help::setWhatsThisContext(FileListBox1, 10445);
    grid->addWidget(FileListBox1, 3, 0);

    auto *info = new QWidget(body);
    auto *il = new QGridLayout(info);
    il->setContentsMargins(0, 0, 0, 0);
    il->addWidget(new QLabel(QStringLiteral("Archive title:"), info), 0, 0);
    ArchiveTitleEdit = new QLineEdit(info);
    ArchiveTitleEdit->setObjectName(QStringLiteral("ArchiveTitleEdit"));
    ArchiveTitleEdit->setReadOnly(true);
    ArchiveTitleEdit->setToolTip(QStringLiteral("Title stored with the backup"));
    Help::setWhatsThisContext(ArchiveTitleEdit, 10455);
    il->addWidget(ArchiveTitleEdit, 0, 1);
    il->addWidget(new QLabel(QStringLiteral("Content:"), info), 1, 0);
    ArchiveContentEdit = new QLineEdit(info);
    ArchiveContentEdit->setObjectName(QStringLiteral("ArchiveContentEdit"));
    ArchiveContentEdit->setReadOnly(true);
    ArchiveContentEdit->setToolTip(QStringLiteral("Number of files in archive"));
    Help::setWhatsThisContext(ArchiveContentEdit, 10465);
    il->addWidget(ArchiveContentEdit, 1, 1);
    MeFiles = new QPlainTextEdit(info);
    MeFiles->setObjectName(QStringLiteral("MeFiles"));
    MeFiles->setReadOnly(true);
    MeFiles->setLineWrapMode(QPlainTextEdit::NoWrap);
    MeFiles->setToolTip(QStringLiteral("Contents of selected archive"));
    Help::setWhatsThisContext(MeFiles, 10475);
    il->addWidget(MeFiles, 2, 0, 1, 2);
    grid->addWidget(info, 0, 1, 3, 1);

    rgRestoreMode = new RadioGroup(QStringLiteral("Restore mode"),
                                   {QStringLiteral("All"), QStringLiteral("No Overwrite"), QStringLiteral("Newer"),
                                    QStringLiteral("Existing"), QStringLiteral("Existing Newer")},
                                   2, body);
    rgRestoreMode->setObjectName(QStringLiteral("rgRestoreMode"));
    rgRestoreMode->setToolTip(QStringLiteral("Selective restore options"));
    Help::setWhatsThisContext(rgRestoreMode, 10485);
    grid->addWidget(rgRestoreMode, 3, 1);

    auto *gbRestorepath = new QGroupBox(QStringLiteral("Restore path"), body);
    gbRestorepath->setObjectName(QStringLiteral("gbRestorepath"));
    Help::setWhatsThisContext(gbRestorepath, 10280);
    auto *pl = new QGridLayout(gbRestorepath);
    rbOrigpath = new QRadioButton(QStringLiteral("Original path (overwrite original files)"), gbRestorepath);
    rbOrigpath->setObjectName(QStringLiteral("rbOrigpath"));
    // Checked before the toggled signals are connected, so this does not reach UpdateControls. The
    // constructor's own call sets the first state of the path controls.
    rbOrigpath->setChecked(true);
    rbOrigpath->setToolTip(QStringLiteral("Restore back to original directory"));
    Help::setWhatsThisContext(rbOrigpath, 10486);
    // Both buttons share the group box as parent, which makes Qt keep exactly one of them checked.
    // Moving one to another parent would let both be on.
    rbOtherPath = new QRadioButton(QStringLiteral("Other path:"), gbRestorepath);
    rbOtherPath->setObjectName(QStringLiteral("rbOtherPath"));
    rbOtherPath->setToolTip(QStringLiteral("Restore to a different directory"));
    Help::setWhatsThisContext(rbOtherPath, 10487);
    EdPath = new QLineEdit(gbRestorepath);
    EdPath->setObjectName(QStringLiteral("EdPath"));
    EdPath->setToolTip(QStringLiteral(" Directory to restore to"));
    Help::setWhatsThisContext(EdPath, 10488);
    RestorePathButton = new QPushButton(QStringLiteral("..."), gbRestorepath);
    RestorePathButton->setObjectName(QStringLiteral("RestorePathButton"));
    RestorePathButton->setToolTip(QStringLiteral("Browse Data Path"));
    CbFullPath = new QCheckBox(QStringLiteral("Restore full path"), gbRestorepath);
    CbFullPath->setObjectName(QStringLiteral("CbFullPath"));
    CbFullPath->setToolTip(QStringLiteral(" Re-create original directory structure"));
    Help::setWhatsThisContext(CbFullPath, 10489);
    pl->addWidget(rbOrigpath, 0, 0, 1, 3);
    pl->addWidget(rbOtherPath, 1, 0);
    pl->addWidget(EdPath, 1, 1);
    pl->addWidget(RestorePathButton, 1, 2);
    pl->addWidget(CbFullPath, 2, 1);
    grid->addWidget(gbRestorepath, 4, 0, 1, 2);

    auto *status = new QGroupBox(QStringLiteral("Status"), body);
    auto *stl = new QGridLayout(status);
    Label1 = new QLabel(QStringLiteral("File in progress "), status);
    FileInProgress = new QLabel(status);
    FileInProgress->setObjectName(QStringLiteral("FileInProgress"));
    Filecount = new QLabel(QStringLiteral("0 Files"), status);
    Filecount->setObjectName(QStringLiteral("Filecount"));
    Label5 = new QLabel(QStringLiteral("of"), status);
    Label6 = new QLabel(QStringLiteral("0 Restored"), status);
    Label6->setObjectName(QStringLiteral("Label6"));
    ProgressBar1 = new QProgressBar(status);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    // Hidden between restores but its place kept, so that showing it moves
    // nothing (the window would grow and every control below shift).
    QSizePolicy barPolicy = ProgressBar1->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    ProgressBar1->setSizePolicy(barPolicy);
    ProgressBar1->hide();
    Help::setWhatsThisContext(ProgressBar1, 10495);
    stl->addWidget(Label1, 0, 0);
    stl->addWidget(FileInProgress, 0, 1, 1, 2);
    stl->addWidget(Filecount, 1, 0);
    stl->addWidget(Label5, 1, 1);
    stl->addWidget(Label6, 1, 2);
    stl->addWidget(ProgressBar1, 2, 0, 1, 3);
    grid->addWidget(status, 5, 0, 1, 2);

    Backupfile1 = new TBackupFile(this);
    Backupfile1->setObjectName(QStringLiteral("Backupfile1"));
    Backupfile1->setBackupMode(bmIncremental);
    Backupfile1->setSetArchiveFlag(true);
    Backupfile1->OnProgress = [this](TBackupFile *, const QString &f, int p, bool &) { Backupfile1Progress(f, p); };
    Backupfile1->OnNeedDisk = [this](TBackupFile *, quint16 d, bool &c) { Backupfile1NeedDisk(d, c); };
    // A company that anyone has open is not replaced under them.
    Backupfile1->OnRestoreFile = [this](TBackupFile *, QString &target, qint32, bool &doRestore) {
        const QFileInfo fi(target);
        if (doRestore && TBackupFile::IsCompanyDatabase(fi.fileName()) && TBackupFile::CompanyInUse(fi.absolutePath())) {
            Dialogs::messageDlg(QStringLiteral("The company in %1 is open. It can be restored once every user "
                                               "(this program included) has closed it.")
                                    .arg(fi.absolutePath()),
                                mtWarning, mbOK);
            doRestore = false;
            Backupfile1->Cancel();
        }
    };

    connect(SpeedButton1, &QPushButton::clicked, this, &TRestoreDlg::SpeedButton1Click);
    connect(RestoreBitBtn, &QPushButton::clicked, this, &TRestoreDlg::RestoreBitBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TRestoreDlg::CancelBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TRestoreDlg::HelpBtnClick);
    connect(RestorePathButton, &QPushButton::clicked, this, &TRestoreDlg::RestorePathButtonClick);
    // One click toggles both buttons and so runs UpdateControls twice. That does no harm, as it
    // only derives the enabled states from what is checked at the time.
    connect(rbOrigpath, &QRadioButton::toggled, this, &TRestoreDlg::UpdateControls);
    connect(rbOtherPath, &QRadioButton::toggled, this, &TRestoreDlg::UpdateControls);
    // activated comes only from the user's choice, not from setCurrentIndex. setDirectory can
    // therefore set this box without calling itself again.
    connect(DriveComboBox1, &QComboBox::activated, this, [this](int i) {
        const QVariant data = DriveComboBox1->itemData(i);
        setDirectory(data.isValid() ? data.toString() : DriveComboBox1->itemText(i));
    });
    connect(DirectoryListBox1, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        // The entry .. needs no case of its own: in /srv/data it gives /srv/data/.., which
        // setDirectory cleans to /srv. An absolute path entry would be taken as it is.
        setDirectory(QDir(m_directory).absoluteFilePath(item->text()));
    });
    connect(FileListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means that nothing is selected, and then only the buttons are brought up to date.
        // During a restore a new selection is not read either, since the component is still
        // working on another archive.
        if (row >= 0 && !Backupfile1->Busy())
            FileListBox1Click();
        else
            UpdateControls();
    });
}

void TRestoreDlg::closeEvent(QCloseEvent *event)
{
    if (Backupfile1->Busy())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TRestoreDlg::setDirectory(const QString &folder)
{
    // Browsing changes the current directory of the whole process, so it is refused while the
    // component works.
    if (Backupfile1->Busy())
        return;
    const QDir dir(folder);
    m_directory = QDir::cleanPath(dir.absolutePath());
    // Browsing makes the browsed folder the current one.
    QDir::setCurrent(m_directory);
    // A long path is shortened in its middle to 240 pixels, which keeps the label from widening
    // the window. The tooltip has the full text.
    m_folderLabel->setText(QFontMetrics(m_folderLabel->font()).elidedText(m_directory, Qt::ElideMiddle, 240));
    m_folderLabel->setToolTip(m_directory);
    // The drive box shows the drive the folder lies on: the longest of its
    // places that holds the folder.
    int drive = -1;
    qsizetype longest = -1;
    for (int i = 0; i < DriveComboBox1->count(); ++i) {
        const QVariant data = DriveComboBox1->itemData(i);
        const QString root = QDir::cleanPath(data.isValid() ? data.toString() : DriveComboBox1->itemText(i));
        // The slash added to the root keeps /home/user2 from counting as inside /home/user. The
        // root folder needs its own test, because adding a slash to it would give two slashes and
        // match nothing.
        const bool holds = m_directory == root || root == QLatin1String("/")
                           || m_directory.startsWith(root + u'/');
        // For /home/user/data both / (length 1) and /home/user (length 10) hold the folder, and
        // the longer wins whatever the order of the entries. Since longest starts at -1, the first
        // match is taken even at length 1.
        if (holds && root.size() > longest) {
            longest = root.size();
            drive = i;
        }
    }
    DriveComboBox1->setCurrentIndex(drive);
    DirectoryListBox1->clear();
    if (m_directory != QLatin1String("/"))
        DirectoryListBox1->addItem(QStringLiteral(".."));
    DirectoryListBox1->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
    // Clearing the list and resetting its row would otherwise fire currentRowChanged while the
    // list is half rebuilt. The block lasts to the end of the function, so UpdateControls is
    // called by hand below, once the list is complete.
    const QSignalBlocker quiet(FileListBox1);
    FileListBox1->clear();
    QStringList archives;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        if (name.endsWith(QLatin1String(".bck"), Qt::CaseInsensitive))
            archives << name;
    }
    FileListBox1->addItems(archives);
    // No archive is chosen after a change of folder, which leaves Restore disabled until the user
    // picks one.
    FileListBox1->setCurrentRow(-1);
    UpdateControls();
}

QString TRestoreDlg::selectedArchive() const
{
    // An empty string stands for no selection, and the callers test for it. The path is joined
    // with m_directory, not the current directory, so it stays right if other code changes the
    // latter.
    const QListWidgetItem *item = FileListBox1->currentItem();
    return item ? QDir(m_directory).absoluteFilePath(item->text()) : QString();
}

void TRestoreDlg::UpdateControls()
{
    // Relies on Busy() as it is at the moment of the call, so it must be called again after a
    // restore ends; until then the button stays off.
    RestoreBitBtn->setEnabled(!selectedArchive().isEmpty() && !Backupfile1->Busy());
    const bool other = rbOtherPath->isChecked();
    EdPath->setEnabled(other);
    RestorePathButton->setEnabled(EdPath->isEnabled() && !Backupfile1->Busy());
    CbFullPath->setEnabled(other);
}

void TRestoreDlg::FileListBox1Click()
{
    const QString archive = selectedArchive();
    if (archive.isEmpty() || Backupfile1->Busy())
        return;
    // Emptied before the archive is read, so that a failed read does not leave the file list of
    // the archive chosen before.
    MeFiles->clear();
    QStringList details;
    QString title;
    try {
        Backupfile1->GetArchiveInfo(archive, &details, title);
    } catch (const EBackupAbort &) {
        return;   // reported by the component
    }
    ArchiveTitleEdit->setText(title);
    ArchiveTitleEdit->setCursorPosition(0);   // shown from its start
    // Without a title the content line is emptied and the file box stays as cleared above.
    if (title.isEmpty()) {
        ArchiveContentEdit->clear();
    } else {
        // The totals are read after GetArchiveInfo, which took in this archive. nearbyint rounds
        // halves to the even number in the default mode: 2560 bytes are 2.5 KB and show as 2,
        // while 3584 bytes are 3.5 KB and show as 4.
        const double kb = std::nearbyint(double(Backupfile1->TotalSize()) / 1024.0);
        ArchiveContentEdit->setText(QStringLiteral("%1 files, %2 KB total").arg(Backupfile1->FileCount()).arg(qint64(kb)));
        ArchiveContentEdit->setCursorPosition(0);
        QStringList lines;
        for (const QString &line : std::as_const(details)) {
            // Each entry is path, tab, DOS time stamp, equals sign, size. The equals sign is
            // searched for only after the tab, because a path may contain one. In a=b.db, tab,
            // 1000=2048 the tab is at 6 and the sign at 11, so mid(7, 4) gives 1000 and the rest
            // gives 2048.
            const qsizetype tab = line.indexOf(u'\t');
            const qsizetype eq = line.indexOf(u'=', tab + 1);
            const QString path = line.left(tab);
            const QDateTime when = ArchiveFormat::fromDosDateTime(line.mid(tab + 1, eq - tab - 1).toInt());
            const QString date = QLocale().toString(when.date(), QLocale::ShortFormat);
            lines << path + QStringLiteral(" from ") + date + QStringLiteral(", ") + line.mid(eq + 1) + QStringLiteral(" bytes");
        }
        if (lines.isEmpty())
            lines << QStringLiteral("No extended file information in this archive");
        MeFiles->setPlainText(lines.join(u'\n'));
    }
    UpdateControls();
}

void TRestoreDlg::RestoreBitBtnClick()
{
    const QString archive = selectedArchive();
    if (archive.isEmpty() || Backupfile1->Busy())
        return;
    // Must be refused, because an empty path is what the original-path choice passes to Restore
    // below: a blank box would send the files back over the originals. Checked before any control
    // changes, so returning needs no clean-up.
    if (rbOtherPath->isChecked() && EdPath->text().trimmed().isEmpty()) {
        Dialogs::showMessage(QStringLiteral("Please enter a target path"));
        return;
    }
    // FileCount comes from the reading done when the archive was selected. Together with the count
    // on its left the line reads as files done out of files in the archive.
    Label6->setText(QStringLiteral("%1 Restored").arg(Backupfile1->FileCount()));
    QApplication::setOverrideCursor(Qt::BusyCursor);
    SpeedButton1->setEnabled(false);
    CancelBtn->setEnabled(true);

    static const TRestoreMode modes[] = {rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer};
    // The table follows the order of the captions in build, so index 2, Newer, gives rmNewer. A
    // negative index is raised to 0, which gives rmAll.
    Backupfile1->setRestoreMode(modes[std::max(0, rgRestoreMode->itemIndex())]);
    const QString path = rbOrigpath->isChecked() ? QString() : EdPath->text();
    // The box keeps its check mark while disabled, so isEnabled is asked too. A tick left from the
    // other-path choice then has no effect when restoring to the original path.
    Backupfile1->setRestoreFullPath(CbFullPath->isEnabled() && CbFullPath->isChecked());
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // Switched off by hand because UpdateControls is not called before the component starts, and
    // would not find it busy yet.
    RestorePathButton->setEnabled(false);
    RestoreBitBtn->setEnabled(false);

    bool ok = false;
    try {
        // A failure can come back as false or as an exception. Both leave ok false and go on
        // below, so the controls and cursor are restored on either way; the exception shows its
        // own box before the general one.
        ok = Backupfile1->Restore(archive, path);
    } catch (const EBackupFile &e) {
        qCWarning(lcAdmin) << "restore of" << archive << "failed:" << e.Message;
        Dialogs::messageDlg(QStringLiteral("The restore operation failed!\rPlease ensure that all users\r"
                                           "are logged out from this company\rbefore attempting to restore files"),
                            mtError, mbOK);
    }
    Label1->clear();
    FileInProgress->clear();
    if (ok) {
        FileInProgress->setText(QStringLiteral("Restore successfully finished"));
        Dialogs::showMessage(QStringLiteral("Restore successfully finished, %1 files of %2 restored")
                                 .arg(Backupfile1->FilesDone())
                                 .arg(Backupfile1->FileCount()));
    } else {
        FileInProgress->setText(QStringLiteral("Restore failed or canceled"));
        Dialogs::showMessage(QStringLiteral("Restore failed or user has canceled"));
    }
    // Called after Restore has returned and the component is idle. It puts Restore and the browse
    // button back according to the selection and the path choice, not simply on.
    UpdateControls();
    ProgressBar1->hide();
    QApplication::restoreOverrideCursor();
    CancelBtn->setEnabled(false);
    SpeedButton1->setEnabled(true);
}

void TRestoreDlg::Backupfile1Progress(const QString &Filename, int Percent)
{
    Filecount->setText(QStringLiteral("%1 Files").arg(Backupfile1->FilesDone()));
    // The bar shows only from the start to the end of a restore. Progress reported at another time
    // changes the labels and leaves the hidden bar alone.
    if (ProgressBar1->isVisible())
        ProgressBar1->setValue(Percent);
    // At 99 percent the file name is still shown; from 100 on the text says that writing goes on,
    // until RestoreBitBtnClick replaces it with the result.
    FileInProgress->setText(Percent >= 100 ? QStringLiteral("Writing to Disk ...... ") : QFileInfo(Filename).fileName());
}

void TRestoreDlg::Backupfile1NeedDisk(quint16 DiskID, bool &Continue)
{
    Continue = askForDisk(DiskID);
}

void TRestoreDlg::CancelBtnClick()
{
    askToCancel(*Backupfile1);
}

void TRestoreDlg::HelpBtnClick()
{
    Help::showContext(502200);
}

void TRestoreDlg::SpeedButton1Click()
{
    // done() closes without going through closeEvent and its busy test. RestoreBitBtnClick
    // therefore keeps this button disabled while files are restored.
    done(mrCancel);
}

void TRestoreDlg::RestorePathButtonClick()
{
    // The typed path is offered as the starting folder only if it exists. The same variable brings
    // back the choice, and EdPath changes only when chooseFolder returns true, so a cancelled box
    // keeps what was typed.
    QString folder = QDir(EdPath->text()).exists() ? EdPath->text() : QString();
    if (Dialogs::chooseFolder(folder))
        EdPath->setText(folder);
}
