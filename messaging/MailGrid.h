#pragma once
#include "widgets/DbGrid.h"

#include <QStyledItemDelegate>

class TMainMailForm;

// The mail window's message grid: cells drawn with the row's marks (bold
// while unread, red or blue by priority, the priority, attachment and state
// icons), icon titles over the first two columns, and a row dragged onto
// the folder tree to file it; the Delete key deletes the current row.
//
// The columns after the shown ones (Read, Retrrieved, Delete) are hidden:
// the drawing reads the row's marks from them.
class MailGrid : public DbGrid
{
    Q_OBJECT

public:
    static inline const char *RowMimeType = "application/x-vantorell-mail-row";

    MailGrid(TMainMailForm *form, QWidget *parent = nullptr);
    // The number of columns the user sees (the rest are the hidden marks).
    int shownColumns() const { return m_shownColumns; }
    void setShownColumns(int n) { m_shownColumns = n; }
    // The column of a field among all of them; -1 when absent.
    int columnOf(const QString &field) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    TMainMailForm *m_form;
    QPoint m_pressAt;
    bool m_pressed = false;
    int m_shownColumns = 0;
};

class MailGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit MailGridDelegate(MailGrid *grid);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    MailGrid *m_grid;
};
