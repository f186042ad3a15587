#pragma once
#include <QWidget>

class GradientPanel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class TBackupFile;

// The archive component's own boxes (its error box and disk prompt) shown
// through the dialog service. The backup and restore dialogs install them.
void installBackupPrompts();

// The folder that stands for drive A: (VANTORELL_FLOPPY_DIR, else /media/floppy).
QString floppyFolder();
// The dialogs' own prompt for the next disk: true when OK was pressed.
bool askForDisk(quint16 disk);
// The dialogs' Cancel: while the component works, asks first and cancels on Yes.
void askToCancel(TBackupFile &file);

// The top bar of the backup and restore dialogs, added to their layout: a
// gradient panel with Close, the dialog's action, Cancel (disabled) and Help.
struct BackupTopBar {
    GradientPanel *panel;
    QPushButton *close, *action, *cancel, *help;
};
BackupTopBar addTopBar(QWidget *dialog, QVBoxLayout *outer, const char *panelName, const char *actionName,
                       const QString &actionText, const QString &actionHint);

// A titled group of radio buttons, one chosen: the platform's radio group.
class RadioGroup : public QWidget
{
    Q_OBJECT
public:
    RadioGroup(const QString &caption, const QStringList &items, int columns, QWidget *parent);
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton *button(int index) const { return m_buttons.value(index); }

private:
    QList<QRadioButton *> m_buttons;
};

// The compression pie: the original size (blue) and the part saved (aqua).
class CompressionPie : public QWidget
{
    Q_OBJECT
public:
    explicit CompressionPie(QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const { return m_title; }
    void setSlices(int original, int saved);
    int originalSlice() const { return m_original; }
    int savedSlice() const { return m_saved; }
    QSize sizeHint() const override { return {150, 150}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_title;
    int m_original = 100;
    int m_saved = 0;
};
