// The composer's formatting: the formatting bar, the colour menu, the ruler
// with its indent markers and tab stops, and the Format menu's Font,
// Paragraph and Tabs commands. Bar and ruler follow the selection.
#include "messaging/EditorRuler.h"
#include "messaging/MailEditor.h"
#include "messaging/ParagraphFormatForm.h"
#include "messaging/TabsForm.h"

#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "widgets/GradientPanel.h"
#include "widgets/RichEditAdapter.h"
#include "widgets/WinColor.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QFontComboBox>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// qRgb makes the colour opaque, as QColor::rgb() does, so the two can be compared directly.
struct NamedColour {
    const char *caption;
    QRgb rgb;
};

// The colour menu's entries before "Automatic".
const NamedColour Colours[] = {
    {"Black", qRgb(0x00, 0x00, 0x00)},  {"Maroon", qRgb(0x80, 0x00, 0x00)}, {"Green", qRgb(0x00, 0x80, 0x00)},
    {"Olive", qRgb(0x80, 0x80, 0x00)},  {"Navy", qRgb(0x00, 0x00, 0x80)},   {"Purple", qRgb(0x80, 0x00, 0x80)},
    {"Teal", qRgb(0x00, 0x80, 0x80)},   {"Gray", qRgb(0x80, 0x80, 0x80)},   {"Silver", qRgb(0xC0, 0xC0, 0xC0)},
    {"Red", qRgb(0xFF, 0x00, 0x00)},    {"Lime", qRgb(0x00, 0xFF, 0x00)},   {"Yellow", qRgb(0xFF, 0xFF, 0x00)},
    {"Blue", qRgb(0x00, 0x00, 0xFF)},   {"Fuchsia", qRgb(0xFF, 0x00, 0xFF)}, {"Aqua", qRgb(0x00, 0xFF, 0xFF)},
    {"White", qRgb(0xFF, 0xFF, 0xFF)},
};

// Simple pictures for the bar's buttons.
QIcon paintedIcon(const std::function<void(QPainter &)> &paint)
{
    // A new pixmap's contents are undefined, so it is cleared before the callback draws on it with
    // a one-pixel black pen.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1));
    paint(p);
    return QIcon(pixmap);
}

// The style callback runs after the size is set, so it can add bold, italic and the like to a
// finished font. Capturing by reference works because paintedIcon calls the painter before it
// returns.
QIcon letterIcon(const QString &letter, const std::function<void(QFont &)> &style)
{
    return paintedIcon([&](QPainter &p) {
        QFont f(QStringLiteral("Serif"));
        f.setPixelSize(13);
        style(f);
        p.setFont(f);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    });
}

// Draws five lines of text, three pixels apart. The tag has the meaning it has in a paragraph: 0
// left, 1 right, 2 centre, 3 justify.
QIcon alignIcon(int tag)
{
    return paintedIcon([tag](QPainter &p) {
        const int widths[] = {14, 9, 12, 8, 14};
        for (int i = 0; i < 5; ++i) {
            const int w = tag == 3 ? 14 : widths[i];
            const int x = tag == 0 || tag == 3 ? 1 : tag == 1 ? 15 - w : (16 - w) / 2;
            p.drawLine(x, 2 + 3 * i, x + w - 1, 2 + 3 * i);
        }
    });
}

// Three rows at heights 3, 8 and 13, each a line from 6 to 15 with a digit or a 3 by 3 square to
// its left.
QIcon listIcon(bool numbers)
{
    return paintedIcon([numbers](QPainter &p) {
        QFont f = p.font();
        f.setPixelSize(6);
        p.setFont(f);
        for (int i = 0; i < 3; ++i) {
            const int y = 3 + 5 * i;
            if (numbers)
                p.drawText(QRect(0, y - 3, 5, 7), Qt::AlignCenter, QString::number(i + 1));
            else
                p.fillRect(1, y - 1, 3, 3, Qt::black);
            p.drawLine(6, y, 15, y);
        }
    });
}


// The colour menu's swatch painter: the item's colour in a frame of the
// menu-text colour, 12 by 13 pixels, 5 from the item's left and 6 from its
// top; Qt's menu draws the caption, check mark and highlight beside it.
struct TJvXPColorMenuItemPainter {
    static void PaintItem(QPainter &painter, const QRect &item, const QColor &colour, const QPalette &palette)
    {
        QRect swatch(item.left() + 5, item.top() + 6, 12, 13);
        // The whole swatch is filled with the frame colour first; the 10 by 11 inside is then
        // painted over, which leaves a frame one pixel wide.
        painter.fillRect(swatch, palette.color(QPalette::WindowText));
        swatch.adjust(1, 1, -1, -1);
        painter.fillRect(swatch, colour);
    }
};

QIcon swatchIcon(const QColor &colour, const QPalette &palette)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The negative origin cancels most of the painter's menu offsets: the swatch lands at -3 + 5 =
    // 2 across and -4 + 6 = 2 down. Its 12 by 13 pixels then fit the 16 by 16 icon.
    TJvXPColorMenuItemPainter::PaintItem(p, QRect(-3, -4, 16, 16), colour, palette);
    return QIcon(pixmap);
}

}

// Makes the bar and the ruler, puts them above the editor and connects them. Editor must already
// be in the outer layout and Adapter must exist. The controls get their first values before the
// signals are connected, so setting them formats nothing.
void TEditorForm::buildFormatBar(QVBoxLayout *outer)
{
    FormatBar = new GradientPanel(this);
    FormatBar->setObjectName(QStringLiteral("FormatBar"));
    FormatBar->setFixedHeight(31);
    FormatBar->setColors(Qt::white, WinColor::toQColor(12435133));
    auto *bar = new QHBoxLayout(FormatBar);
    bar->setContentsMargins(4, 4, 4, 3);
    bar->setSpacing(1);
    // "Color|Formats the selection with a color" gives the tip "Color" and the rest as status
    // text; "Numbers|" gives a tip and an empty status text. The status text comes back to event()
    // as a status tip event. Inside the lambda, bar is the position of the separator, not the
    // layout.
    const auto hinted = [](QWidget *w, const QString &hint) {
        // The text before "|" is the tip, the text after it the status bar's.
        const qsizetype bar = hint.indexOf(u'|');
        w->setToolTip(bar < 0 ? hint : hint.left(bar));
        w->setStatusTip(bar < 0 ? QString() : hint.mid(bar + 1));
    };
    FontName = new QFontComboBox(FormatBar);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setFixedWidth(175);
    // The box takes the focus on a click but not by the Tab key.
    FontName->setFocusPolicy(Qt::ClickFocus);
    hinted(FontName, QStringLiteral("Font typeface"));
    bar->addWidget(FontName);
    FontSize = new QSpinBox(FormatBar);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setRange(1, std::numeric_limits<int>::max());
    FontSize->setFixedWidth(52);
    FontSize->setFocusPolicy(Qt::ClickFocus);
    // Typing 12 then reports 12 once, when the entry is finished. With tracking on, the text would
    // be set to size 1 on the way.
    FontSize->setKeyboardTracking(false);
    hinted(FontSize, QStringLiteral("Font size"));
    bar->addWidget(FontSize);
    // Buttons never take the focus, so the text keeps it through a click and the picture command,
    // which depends on that focus, stays on.
    const auto button = [this, bar, hinted](const char *name, const QString &hint, const QIcon &icon, bool checkable) {
        auto *b = new QToolButton(FormatBar);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(24, 23);
        b->setAutoRaise(true);
        b->setCheckable(checkable);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIcon(icon);
        hinted(b, hint);
        bar->addWidget(b);
        return b;
    };
    BoldBtn = button("BoldBtn", QStringLiteral("Bold"), letterIcon(QStringLiteral("B"), [](QFont &f) { f.setBold(true); }), true);
    ItalicBtn = button("ItalicBtn", QStringLiteral("Italic"), letterIcon(QStringLiteral("I"), [](QFont &f) { f.setItalic(true); }), true);
    UnderlineBtn = button("UnderlineBtn", QStringLiteral("Underline"),
                          letterIcon(QStringLiteral("U"), [](QFont &f) { f.setUnderline(true); }), true);
    StrikeBtn = button("StrikeBtn", QStringLiteral("Strikeout"),
                       letterIcon(QStringLiteral("S"), [](QFont &f) { f.setStrikeOut(true); }), true);
    ColorBtn = button("ColorBtn", QStringLiteral("Color|Formats the selection with a color"),
                      letterIcon(QStringLiteral("A"), [](QFont &f) { f.setBold(true); }), false);
    // A click opens the menu at once; the button has no click handler of its own.
    ColorBtn->setPopupMode(QToolButton::InstantPopup);
    bar->addSpacing(6);
    LeftBtn = button("LeftBtn", QStringLiteral("Align Left"), alignIcon(0), true);
    CenterBtn = button("CenterBtn", QStringLiteral("Center"), alignIcon(2), true);
    RightBtn = button("RightBtn", QStringLiteral("Align Right"), alignIcon(1), true);
    JustifyBtn = button("JustifyBtn", QStringLiteral("Justify"), alignIcon(3), true);
    // The tag is the alignment value AlignButtonClick hands to the adapter. The numbers do not
    // follow the order on the bar: centre is 2 and right is 1.
    LeftBtn->setProperty("Tag", 0);
    CenterBtn->setProperty("Tag", 2);
    RightBtn->setProperty("Tag", 1);
    JustifyBtn->setProperty("Tag", 3);
    bar->addSpacing(6);
    BulletsBtn = button("BulletsBtn", QStringLiteral("Bullets|Enter bullet mode"), listIcon(false), true);
    NumbersBtn = button("NumbersBtn", QStringLiteral("Numbers|"), listIcon(true), true);
    SuperscriptBtn = button("SuperscriptBtn", QStringLiteral("Superscript"),
                            letterIcon(QStringLiteral("x\u00b2"), [](QFont &) {}), true);
    SubscriptBtn = button("SubscriptBtn", QStringLiteral("Subscript"), letterIcon(QStringLiteral("x\u2082"), [](QFont &) {}), true);
    bar->addStretch(1);
    // Alignment: exactly one button down.
    auto *alignment = new QButtonGroup(FormatBar);
    alignment->setExclusive(true);
    for (QToolButton *b : {LeftBtn, CenterBtn, RightBtn, JustifyBtn})
        alignment->addButton(b);
    // An exclusive group starts with no button down, so one is pressed here until SelectionChange
    // shows the real alignment.
    LeftBtn->setChecked(true);

    Ruler = new TEditorRuler(this);
    Ruler->setColors(Qt::white, WinColor::toQColor(12435133));
    Ruler->setObjectName(QStringLiteral("Ruler"));
    Ruler->setGuideArea(Editor);
    // These two callbacks let the ruler turn tab stops in points into its own pixels and back,
    // without knowing the editor's margins.
    Ruler->tabToX = [this](int points) { return IndentToRulerX(points, false); };
    Ruler->xToTab = [this](int x) { return RulerXToIndent(x, false); };

    // Both go in at the same index. The bar, inserted second, pushes the ruler down, giving bar,
    // ruler, editor.
    const int at = outer->indexOf(Editor);
    outer->insertWidget(at, Ruler);
    outer->insertWidget(at, FormatBar);

    // clicked comes from the user alone, not from setChecked, so SelectionChange can set the
    // buttons without starting these handlers.
    connect(BoldBtn, &QToolButton::clicked, this, guard([this] { BoldButtonClick(); }));
    connect(ItalicBtn, &QToolButton::clicked, this, guard([this] { ItalicButtonClick(); }));
    connect(UnderlineBtn, &QToolButton::clicked, this, guard([this] { UnderlineButtonClick(); }));
    connect(StrikeBtn, &QToolButton::clicked, this, guard([this] { StrikeButtonClick(); }));
    for (QToolButton *b : {LeftBtn, CenterBtn, RightBtn, JustifyBtn})
        connect(b, &QToolButton::clicked, this, guard([this, b] { AlignButtonClick(b->property("Tag").toInt()); }));
    connect(BulletsBtn, &QToolButton::clicked, this, guard([this] {
                // Bullets and Numbers: at most one down, both may be up.
                if (BulletsBtn->isChecked())
                    NumbersBtn->setChecked(false);
                BulletsButtonClick();
            }));
    connect(NumbersBtn, &QToolButton::clicked, this, guard([this] {
                if (NumbersBtn->isChecked())
                    BulletsBtn->setChecked(false);
                NumbersBtnClick();
            }));
    // Pressing one lifts the other before SubscriptClick reads both buttons. If both were still
    // down, superscript would win there.
    connect(SuperscriptBtn, &QToolButton::clicked, this, guard([this] {
                if (SuperscriptBtn->isChecked())
                    SubscriptBtn->setChecked(false);
                SubscriptClick();
            }));
    connect(SubscriptBtn, &QToolButton::clicked, this, guard([this] {
                if (SubscriptBtn->isChecked())
                    SuperscriptBtn->setChecked(false);
                SubscriptClick();
            }));
    // Unlike clicked, these two signals also fire when code sets the value. FSyncingToolbar is
    // what keeps SelectionChange from formatting the text through them.
    connect(FontName, &QFontComboBox::currentFontChanged, this, guard([this] { FontNameChange(); }));
    connect(FontSize, &QSpinBox::valueChanged, this, guard([this] { FontSizeChange(); }));
    connect(Ruler, &TEditorRuler::markerDropped, this,
            guard([this](TEditorRuler::Marker m, int x) { MarkerDropped(int(m), x); }));
    // The mask confines the change to the tab stops.
    connect(Ruler, &TEditorRuler::tabsEdited, this, guard([this](const QList<RichTabStop> &tabs) {
                RichParagraph p = Adapter->paragraph();
                p.tabs = tabs;
                Adapter->setParagraph(p, RichEditAdapter::Tabs);
                FocusEditor();
            }));
    buildColorMenu();
    Help::setWhatsThisContext(FormatBar, 501655);
    Help::setWhatsThisContext(Editor, 501660);
    // Superscript and subscript come with rich-edit version 2, justify with 3.
    SuperscriptBtn->setEnabled(RichEditAdapter::version() >= 2);
    SubscriptBtn->setEnabled(RichEditAdapter::version() >= 2);
    JustifyBtn->setEnabled(RichEditAdapter::version() >= 3);
}

void TEditorForm::buildColorMenu()
{
    ColorMenu = new QMenu(this);
    ColorMenu->setObjectName(QStringLiteral("ColorMenu"));
    auto *group = new QActionGroup(ColorMenu);
    // Optional, because text may have a colour that is not in the menu, and then no entry must be
    // checked. A plain exclusive group would not let the last check go.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const auto add = [this, group](const QColor &colour, bool automatic) {
        QAction *a = ColorMenu->addAction(swatchIcon(colour, ColorMenu->palette()),
                                          automatic ? QStringLiteral("Automatic") : ColorMenuCaption(colour));
        a->setCheckable(true);
        // An entry without data is the Automatic one. ColorMenuPopup and ColorMenuItemClick both
        // tell it apart by this.
        a->setData(automatic ? QVariant() : QVariant(colour));
        group->addAction(a);
    };
    for (const NamedColour &c : Colours)
        add(QColor(c.rgb), false);
    // The swatch takes the palette's text colour as it is now, when the menu is built.
    add(palette().color(QPalette::Text), true);
    ColorBtn->setMenu(ColorMenu);
    // The check marks are worked out each time the menu opens, so SelectionChange need not keep
    // them up to date.
    connect(ColorMenu, &QMenu::aboutToShow, this, guard([this] { ColorMenuPopup(); }));
    connect(ColorMenu, &QMenu::triggered, this, guard([this](QAction *a) { ColorMenuItemClick(a); }));
}

// An invalid colour is "Automatic" and a listed one has its name. Others are written blue, green,
// red in hexadecimal: red 0x12, green 0x34 and blue 0xAB give "$00AB3412".
QString TEditorForm::ColorMenuCaption(const QColor &colour)
{
    if (!colour.isValid())
        return QStringLiteral("Automatic");
    for (const NamedColour &c : Colours)
        if (colour.rgb() == c.rgb)
            return QLatin1String(c.caption);
    // Any other colour by its value, as the platform names it.
    return QStringLiteral("$00%1%2%3")
        .arg(colour.blue(), 2, 16, QChar(u'0'))
        .arg(colour.green(), 2, 16, QChar(u'0'))
        .arg(colour.red(), 2, 16, QChar(u'0'))
        .toUpper();
}

void TEditorForm::ColorMenuPopup()
{
    // The same range a click on an entry would colour, so the check mark shows what is about to be
    // changed.
    const RichTextAttributes a = Adapter->attributes(RichEditAdapter::Range(ActiveRange()));
    for (QAction *item : ColorMenu->actions()) {
        const bool automaticItem = !item->data().isValid();
        // Automatic text checks "Automatic", a colour set on the text the
        // entry of that colour (black set on the text is Black).
        item->setChecked(a.automaticColor ? automaticItem
                                          : !automaticItem && item->data().value<QColor>().rgb() == a.color.rgb());
    }
}

void TEditorForm::ColorMenuItemClick(QAction *item)
{
    // Clicking the entry that is already checked would uncheck it in an optional group; this puts
    // the mark back.
    item->setChecked(true);
    // The Automatic entry passes an invalid QColor, which stands for no colour of its own.
    Adapter->setColor(RichEditAdapter::Range(ActiveRange()), item->data().isValid() ? item->data().value<QColor>() : QColor());
    FocusEditor();
}

// Synchronising ------------------------------------------------------------

int TEditorForm::ActiveRange() const
{
    // With a selection, formatting applies to it, otherwise to the word at the caret.
    // SelectionChange reads its attributes over the same range, so the buttons show the state a
    // click would change.
    return Adapter->selectionLength() > 0 ? RichEditAdapter::Selection : RichEditAdapter::Word;
}

void TEditorForm::SelectionChange()
{
    // Setting the size and the face below emits their change signals, and the flag makes those
    // handlers do nothing. Without it, moving the caret would format the text. The rollback
    // restores the former value, so a nested call does not lower the flag early.
    const QScopedValueRollback syncing(FSyncingToolbar, true);
    const RichParagraph p = Adapter->paragraph();
    const RichTextAttributes a = Adapter->attributes(RichEditAdapter::Range(ActiveRange()));
    // Centres the marker on x and leaves its height alone.
    const auto place = [this](QLabel *marker, int x) { marker->move(x - marker->width() / 2, marker->y()); };
    // A marker being dragged belongs to the mouse; moving it here would pull it out of the user's
    // hand.
    if (!Ruler->dragging()) {
        place(Ruler->FirstInd, IndentToRulerX(p.firstIndent, false));
        // The left indent is kept relative to the first line's. With a first indent of 36 and a
        // left indent of -18, the following lines start at 18 points, and the marker goes there.
        place(Ruler->LeftInd, IndentToRulerX(p.leftIndent + p.firstIndent, false));
        place(Ruler->RightInd, IndentToRulerX(p.rightIndent, true));
    }
    Ruler->setTabs(p.tabs);
    BoldBtn->setChecked(a.bold);
    ItalicBtn->setChecked(a.italic);
    UnderlineBtn->setChecked(a.underline);
    StrikeBtn->setChecked(a.strikeOut);
    // 0 is no list and 2 is numbers. Any other kind of numbering shows as bullets.
    BulletsBtn->setChecked(p.numbering != 0 && p.numbering != 2);
    NumbersBtn->setChecked(p.numbering == 2);
    // The same values SubscriptClick writes: 2 raised, 1 lowered, 0 neither.
    SuperscriptBtn->setChecked(a.offset == 2);
    SubscriptBtn->setChecked(a.offset == 1);
    if (FontSize->value() != a.size)
        FontSize->setValue(a.size);
    // The combo is set only when the face changes: a face it does not list
    // would otherwise be looked up again on every key.
    if (FontName->property("shownFace").toString() != a.name) {
        // The face asked for is remembered, not the one the combo ends up showing, so a face it
        // does not list is looked up just once.
        FontName->setProperty("shownFace", a.name);
        FontName->setCurrentFont(QFont(a.name));
    }
    // Ordered by alignment value, not by place on the bar: 0 left, 1 right, 2 centre, 3 justify.
    // The clamp keeps an unexpected value inside the array, so 5 would press Justify.
    QToolButton *const alignButtons[] = {LeftBtn, RightBtn, CenterBtn, JustifyBtn};
    alignButtons[std::clamp(p.alignment, 0, 3)]->setChecked(true);
    UpdateCaretStatus();
}

void TEditorForm::UpdateCaretStatus()
{
    // The adapter counts from 0 and the panel from 1. The padding to three places keeps the text
    // from shifting as the numbers grow.
    StatusPanel0->setText(QString::asprintf("Line: %3d  Col: %3d", Adapter->caretLine() + 1, Adapter->caretColumn() + 1));
    const bool selected = Adapter->selectionLength() > 0;
    // Cut and Copy, in the menu and the popup, are on only while some text is selected. Cut takes
    // its state from Copy, so Copy must be set first.
    EditCopyItem->setEnabled(selected);
    CopyItm->setEnabled(selected);
    CutItm->setEnabled(EditCopyItem->isEnabled());
    EditCutItem->setEnabled(EditCopyItem->isEnabled());
}

void TEditorForm::FocusEditor()
{
    Adapter->focus();
}

// Character and paragraph formatting ---------------------------------------

void TEditorForm::BoldButtonClick()
{
    // The click has already toggled the button, so its state is the one wanted. While the bar is
    // being set from the text, nothing is written back; the other handlers keep the same rule.
    if (!FSyncingToolbar)
        Adapter->setBold(RichEditAdapter::Range(ActiveRange()), BoldBtn->isChecked());
}

void TEditorForm::ItalicButtonClick()
{
    if (!FSyncingToolbar)
        Adapter->setItalic(RichEditAdapter::Range(ActiveRange()), ItalicBtn->isChecked());
}

void TEditorForm::UnderlineButtonClick()
{
    if (!FSyncingToolbar)
        Adapter->setUnderline(RichEditAdapter::Range(ActiveRange()), UnderlineBtn->isChecked());
}

void TEditorForm::StrikeButtonClick()
{
    if (!FSyncingToolbar)
        Adapter->setStrikeOut(RichEditAdapter::Range(ActiveRange()), StrikeBtn->isChecked());
}

void TEditorForm::AlignButtonClick(int tag)
{
    if (FSyncingToolbar)
        return;
    // A blank paragraph is enough here: the mask limits the change to the alignment, so the
    // defaults in the other fields do not reach the text.
    RichParagraph p;
    p.alignment = tag;
    Adapter->setParagraph(p, RichEditAdapter::Alignment);
}

void TEditorForm::BulletsButtonClick()
{
    if (FSyncingToolbar)
        return;
    RichParagraph p;
    // A released button writes 0, which ends the list. The click handler has already lifted the
    // Numbers button if this one went down.
    p.numbering = BulletsBtn->isChecked() ? 1 : 0;
    Adapter->setParagraph(p, RichEditAdapter::Numbering);
}

void TEditorForm::NumbersBtnClick()
{
    if (FSyncingToolbar)
        return;
    RichParagraph p;
    p.numbering = NumbersBtn->isChecked() ? 2 : 0;
    Adapter->setParagraph(p, RichEditAdapter::Numbering);
}

void TEditorForm::SubscriptClick()
{
    // One handler serves both buttons: superscript down gives 2, subscript down 1, and with both
    // up the text returns to the baseline with 0.
    if (!FSyncingToolbar)
        Adapter->setOffset(RichEditAdapter::Range(ActiveRange()),
                           SuperscriptBtn->isChecked() ? 2 : SubscriptBtn->isChecked() ? 1 : 0);
}

void TEditorForm::FontNameChange()
{
    if (!FSyncingToolbar)
        Adapter->setFontName(RichEditAdapter::Range(ActiveRange()), FontName->currentFont().family());
}

void TEditorForm::FontSizeChange()
{
    // The size box also reports changes made by SelectionChange, which the flag filters out. Sizes
    // of 0 or less are never applied.
    if (!FSyncingToolbar && FontSize->value() > 0)
        Adapter->setFontSize(RichEditAdapter::Range(ActiveRange()), FontSize->value());
}

void TEditorForm::SelectFont()
{
    QFont font = Adapter->font(RichEditAdapter::Selection);
    // The dialog lists the faces installed. A face the text names that the
    // system draws with another (Arial, drawn with Nimbus Sans) starts the
    // dialog at the face that draws it, and stays the text's face unless
    // another face is chosen there: OK alone must not put whatever face
    // the dialog fell back to in its place.
    const QString named = font.family();
    // QFontInfo tells which face the system really draws, while QFont keeps the name that was
    // asked for.
    const QString drawn = QFontInfo(font).family();
    font.setFamily(drawn);
    if (Dialogs::chooseFont(font)) {
        // The dialog came back with the face it was started with, so the text's own name is
        // restored. Changing just the size therefore keeps the face the text names.
        if (font.family() == drawn)
            font.setFamily(named);
        const RichEditAdapter::Range range = RichEditAdapter::Range(ActiveRange());
        // The dialog's font carries no colour, so the present one is read and passed along.
        // Automatic goes as an invalid QColor; passing the colour as drawn would turn it into a
        // fixed one.
        const RichTextAttributes a = Adapter->attributes(range);
        Adapter->setFont(range, font, a.automaticColor ? QColor() : a.color);
    }
    FocusEditor();
}

void TEditorForm::FormatParagraph()
{
    EditParagraphFormat(*Adapter);
    FocusEditor();
}

void TEditorForm::FormatParaTabs()
{
    EditTabStops(*Adapter);
    FocusEditor();
}

// The ruler ------------------------------------------------------------------

int TEditorForm::IndentToRulerX(int points, bool fromRight) const
{
    // 4/3 pixels to the point, whatever the screen.
    const int px = points * 4 / 3;
    const QRect r = Adapter->formatRect();
    // Indents are measured from the edges of the area the text is laid out in, the right one
    // inwards from the right edge. The height given here has no effect, since only x is returned.
    const QPoint at = fromRight ? QPoint(r.x() + r.width() - px, r.y() + r.height()) : QPoint(r.x() + px, r.y());
    // Ruler and editor are separate widgets that need not start at the same x, so the point goes
    // from one to the other by way of the screen.
    return Ruler->mapFromGlobal(Editor->mapToGlobal(at)).x();
}

// The way back from IndentToRulerX: 48 pixels from the edge give 36 points. A place beyond the
// edge gives a negative number, which MarkerDropped limits.
int TEditorForm::RulerXToIndent(int x, bool fromRight) const
{
    const int editorX = Editor->mapFromGlobal(Ruler->mapToGlobal(QPoint(x, 0))).x();
    const QRect r = Adapter->formatRect();
    const int d = fromRight ? r.x() + r.width() - editorX : editorX - r.x();
    return d * 3 / 4;
}

void TEditorForm::MarkerDropped(int marker, int centreX)
{
    // Starts from the paragraph as it is, since the Indents mask below writes all three indents
    // and those not dragged must keep their values.
    RichParagraph p = Adapter->paragraph();
    if (marker == TEditorRuler::Right) {
        p.rightIndent = std::max(0, RulerXToIndent(centreX, true));
    } else {
        if (marker == TEditorRuler::First)
            p.firstIndent = std::max(0, RulerXToIndent(centreX, false));
        // The following lines stay where the left marker stands, and
        // never start left of the margin.
        const int x = RulerXToIndent(Ruler->markerCentre(TEditorRuler::Left), false);
        // The left indent is relative, so moving the first line means working it out again. With
        // the left marker at 18 points and the first line dropped at 36, it becomes 18 - 36 = -18,
        // and the other lines stay at 18. If the marker stood at -5, the limit of -36 would put
        // them at the margin, 0.
        p.leftIndent = std::max(-p.firstIndent, x - p.firstIndent);
    }
    Adapter->setParagraph(p, RichEditAdapter::Indents);
    // Puts the markers where the stored indents are, which can differ from the drop point after
    // the limits and the rounding.
    SelectionChange();
}
