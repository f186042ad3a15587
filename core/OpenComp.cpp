/*
 * Lets the user pick a company from a one-column list or ask for a new one, and reports the choice
 * as the dialog's result without opening or creating anything. Row 0 of the grid is a painted
 * title, so companies start at row 1. The list is filled through setCell, while CompanyCount
 * separately says how many rows may be chosen. Open, Return and a double click all meet in
 * chooseSelected, which ends with mrOk; Create ends with mrYes and Cancel with mrCancel. After
 * mrOk the choice is read with selectedRow and cell.
 */
#include "core/OpenComp.h"

#include "core/FormLook.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "widgets/GradientPanel.h"

#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Counts the title row, so ten rows are left for companies; setCell adds more when needed.
constexpr int GridRows = 11;
constexpr int ColumnWidth = 446;
constexpr int TitleRowHeight = 20;
constexpr int CompanyRowHeight = 24;

// Draws the title row (row 0): the title colour with "Company" in white bold,
// 10 pixels right of and 4 pixels below the cell's top left corner. Other
// rows are drawn as usual.
class TitleRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.row() != 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The view uses the same painter for the other cells, so the white pen and bold font must
        // not outlast this cell.
        painter->save();
        painter->fillRect(option.rect, TOpenComp::titleRowColor());
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(Qt::white);
        const QFontMetrics metrics(bold);
        // drawText takes the baseline and not the top of the text, hence the added ascent: with an
        // ascent of 12 the baseline lies 16 pixels below the cell's top.
        painter->drawText(option.rect.topLeft() + QPoint(10, 4 + metrics.ascent()), QStringLiteral("Company"));
        painter->restore();
    }
};

}

QColor TOpenComp::titleRowColor()
{
    return QColor(128, 0, 64);
}

TOpenComp::TOpenComp(QWidget *owner) : QDialog(owner)
{
    // The grid must exist before FormCreate selects a row in it.
    build();
    FormCreate();
}

TOpenComp::~TOpenComp() = default;

void TOpenComp::build()
{
    setObjectName(QStringLiteral("OpenComp"));
    setWindowTitle(QStringLiteral("Create/Open Company"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint);

    // The top bar places its buttons by position, as the caller moves them.
    TopPanel = new GradientPanel(this);
    TopPanel->setFixedHeight(40);
    auto button = [this](const QString &caption, const QString &hint, int left) {
        auto *b = new QPushButton(caption, TopPanel);
        b->setToolTip(hint);
        // Buttons in a dialog are auto-default unless told otherwise, and the focused one would
        // then take over Return. With this off, Return stays with Open wherever the focus is.
        b->setAutoDefault(false);
        b->setGeometry(left, 2, ButtonWidth, 36);
        return b;
    };
    SpeedButton1 = button(QStringLiteral("&Create"), QStringLiteral(" Create new company database"), 0);
    OpenButton = button(QStringLiteral("&Open"), QStringLiteral("Open selected company"), ButtonWidth);
    CancelButton = button(QStringLiteral("C&ancel"), QStringLiteral(" Cancel and exit"), 2 * ButtonWidth);
    SpeedButton7 = button(QStringLiteral("&Help"), QStringLiteral("Display help for this screen"), 3 * ButtonWidth);

    BodyPanel = new GradientPanel(this);
    StringGrid1 = new QTableWidget(GridRows, 1, BodyPanel);
    StringGrid1->setToolTip(QStringLiteral(" Companies that can be opened"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setColumnWidth(0, ColumnWidth);
    // This height also applies to rows that setCell inserts later. The title row gets its own
    // height afterwards, so the general one does not replace it.
    StringGrid1->verticalHeader()->setDefaultSectionSize(CompanyRowHeight);
    StringGrid1->setRowHeight(0, TitleRowHeight);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->setItemDelegate(new TitleRowDelegate(StringGrid1));
    // Every row needs an item from the start, because setCell writes to the item without testing
    // for null.
    for (int row = 0; row < GridRows; ++row)
        StringGrid1->setItem(row, 0, new QTableWidgetItem);
    // The title row is fixed: it cannot be selected.
    StringGrid1->item(0, 0)->setFlags(Qt::ItemIsEnabled);
    // Room for the scroll bar is reserved even while it is hidden, so the column is not cut off
    // once an eleventh company appears. With a frame of 1 and a bar of 16 the width is 446 + 2 +
    // 16 = 464.
    StringGrid1->setFixedWidth(ColumnWidth + 2 * StringGrid1->frameWidth()
                               + StringGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // The title row and ten companies show without scrolling.
    StringGrid1->setFixedHeight(TitleRowHeight + (GridRows - 1) * CompanyRowHeight + 2 * StringGrid1->frameWidth());
    auto *body = new QVBoxLayout(BodyPanel);
    body->addWidget(StringGrid1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(BodyPanel, 1);
    // The top bar takes 40 of the 64 extra pixels; the other 24 leave a margin around the grid.
    resize(StringGrid1->width() + 24, StringGrid1->height() + 64);

    // Return (in the company list too) opens the chosen company.
    OpenButton->setDefault(true);
    // The list has the focus first; arrows move in it and Tab leaves it for
    // the default button, then Create and the others of the bar (Help last).
    StringGrid1->setTabKeyNavigation(false);
    StringGrid1->setFocus();
    // Each call places its second widget right after its first, so the calls have to run in the
    // order of the chain.
    setTabOrder(StringGrid1, OpenButton);
    setTabOrder(OpenButton, SpeedButton1);
    setTabOrder(SpeedButton1, CancelButton);
    setTabOrder(CancelButton, SpeedButton7);
    connect(OpenButton, &QPushButton::clicked, this, guard([this] { OpenButtonClick(); }));
    connect(CancelButton, &QPushButton::clicked, this, guard([this] { CancelButtonClick(); }));
    connect(SpeedButton1, &QPushButton::clicked, this, guard([this] { SpeedButton1Click(); }));
    connect(SpeedButton7, &QPushButton::clicked, this, guard([this] { SpeedButton7Click(); }));
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, guard([this] { StringGrid1DblClick(); }));
}

void TOpenComp::FormCreate()
{
    applyFormLook(this);
    // Row 1 counts as a company from the start. setCell does not change this number, so it has to
    // be raised separately before later rows can be chosen.
    CompanyCount = 1;
    selectRow(1);
}

void TOpenComp::setCell(int row, const QString &text)
{
    // Keeps the title row, and negative rows, from being written to.
    if (row < 1)
        return;
    // Inserted rows have no item, so each gets one at once. With 11 rows, writing to row 12 adds
    // rows 11 and 12.
    while (StringGrid1->rowCount() <= row) {
        const int added = StringGrid1->rowCount();
        StringGrid1->insertRow(added);
        StringGrid1->setItem(added, 0, new QTableWidgetItem);
    }
    StringGrid1->item(row, 0)->setText(text);
}

QString TOpenComp::cell(int row) const
{
    const QTableWidgetItem *item = StringGrid1->item(row, 0);
    // A row outside the grid has no item and gives an empty text.
    return item ? item->text() : QString();
}

int TOpenComp::selectedRow() const
{
    // This is -1 when no cell is current, a value that chooseSelected refuses.
    return StringGrid1->currentRow();
}

void TOpenComp::selectRow(int row)
{
    StringGrid1->setCurrentCell(row, 0);
}

void TOpenComp::hideCreateButton()
{
    SpeedButton1->hide();
    // The remaining buttons close the gap by moving one place left; only their horizontal position
    // changes. No layout does this, as the bar has none.
    OpenButton->move(0, OpenButton->y());
    CancelButton->move(ButtonWidth, CancelButton->y());
    SpeedButton7->move(2 * ButtonWidth, SpeedButton7->y());
}

void TOpenComp::chooseSelected()
{
    const int row = selectedRow();
    // The title row can be current, since its item is enabled, and so can the blank rows after the
    // last company. With a CompanyCount of 3, rows 1 to 3 pass, while 0 and 4 bring the message
    // and leave the dialog open.
    if (row < 1 || row > CompanyCount) {
        Dialogs::showMessage(QStringLiteral("Please select a company!"));
        return;
    }
    done(mrOk);
}

void TOpenComp::OpenButtonClick()
{
    chooseSelected();
}

void TOpenComp::StringGrid1DblClick()
{
    chooseSelected();
}

void TOpenComp::CancelButtonClick()
{
    done(mrCancel);
}

void TOpenComp::SpeedButton1Click()
{
    // A result of its own tells the caller to create a company; the selected row plays no part, so
    // it is not checked.
    done(mrYes);
}

void TOpenComp::SpeedButton7Click()
{
    Help::showContext(10100);
}
