/*
 * Shows contacts as cards in sideways-scrolling columns, with a bar of letters for jumping among
 * them. The view handles layout and scrolling, while its delegate draws each card from the item's
 * text and gives the size the layout is built on. Neither typed text nor a chosen letter moves the
 * cards here: both go out as signals, and showRow brings a given row into view.
 */
#include "contacts/ContactCards.h"

#include "widgets/DbLazyListModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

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
    // The scroll bar must count pixels, because its value is added to viewport coordinates and
    // taken modulo the column step below.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view does not take ownership of a delegate, so the parent is what frees it.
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
        // Taken before the insertion, while the old layout still stands. The persistent index then
        // follows its card to the new row number. Rows inserted further on need no correction.
        if (first == 0)
            m_firstShown = indexAt(QPoint(BarWidth + 1, BarWidth + 1));
    });
    connect(model, &DbLazyListModel::rowsPrepended, this, [this](int) {
        const QPersistentModelIndex keep = m_firstShown;
        if (!keep.isValid())
            return;
        // Lay out now rather than later, or visualRect would still give the card's old place.
        doItemsLayout();
        const QRect at = visualRect(keep);
        // The rectangle is relative to the viewport, so adding the present scroll value gives the
        // place in the whole width: value 404 and left 607 give 1010, which leaves the card 1
        // pixel from the edge.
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
    // The scroll bar limits the value to its range, so a card in the last columns may end up
    // further right than the first column.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + at.left() - BarWidth / 2);
}

void ContactCardView::keyboardSearch(const QString &search)
{
    if (search.trimmed().isEmpty())
        return;
    // Keys typed in quick succession make one text, as item views have it.
    if (!m_typing.isValid() || m_typing.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    // Restarted at each key, so the limit applies to the gap between keys: "S" then a quick "m"
    // emits "S" and "Sm", and after a pause "i" emits just "i".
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
    // With value 250 and step 202 the offset is 48, so bars fall at x 154, 356 and so on, moving
    // along with the cards.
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
    // Stops before a line that would cross the card's bottom. With a line height of 15 the size
    // hint is 147, the heading takes 19, and exactly eight lines fit below it.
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
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QStringList letters{QStringLiteral("#")};
    for (char c = 'A'; c <= 'Z'; ++c)
        letters << QString(QChar::fromLatin1(c));
    m_letters = letters;
    for (const QString &letter : letters) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("Letter") + (letter == QLatin1String("#") ? QStringLiteral("Hash") : letter));
        b->setText(letter);
        b->setAutoRaise(true);
        // Keeps the keyboard focus on the bar itself, whose keyPressEvent handles the keys.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        b->setMinimumSize(22, 12);
        b->setCheckable(true);
        connect(b, &QToolButton::clicked, this, [this, letter] { choose(letter); });
        layout->addWidget(b);
    }
}

// Finds the button by the object name set in the constructor; null when none matches, as before
// the first choice, so callers check.
QToolButton *AlphabetBar::button(const QString &letter) const
{
    return findChild<QToolButton *>(QStringLiteral("Letter")
                                    + (letter == QLatin1String("#") ? QStringLiteral("Hash") : letter));
}

void AlphabetBar::choose(const QString &letter)
{
    if (QToolButton *before = button(m_current))
        before->setChecked(false);
    m_current = letter;
    // A click has already toggled the checkable button, so its state is set again here: marked
    // only while the bar has focus. setChecked does not emit clicked, so this cannot call itself.
    if (QToolButton *now = button(letter))
        now->setChecked(hasFocus());
    Q_EMIT letterClicked(letter);
}

void AlphabetBar::keyPressEvent(QKeyEvent *event)
{
    // Before any choice this is -1, and both Up and Down then give index 0, "#". At "Z", index 26,
    // Down stays there and emits the letter again.
    const qsizetype at = m_letters.indexOf(m_current);
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        choose(m_letters.at(std::max<qsizetype>(0, at - 1)));
        return;
    case Qt::Key_Down:
    case Qt::Key_Right:
        choose(m_letters.at(std::min(m_letters.size() - 1, at + 1)));
        return;
    case Qt::Key_Home:
        choose(m_letters.first());
        return;
    case Qt::Key_End:
        choose(m_letters.last());
        return;
    default:
        break;
    }
    const QString text = event->text().toUpper();
    // Shift and the keypad are allowed, but combinations such as Ctrl+C go to the base class,
    // which leaves them for the parent widget.
    if (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier) || text.size() != 1
        || !m_letters.contains(text)) {
        QWidget::keyPressEvent(event);
        return;
    }
    choose(text);
}

void AlphabetBar::focusInEvent(QFocusEvent *event)
{
    // The letter last chosen shows where the keys go on from.
    if (QToolButton *b = button(m_current))
        b->setChecked(true);
    QWidget::focusInEvent(event);
}

void AlphabetBar::focusOutEvent(QFocusEvent *event)
{
    // Only the mark goes; m_current stays, so the keys resume from the same letter when focus
    // returns.
    if (QToolButton *b = button(m_current))
        b->setChecked(false);
    QWidget::focusOutEvent(event);
}
