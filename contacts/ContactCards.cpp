#include "contacts/ContactCards.h"

#include "widgets/DbLazyListModel.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

ContactCardView::ContactCardView(QWidget *parent) : QListView(parent)
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(BarWidth / 2);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new ContactCardDelegate(this));
    setToolTip(QStringLiteral("Double-click a contact to edit."));
}

void ContactCardView::setCards(DbLazyListModel *model)
{
    m_cards = model;
    setModel(model);
    // Earlier cards read in before the first one held: the card that was
    // first on screen stays first.
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex &, int first, int) {
        if (first == 0)
            m_firstShown = indexAt(QPoint(BarWidth + 1, BarWidth + 1));
    });
    connect(model, &DbLazyListModel::rowsPrepended, this, [this](int) {
        const QPersistentModelIndex keep = m_firstShown;
        if (!keep.isValid())
            return;
        doItemsLayout();
        const QRect at = visualRect(keep);
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + at.left() - BarWidth / 2);
    });
}

void ContactCardView::showRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex index = model()->index(row, 0);
    setCurrentIndex(index);
    doItemsLayout();
    const QRect at = visualRect(index);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + at.left() - BarWidth / 2);
}

void ContactCardView::keyboardSearch(const QString &search)
{
    if (search.trimmed().isEmpty())
        return;
    // Keys typed in quick succession make one text, as item views have it.
    if (!m_typing.isValid() || m_typing.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_typing.start();
    m_typed += search;
    Q_EMIT searchTyped(m_typed);
}

void ContactCardView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // The bars between the columns.
    QPainter p(viewport());
    p.setPen(QPen(palette().color(QPalette::Mid), BarWidth));
    const int step = CardWidth + BarWidth;
    const int offset = horizontalScrollBar()->value() % step;
    for (int x = step - offset; x < viewport()->width(); x += step)
        p.drawLine(x, 0, x, viewport()->height());
}

void ContactCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QStringList lines = index.data().toString().split(u'\n');
    const QRect card = option.rect.adjusted(2, 2, -2, -2);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &pal = option.palette;
    painter->save();
    const int lineHeight = option.fontMetrics.height();
    const QRect heading(card.left(), card.top(), card.width(), lineHeight + 4);
    painter->fillRect(heading, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
    painter->setPen(pal.color(QPalette::Mid));
    painter->drawRect(heading.adjusted(0, 0, -1, -1));
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
    painter->drawText(heading.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(lines.value(0), Qt::ElideRight, heading.width() - 8));
    painter->setFont(option.font);
    painter->setPen(pal.color(QPalette::Text));
    int y = heading.bottom() + 3;
    for (qsizetype i = 1; i < lines.size() && y + lineHeight <= card.bottom(); ++i, y += lineHeight)
        painter->drawText(QRect(card.left() + 4, y, card.width() - 8, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(lines.at(i), Qt::ElideRight, card.width() - 8));
    painter->restore();
}

QSize ContactCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {ContactCardView::CardWidth, option.fontMetrics.height() * ContactCardView::CardLines + 12};
}

AlphabetBar::AlphabetBar(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QStringList letters{QStringLiteral("#")};
    for (char c = 'A'; c <= 'Z'; ++c)
        letters << QString(QChar::fromLatin1(c));
    for (const QString &letter : letters) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("Letter") + (letter == QLatin1String("#") ? QStringLiteral("Hash") : letter));
        b->setText(letter);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        b->setMinimumSize(22, 12);
        connect(b, &QToolButton::clicked, this, [this, letter] { Q_EMIT letterClicked(letter); });
        layout->addWidget(b);
    }
}

QToolButton *AlphabetBar::button(const QString &letter) const
{
    return findChild<QToolButton *>(QStringLiteral("Letter")
                                    + (letter == QLatin1String("#") ? QStringLiteral("Hash") : letter));
}
