#pragma once
#include <QDialog>

class CompressionPie;
class GradientPanel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class RadioGroup;
class TBackupFile;

// "Backup Data Files": archives every file of the open company's data folder.
// A destination on drive A: ("a:\...") is the floppy drive, split into disks
// of 1400000 bytes; on this platform drive A: is the folder that
// VANTORELL_FLOPPY_DIR names (default /media/floppy).
class TBackup : public QDialog
{
    Q_OBJECT

public:
    explicit TBackup(QWidget *parent = nullptr);
    ~TBackup() override;

    // The archive file a destination names (drive A: mapped to its folder).
    static QString archivePath(const QString &destination);

    GradientPanel *JvGradient2 = nullptr;
    QPushButton *SpeedButton1 = nullptr;   // Close
    QPushButton *BitBtn1 = nullptr;        // Backup
    QPushButton *CancelBtn = nullptr;
    QPushButton *HelpBtn = nullptr;
    QPlainTextEdit *FilesToBackup = nullptr;
    QListWidget *FileListBox1 = nullptr;
    QLineEdit *Destination = nullptr;
    RadioGroup *RadioGroup1 = nullptr;     // compression level
    QCheckBox *CheckBox1 = nullptr;        // Save File Details
    QCheckBox *CheckBox2 = nullptr;        // Set Archive Flags
    RadioGroup *RadioGroup2 = nullptr;     // backup mode
    QLabel *Label1 = nullptr;
    QLabel *FileInProgress = nullptr;
    QLabel *Filecount = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label2 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Status = nullptr;
    CompressionPie *Chart1 = nullptr;
    TBackupFile *BackupFile1 = nullptr;

    void FormShow();
    void BitBtn2Click();
    void BackupFile1Progress(const QString &Filename, int Percent, bool &Continue);
    void BackupFile1NeedDisk(quint16 DiskID, bool &Continue);
    void CancelBtnClick();
    void HelpBtnClick();
    void SpeedButton1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    bool m_shown = false;
};
