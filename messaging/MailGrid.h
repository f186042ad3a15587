#pragma once
#include "widgets/DbGrid.h"

#include <QDialog>
#include <QStyledItemDelegate>

class QCheckBox;
class QListWidget;
class QPushButton;
class QToolButton;
class TMainMailForm;

// The grid's column chooser ("Select columns"): a check box for each of the
// grid's columns, shown by its title, or by its field name while "[With the
// real field name]" is ticked. "&OK" with no column ticked is refused with
// "At least one column must be visible!" and the chooser stays open.
class MailColumnChooser : public QDialog
{
    Q_OBJECT

public:
    // One entry per column: its title and its field name.
    struct Column {
        QString title;
        QString fieldName;
        bool visible = true;
    };
    MailColumnChooser(const QList<Column> &columns, QWidget *parent = nullptr);
    // Whether each column is ticked, in order.
    QList<bool> visible() const;

    QListWidget *ColumnList;
    QCheckBox *RealNames;
    QPushButton *OkButton;

private:
    void showNames();
    void okClick();
    QList<Column> m_columns;
};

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
    // The title arrow in the top left cell: it opens the column chooser,
    // which shows or hides the columns the user sees.
    QToolButton *titleArrow() const { return m_titleArrow; }
    void chooseColumns();
    // The width a date column needs to show its whole text (date and time)
    // in the grid's font, bold as an unread row is, and at least minimum.
    int dateColumnWidth(int minimum) const;

protected:
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    TMainMailForm *m_form;
    QToolButton *m_titleArrow;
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
