#pragma once
#include <QDialog>

class GradientPanel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class RadioGroup;
class TBackupFile;

// "Restore Data Files": browses for "*.bck" archives, shows an archive's
// title and file details, and restores it to the original paths or below
// another folder by the chosen restore mode. The drive box lists the file
// system's root, the home folder and drive A: (the folder that
// VANTORELL_FLOPPY_DIR names); the folder list shows the folders of the
// current one ("..", the parent, first) and is entered by activating an item.
class TRestoreDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TRestoreDlg(QWidget *parent = nullptr);
    ~TRestoreDlg() override;

    GradientPanel *JvGradient4 = nullptr;
    QPushButton *SpeedButton1 = nullptr;   // Close
    QPushButton *RestoreBitBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HelpBtn = nullptr;
    QComboBox *DriveComboBox1 = nullptr;
    QListWidget *DirectoryListBox1 = nullptr;
    QListWidget *FileListBox1 = nullptr;
    QLineEdit *ArchiveTitleEdit = nullptr;
    QLineEdit *ArchiveContentEdit = nullptr;
    QPlainTextEdit *MeFiles = nullptr;
    RadioGroup *rgRestoreMode = nullptr;
    QRadioButton *rbOrigpath = nullptr;
    QRadioButton *rbOtherPath = nullptr;
    QLineEdit *EdPath = nullptr;
    QPushButton *RestorePathButton = nullptr;
    QCheckBox *CbFullPath = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *FileInProgress = nullptr;
    QLabel *Filecount = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    TBackupFile *Backupfile1 = nullptr;

    // The folder the folder list shows; showing another clears the selection.
    QString directory() const { return m_directory; }
    void setDirectory(const QString &folder);

    void UpdateControls();
    void FileListBox1Click();
    void RestoreBitBtnClick();
    void Backupfile1Progress(const QString &Filename, int Percent);
    void Backupfile1NeedDisk(quint16 DiskID, bool &Continue);
    void CancelBtnClick();
    void HelpBtnClick();
    void SpeedButton1Click();
    void RestorePathButtonClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    QString selectedArchive() const;
    QString m_directory;
    QLabel *m_folderLabel = nullptr;   // the folder the folder list shows
};
