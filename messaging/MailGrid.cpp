/*
 * Shows the mail window's message list and the dialog that picks its columns. The delegate paints
 * a cell from the marks of its row, which it finds by field name through the grid, so hidden
 * columns supply them too. chooseColumns hands the shown columns to the dialog and, once that is
 * accepted, applies the ticks by position. A left press is remembered so that a later move can
 * start a drag carrying the current row's number, while a bare Delete key goes to the window's own
 * command.
 */
#include "messaging/MailGrid.h"
#include "messaging/MailForm.h"
#include "messaging/MailIcons.h"

#include "engine/Values.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QDrag>
#include <QKeyEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A mark may arrive as a boolean, a number or text: beside a true boolean, only 1 and "true" in
// whatever case count. An invalid value, such as that of an absent column, turns into empty text
// and so reads as false.
bool truthy(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString();
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
}

// Icon titles over the priority and attachment columns.
class MailGridHeader : public QHeaderView
{
public:
    explicit MailGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        if (logicalIndex == 0 || logicalIndex == 1) {
            const QPixmap icon = MailIcons::pixmap(logicalIndex == 0 ? MailIcons::PriorityTitle : MailIcons::PaperClip);
            // The 16 is the icon's height. In the grid's 17-pixel header (17 - 16) / 2 gives 0, so
            // the icon starts at the top edge.
            painter->drawPixmap(rect.left() + 3, rect.top() + (rect.height() - 16) / 2, icon);
        }
    }
};

}

MailColumnChooser::MailColumnChooser(const QList<Column> &columns, QWidget *parent)
    : QDialog(parent), m_columns(columns)
{
    setWindowTitle(QStringLiteral("Select columns"));
    auto *layout = new QVBoxLayout(this);
    ColumnList = new QListWidget(this);
    for (const Column &c : columns) {
        // Naming the list as parent appends the item, so item i stays the entry of m_columns[i];
        // showNames and visible both rely on that order.
        auto *item = new QListWidgetItem(ColumnList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(ColumnList);
    RealNames = new QCheckBox(QStringLiteral("[With the real field name]"), this);
    layout->addWidget(RealNames);
    auto *buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    OkButton->setDefault(true);
    layout->addWidget(buttons);
    connect(RealNames, &QCheckBox::toggled, this, [this] { showNames(); });
    connect(OkButton, &QPushButton::clicked, this, [this] { guarded([this] { okClick(); }); });
    // The items were made without text; this first call fills it in.
    showNames();
}

QList<bool> MailColumnChooser::visible() const
{
    QList<bool> out;
    for (int i = 0; i < ColumnList->count(); ++i)
        out << (ColumnList->item(i)->checkState() == Qt::Checked);
    return out;
}

void MailColumnChooser::showNames()
{
    for (int i = 0; i < ColumnList->count(); ++i) {
        const Column &c = m_columns.at(i);
        // A title that is empty or only spaces gives way to the field name, so that the entry can
        // still be recognised.
        const QString title = c.title.trimmed().isEmpty() ? c.fieldName : c.title;
        ColumnList->item(i)->setText(RealNames->isChecked() ? c.fieldName : title);
    }
}

void MailColumnChooser::okClick()
{
    // An empty list contains no true either, so a chooser opened without columns cannot be
    // accepted, only cancelled.
    if (!visible().contains(true)) {
        Dialogs::messageDlg(QStringLiteral("At least one column must be visible!"), mtError, mbOK);
        return;
    }
    accept();
}

MailGrid::MailGrid(TMainMailForm *form, QWidget *parent) : DbGrid(parent), m_form(form)
{
    m_titleArrow = new QToolButton(this);
    m_titleArrow->setArrowType(Qt::DownArrow);
    m_titleArrow->setAutoRaise(true);
    m_titleArrow->setFocusPolicy(Qt::NoFocus);
    m_titleArrow->setToolTip(QStringLiteral("Select columns"));
    connect(m_titleArrow, &QToolButton::clicked, this, [this] { guarded([this] { chooseColumns(); }); });
    // The header is replaced before it is configured: settings made earlier would go to the one
    // being discarded. A header made by hand is also not clickable until told to be.
    setHorizontalHeader(new MailGridHeader(this));
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // A view does not own its delegate; the grid passed as parent is what deletes it.
    setItemDelegate(new MailGridDelegate(this));
    setReadOnly(true);
    // Whole rows are picked: Tab and Shift+Tab leave the grid rather than
    // walk its cells (each a move to the next message).
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    QPalette p = palette();
    p.setColor(QPalette::AlternateBase, QColor(0xd7, 0xe4, 0xf2));   // the inactive caption's gradient colour
    setPalette(p);
    setToolTip(QStringLiteral("Double-click to open"));
    verticalHeader()->setDefaultSectionSize(16);
    verticalHeader()->setMinimumSectionSize(16);
    // The indicator column: its title cell holds the title arrow.
    verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance(QChar(0x25B6)) + 6);
    horizontalHeader()->setFixedHeight(17);
    setWordWrap(false);
    setShowGrid(true);
}

// The result is a model column, hidden ones counted, and can be used directly in model->index().
// The delegate calls this while painting and treats -1 as a mark without a value.
int MailGrid::columnOf(const QString &field) const
{
    const QList<DbGridColumn> columns = gridModel()->columns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void MailGrid::updateGeometries()
{
    // The base class lays out the headers first, because the arrow takes its size from theirs. The
    // arrow is in no layout, so it has to be placed again at each call.
    DbGrid::updateGeometries();
    // Over the corner cell, where the titles meet the indicator column.
    const int frame = frameWidth();
    m_titleArrow->setGeometry(frame, frame, verticalHeader()->width(), horizontalHeader()->height());
    m_titleArrow->raise();
}

void MailGrid::chooseColumns()
{
    const QList<DbGridColumn> columns = gridModel()->columns();
    QList<MailColumnChooser::Column> choices;
    // The loop starts at column 0, so a choice's position is also its column number. With 9
    // columns of which 6 are shown, choices 0 to 5 are offered and columns 6 to 8 stay as they
    // are.
    for (int c = 0; c < m_shownColumns && c < int(columns.size()); ++c)
        choices << MailColumnChooser::Column{columns.at(c).title, columns.at(c).fieldName, !isColumnHidden(c)};
    MailColumnChooser chooser(choices, this);
    if (Dialogs::showModal(chooser) != mrOk)
        return;
    const QList<bool> visible = chooser.visible();
    for (int c = 0; c < int(visible.size()); ++c)
        setColumnHidden(c, !visible.at(c));
}

int MailGrid::dateColumnWidth(int minimum) const
{
    // The widest text a date column shows, after the cell's 5-pixel margin.
    const QString sample = engine::variantText(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)));
    QFont bold = font();
    bold.setBold(true);
    // The 5 and the 2 are the margins the delegate leaves around the text, the 6 is spare. A
    // sample of 120 pixels needs 133: a minimum of 100 yields 133, one of 150 stays 150.
    const int needed = QFontMetrics(bold).horizontalAdvance(sample) + 5 + 2 + 6;
    return std::max(minimum, needed);
}

void MailGrid::keyPressEvent(QKeyEvent *event)
{
    // The Delete key runs the window's Delete command.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        // With a modifier held the key goes to the base class instead. The command itself returns
        // early while a transfer runs or the mailbox is empty.
        event->accept();
        guarded([this] { m_form->DeleteBtnClick(); });
        return;
    }
    DbGrid::keyPressEvent(event);
}

void MailGrid::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first, so that any change of current row it makes is done before a drag
    // reads that row.
    DbGrid::mousePressEvent(event);
    m_pressed = event->button() == Qt::LeftButton;
    m_pressAt = event->position().toPoint();
}

void MailGrid::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the sum of both axes. With a drag distance of 10, a move of 4 across and 5
    // down is still an ordinary move; 5 and 5 starts the drag.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance()
        || gridModel()->rowCount() == 0) {
        DbGrid::mouseMoveEvent(event);
        return;
    }
    // Cleared before exec(), which blocks until the drop: the button's release belongs to the
    // drag, and a flag left set could start a second one.
    m_pressed = false;
    auto *data = new QMimeData;
    // The row travels as decimal text, row 12 as "12". It is the grid's current row, not one
    // worked out from the mouse position.
    data->setData(QString::fromLatin1(RowMimeType), QByteArray::number(gridModel()->currentRow()));
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(MailIcons::pixmap(MailIcons::Unread));
    drag->exec(Qt::MoveAction);
}

MailGridDelegate::MailGridDelegate(MailGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void MailGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QAbstractItemModel *model = index.model();
    const auto mark = [&](const char *field) {
        const int column = m_grid->columnOf(QString::fromLatin1(field));
        return column < 0 ? QVariant() : model->index(index.row(), column).data(Qt::EditRole);
    };
    const QVariant priVariant = mark("PRI");
    // Without rows, or when neither PRI nor Read has a value, there are no marks to draw by and
    // the cell gets the standard look.
    if (model->rowCount() == 0 || (!priVariant.isValid() && !mark("Read").isValid())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const bool selected = o.state & QStyle::State_Selected;
    // An empty priority counts as 2, which gets neither colour nor icon; 0 and 1 are drawn as
    // high, 3 and 4 as low.
    const int pri = priVariant.toString().isEmpty() ? 2 : priVariant.toInt();
    const bool read = truthy(mark("Read"));
    painter->save();
    // The cell is drawn entirely by hand from here, background included. Selection wins over a
    // brush set by the model, and that over the alternating row colour.
    painter->fillRect(o.rect, selected ? o.palette.highlight() : o.backgroundBrush.style() != Qt::NoBrush
                                                                     ? o.backgroundBrush
                                                                     : (o.features & QStyleOptionViewItem::Alternate
                                                                            ? o.palette.alternateBase()
                                                                            : o.palette.base()));
    QFont font = o.font;
    font.setBold(!read);
    painter->setFont(font);
    QColor colour = Qt::black;
    if (pri == 0 || pri == 1)
        colour = QColor(255, 0, 0);
    else if (pri == 3 || pri == 4)
        colour = QColor(0, 0, 255);
    // Only black text changes on a selected row; red and blue stay, so the priority remains
    // visible.
    if (selected && colour == Qt::black)
        colour = o.palette.highlightedText().color();
    painter->setPen(colour);
    const QRect r = o.rect;
    const int iconTop = r.top() + (r.height() - 16) / 2;
    const auto text = [&](int left) {
        // In a cell 100 pixels wide, a left offset of 16 leaves 100 - 16 - 2 = 82 for the text
        // before it is elided.
        const QRect tr = r.adjusted(left, 0, -2, 0);
        painter->drawText(tr, Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, tr.width()));
    };
    // Marks are found by name but these cells by position: the model's first three columns must
    // remain priority, attachment and the one with the state icon.
    switch (index.column()) {
    case 0:
        if (pri == 0 || pri == 1)
            painter->drawPixmap(r.left() + 3, iconTop, MailIcons::pixmap(MailIcons::HighPriority));
        else if (pri == 3 || pri == 4)
            painter->drawPixmap(r.left() + 3, iconTop, MailIcons::pixmap(MailIcons::LowPriority));
        break;
    case 1:
        if (truthy(mark("ATI")))
            painter->drawPixmap(r.left() + 3, iconTop, MailIcons::pixmap(MailIcons::PaperClip));
        break;
    case 2: {
        int state = MailIcons::Unread;
        // The order decides when several marks apply. A header-only row that DeleteBtnClick marked
        // while not connected has Delete set and Retrrieved cleared, and shows the deleted icon; a
        // row not yet retrieved shows the header icon even if read.
        if (truthy(mark("Delete")))
            state = MailIcons::DeletedItems;
        else if (!truthy(mark("Retrrieved")))
            state = MailIcons::HeaderOnly;
        else if (read)
            state = MailIcons::Read;
        painter->drawPixmap(r.left(), iconTop, MailIcons::pixmap(state));
        text(16);
        break;
    }
    default:
        text(5);
        break;
    }
    painter->restore();
}
