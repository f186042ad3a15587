/*
 * Supplies the window side of the backup component and the widgets its dialogs share. Once
 * installBackupPrompts has run, TBackupFile, which has no windows of its own, shows its errors and
 * disk requests through Dialogs; call it before an operation that may need them. The other helpers
 * are called by the dialogs directly. The two custom widgets keep their state in their own
 * members, and the pie redraws from its stored values on each paint.
 */
#include "admin/BackupPrompts.h"
#include "admin/BackupFile.h"
#include "platform/DialogService.h"
#include "widgets/GradientPanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

void installBackupPrompts()
{
    TBackupFile::setPrompts({
        [](const QString &message) { Dialogs::messageDlg(message, mtError, mbOK); },
        [](const QString &message) {
            return Dialogs::messageDlg(message, mtInformation, MsgDlgButtons(mbOK | mbCancel)) == mrOk;
        },
    });
}

QString floppyFolder()
{
    // A variable that is set but empty counts as unset, so the default folder is used then too.
    const QString dir = qEnvironmentVariable("VANTORELL_FLOPPY_DIR");
    return dir.isEmpty() ? QStringLiteral("/media/floppy") : dir;
}

bool askForDisk(quint16 disk)
{
    return Dialogs::messageDlg(QStringLiteral("Please insert disk %1 and click OK to continue").arg(disk), mtInformation,
                               MsgDlgButtons(mbOK | mbCancel))
           == mrOk;
}

void askToCancel(TBackupFile &file)
{
    // Busy is tested first, so no question appears when nothing is running. Cancel only clears the
    // running flag and does not wait for the operation to end.
    if (file.Busy()
        && Dialogs::messageDlg(QStringLiteral("Do you want to abort the operation"), mtConfirmation, mbYesNo) == mrYes)
        file.Cancel();
}

BackupTopBar addTopBar(QWidget *dialog, QVBoxLayout *outer, const char *panelName, const char *actionName,
                       const QString &actionText, const QString &actionHint)
{
    BackupTopBar bar{};
    bar.panel = new GradientPanel(dialog);
    bar.panel->setObjectName(QLatin1String(panelName));
    auto *row = new QHBoxLayout(bar.panel);
    auto button = [&](const char *name, const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, bar.panel);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        // Keeps Enter pressed elsewhere in the dialog from triggering one of these buttons.
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    bar.close = button("SpeedButton1", QStringLiteral("&Close"), QStringLiteral("Click to close window"));
    bar.action = button(actionName, actionText, actionHint);
    bar.cancel = button("CancelBtn", QStringLiteral("C&ancel"), QStringLiteral(" Cancel this operation"));
    bar.help = button("HelpBtn", QStringLiteral("&Help"), QStringLiteral("Show the help topic for this screen"));
    row->addStretch();
    // Starts disabled; the dialog must enable it while an operation runs.
    bar.cancel->setEnabled(false);
    outer->addWidget(bar.panel);
    return bar;
}

RadioGroup::RadioGroup(const QString &caption, const QStringList &items, int columns, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new QGroupBox(caption, this);
    outer->addWidget(box);
    auto *grid = new QGridLayout(box);
    // Rounds up and fills column by column: 5 items in 2 columns give 3 rows, items 0 to 2 on the
    // left, 3 and 4 on the right. columns must not be 0.
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), box);
        m_buttons << b;
        grid->addWidget(b, i % rows, i / rows);
    }
    setItemIndex(0);
}

int RadioGroup::itemIndex() const
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i)->isChecked())
            return i;
    }
    return -1;
}

void RadioGroup::setItemIndex(int index)
{
    // An index out of range yields null and leaves the selection as it was, so -1 does not clear
    // it.
    if (QRadioButton *b = m_buttons.value(index))
        b->setChecked(true);
}

CompressionPie::CompressionPie(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(120, 120);
}

void CompressionPie::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void CompressionPie::setSlices(int original, int saved)
{
    m_original = original;
    m_saved = saved;
    update();
}

void CompressionPie::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect titleRect(0, 0, width(), fontMetrics().height() + 4);
    p.drawText(titleRect, Qt::AlignCenter, m_title);
    const int side = std::max(10, std::min(width(), height() - titleRect.height()) - 8);
    const QRect pie((width() - side) / 2, titleRect.bottom() + 4, side, side);
    // At least 1, so two zero values do not divide by zero; the pie is then all cyan.
    const int total = std::max(1, m_original + m_saved);
    // Qt measures pie angles in sixteenths of a degree, 5760 to the circle. With 75 and 25 the
    // blue slice spans 4320, counterclockwise from twelve o'clock, and cyan takes the remaining
    // 1440.
    const int originalSpan = 360 * 16 * std::max(0, m_original) / total;
    p.setPen(Qt::black);
    if (originalSpan > 0) {
        p.setBrush(QColor(0, 0, 255));
        p.drawPie(pie, 90 * 16, originalSpan);
    }
    if (originalSpan < 360 * 16) {
        p.setBrush(QColor(0, 255, 255));
        p.drawPie(pie, 90 * 16 + originalSpan, 360 * 16 - originalSpan);
    }
}
