#pragma once
#include <QElapsedTimer>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

class DbLazyListModel;
class QToolButton;

// The contacts as cards: columns of cards 200 pixels wide, 2-pixel bars
// between them, scrolling sideways. Each item's text is the card's lines
// (ContactFields::cardLines joined by line breaks): the first is the card's
// heading. Every card has the same size, so the view lays out the rows a
// lazy model holds without reading them.
class ContactCardView : public QListView
{
    Q_OBJECT

public:
    static constexpr int CardWidth = 200;
    static constexpr int CardLines = 9;     // heading and eight lines
    static constexpr int BarWidth = 2;

    explicit ContactCardView(QWidget *parent = nullptr);

    // The lazy model of the cards: keeps the cards shown in place when
    // earlier cards are read in before them.
    void setCards(DbLazyListModel *model);
    // Makes the row current and shows its column first.
    void showRow(int row);
    // Typed letters ask for a jump (searchTyped) rather than a search of the
    // cards held.
    void keyboardSearch(const QString &search) override;

Q_SIGNALS:
    void searchTyped(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DbLazyListModel *m_cards = nullptr;
    QPersistentModelIndex m_firstShown;
    QString m_typed;
    QElapsedTimer m_typing;
};

class ContactCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The card's size, the same for every card (the text is not read).
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The alphabet bar beside the cards: "#" (the first contact) and "A" to "Z".
// It takes the keyboard focus too: a typed letter (or "#") is clicked, and
// Up and Down (Home and End) click the letter before or after the last one
// chosen (the first, the last).
class AlphabetBar : public QWidget
{
    Q_OBJECT

public:
    explicit AlphabetBar(QWidget *parent = nullptr);
    QToolButton *button(const QString &letter) const;
    // The letter last clicked, "" before any.
    QString currentLetter() const { return m_current; }

Q_SIGNALS:
    void letterClicked(const QString &letter);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void choose(const QString &letter);

    QStringList m_letters;
    QString m_current;
};
