#include "admin/BackupPrompts.h"
#include "admin/BackupFile.h"
#include "platform/DialogService.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPainter>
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

RadioGroup::RadioGroup(const QString &caption, const QStringList &items, int columns, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new QGroupBox(caption, this);
    outer->addWidget(box);
    auto *grid = new QGridLayout(box);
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
    const int total = std::max(1, m_original + m_saved);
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
