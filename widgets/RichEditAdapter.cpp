/*
 * Drives a QTextEdit as a rich-text control: formatting, paragraphs, tab stops, undo labels, find,
 * URL clicks, loading and storing. Character setters pick their text through rangeCursor and
 * mostly apply it through mergeFormat; paragraph changes go through setParagraph. Edits are
 * labelled in two steps: the event filter, runAs or a setter notes the undo count and a pending
 * kind, then commandAdded files both when the document reports a new step. Loads run through
 * setText and loadWhole, which suspend layout, and readStoredHtml puts back the tab stops that
 * storedHtml wrote into the head. The adapter binds to the document the edit has at construction,
 * so that document must be in place first.
 */
#include "widgets/RichEditAdapter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Paragraph lengths are whole points; Qt's document counts pixels at 96 to
// the inch.
qreal toPixels(int points) { return points * 4.0 / 3.0; }
// Rounds to the nearest point, so a whole-point length survives the trip through pixels: 10 points
// become 13.33 pixels and come back as 10.
int toPoints(qreal pixels) { return int(std::lround(pixels * 3.0 / 4.0)); }

// The full tab stops of a paragraph ("position/alignment/leader;..."), kept
// beside the positions Qt lays out.
constexpr int TabStopsProperty = QTextFormat::UserProperty + 0x5401;

// Shared by UrlHighlighter and urlAt, so the text shown as a link and the text that answers a
// click are found by the same rule.
const QRegularExpression &urlPattern()
{
    // The schemes a rich-text control detects, and "www." names.
    static const QRegularExpression re(
        QStringLiteral(R"((?:\b(?:https?|ftp|file|mailto|news|nntp|telnet|gopher|wais|prospero|notes|callto):[^\s<>"]+|\bwww\.[^\s<>"]+))"),
        QRegularExpression::CaseInsensitiveOption);
    // The static expression is compiled on the first call and reused; highlighting asks for it
    // again for each changed paragraph that may hold a URL.
    return re;
}

// A detected URL without the punctuation that ends a sentence.
int urlLength(const QString &text, int from, int length)
{
    // Works backwards from the end, so a match of 20 characters that ends in ")." comes out as 18.
    // The test on length comes first and keeps the index from running in front of the match.
    while (length > 0 && QStringLiteral(".,;:!?)]}'").contains(text.at(from + length - 1)))
        --length;
    return length;
}

// Digits and the underscore count as well, so rangeCursor takes "item_12" as one word.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Gives a cursor without a selection at the lower end of c, whichever way the user dragged. The
// plain position of c could be either end.
QTextCursor selectionStartCursor(const QTextCursor &c)
{
    QTextCursor start(c.document());
    start.setPosition(c.selectionStart());
    return start;
}

}

// Shows the URLs found in the text blue and underlined, without touching
// the document's own formats (the stored body does not change).
class UrlHighlighter : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString &text) override
    {
        if (!text.contains(u':') && !text.contains(QLatin1String("www."), Qt::CaseInsensitive))
            return;
        QTextCharFormat link;
        link.setForeground(QColor(0, 0, 255));
        link.setFontUnderline(true);
        auto it = urlPattern().globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const int length = urlLength(text, int(m.capturedStart()), int(m.capturedLength()));
            if (length > 0)
                setFormat(int(m.capturedStart()), length, link);
        }
    }
};

RichEditAdapter::RichEditAdapter(QTextEdit *edit) : QObject(edit), m_edit(edit)
{
    // Tab then types a tab character, which the paragraph's tab stops need, instead of moving to
    // the next widget.
    m_edit->setTabChangesFocus(false);
    // Zero lifts the limit on paragraphs. With a positive limit Qt would drop text from the top
    // and keep no undo history.
    m_edit->document()->setMaximumBlockCount(0);
    // QTextEdit leaves undo off on a document given to it with setDocument.
    m_edit->document()->setUndoRedoEnabled(true);
    // The highlighter becomes a child of the document and lives as long as it does. A document set
    // on the edit later would have neither the highlighter nor the undo connection made below.
    m_urls = new UrlHighlighter(m_edit->document());
    // Both objects are watched because key presses arrive at the edit itself, while mouse events
    // and drops arrive at its viewport.
    m_edit->installEventFilter(this);
    m_edit->viewport()->installEventFilter(this);
    connect(m_edit, &QTextEdit::textChanged, this, &RichEditAdapter::contentChanged);
    // Qt reports a caret that moves without a selection only through cursorPositionChanged, so
    // both signals are passed on. One action may therefore emit selectionChanged twice.
    connect(m_edit, &QTextEdit::selectionChanged, this, &RichEditAdapter::selectionChanged);
    connect(m_edit, &QTextEdit::cursorPositionChanged, this, &RichEditAdapter::selectionChanged);
    // Pairs with noteUndoCount: whoever starts an edit sets the pending kind first, and this
    // signal then stores it with the new step.
    connect(m_edit->document(), &QTextDocument::undoCommandAdded, this, &RichEditAdapter::commandAdded);
}

RichEditAdapter::~RichEditAdapter() = default;

// Selection and caret ----------------------------------------------------

int RichEditAdapter::selectionLength() const
{
    // Counts document positions, so a paragraph break inside the selection counts as one
    // character. The result is 0 without a selection.
    const QTextCursor c = m_edit->textCursor();
    return c.selectionEnd() - c.selectionStart();
}

QString RichEditAdapter::selectedText() const
{
    // Qt hands out paragraph and line breaks as the Unicode separators. Each is swapped for one
    // newline, so the text keeps its length.
    QString text = m_edit->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    return text;
}

int RichEditAdapter::caretLine() const
{
    // The result counts from zero and follows wrapped lines, not paragraphs: when four lines lie
    // above the paragraph and the caret is on its third line, the answer is 4 + 2 = 6.
    const QTextCursor c = m_edit->textCursor();
    const QTextBlock block = c.block();
    const QTextLayout *layout = block.layout();
    int inBlock = 0;
    if (layout && layout->lineCount() > 0) {
        const QTextLine line = layout->lineForTextPosition(c.positionInBlock());
        if (line.isValid())
            inBlock = line.lineNumber();
    }
    // firstLineNumber is kept by the document: no walk over the blocks above.
    return std::max(0, block.firstLineNumber()) + inBlock;
}

int RichEditAdapter::caretColumn() const
{
    // The column counts from the start of the wrapped line: if the line starts at character 80 of
    // the paragraph and the caret is at 95, the column is 15.
    const QTextCursor c = m_edit->textCursor();
    const QTextLayout *layout = c.block().layout();
    if (layout && layout->lineCount() > 0) {
        const QTextLine line = layout->lineForTextPosition(c.positionInBlock());
        if (line.isValid())
            return c.positionInBlock() - line.textStart();
    }
    // A paragraph that is not laid out has no lines to ask, so the column falls back to the
    // distance from the paragraph's start.
    return c.positionInBlock();
}

// Character attributes ---------------------------------------------------

QTextCursor RichEditAdapter::rangeCursor(Range range) const
{
    // This is a copy of the edit's cursor. Selecting a word further down does not change what the
    // user sees as selected.
    QTextCursor c = m_edit->textCursor();
    if (c.hasSelection() || range == Selection)
        return c;
    // The whole word when the caret stands inside one (a word character
    // on each side); else the insertion point.
    const QString text = c.block().text();
    // In "one two" with the caret at 5, between "t" and "w", the scan below widens to 4 and 7 and
    // selects "two". At 4 the character before is a space, so the bare caret is returned.
    const int at = c.positionInBlock();
    if (at <= 0 || at >= text.size() || !isWordChar(text.at(at - 1)) || !isWordChar(text.at(at)))
        return c;
    int from = at, to = at;
    while (from > 0 && isWordChar(text.at(from - 1)))
        --from;
    while (to < text.size() && isWordChar(text.at(to)))
        ++to;
    // Offsets in the block's text become document positions by adding the position of the block.
    QTextCursor word(c.document());
    word.setPosition(c.block().position() + from);
    word.setPosition(c.block().position() + to, QTextCursor::KeepAnchor);
    return word;
}

RichTextAttributes RichEditAdapter::attributes(Range range) const
{
    // The answer describes one place only: the first character of the range, or the caret's typing
    // format when there is no selection. A mixed selection reports what its first character has.
    const QTextCursor c = rangeCursor(range);
    QTextCharFormat f;
    if (c.hasSelection()) {
        QTextCursor first(c.document());
        // Qt's charFormat describes the character before the cursor, so the cursor must stand one
        // past the start to read the first selected character.
        first.setPosition(c.selectionStart() + 1);
        f = first.charFormat();
    } else {
        f = c.charFormat();
    }
    const QFont base = m_edit->document()->defaultFont();
    RichTextAttributes a;
    const QStringList families = f.fontFamilies().toStringList();
    // A format holds only what was set on it. The family, and the size below, fall back to the
    // document's default font when they are missing.
    a.name = !families.isEmpty() && !families.first().isEmpty() ? families.first() : base.family();
    const qreal size = f.fontPointSize() > 0 ? f.fontPointSize() : base.pointSizeF();
    // A default font given in pixels reports no point size, so its pixel size is converted: 16
    // pixels give 12 points.
    a.size = size > 0 ? int(std::lround(size)) : int(std::lround(base.pixelSize() * 3.0 / 4.0));
    a.bold = f.fontWeight() >= QFont::DemiBold;
    a.italic = f.fontItalic();
    a.underline = f.fontUnderline();
    a.strikeOut = f.fontStrikeOut();
    // No brush means the characters have no colour of their own. The palette's text colour is then
    // reported with the flag set, so a caller can tell it from the same colour chosen explicitly.
    a.automaticColor = f.foreground().style() == Qt::NoBrush;
    a.color = a.automaticColor ? m_edit->palette().color(QPalette::Text) : f.foreground().color();
    // The codes 0, 1 and 2 are the ones setOffset takes, so a value read here can be passed back.
    a.offset = f.verticalAlignment() == QTextCharFormat::AlignSubScript     ? 1
               : f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 2
                                                                             : 0;
    return a;
}

QFont RichEditAdapter::font(Range range) const
{
    const RichTextAttributes a = attributes(range);
    QFont f(a.name);
    // QFont accepts only sizes above zero, hence the lower bound of 1.
    f.setPointSize(std::max(1, a.size));
    f.setBold(a.bold);
    f.setItalic(a.italic);
    f.setUnderline(a.underline);
    f.setStrikeOut(a.strikeOut);
    return f;
}

void RichEditAdapter::mergeFormat(Range range, const QTextCharFormat &format)
{
    // The common path of the character setters. The count must be noted before the merge, because
    // commandAdded compares against it as soon as the document records the step.
    QTextCursor c = rangeCursor(range);
    m_pendingKind = UndoUnknown;
    noteUndoCount();
    // Merging sets only the properties the format holds: every character
    // keeps its other attributes.
    c.mergeCharFormat(format);
    // Without a selection no text changes: the merged format lives only in the cursor c. Handing c
    // back to the edit makes the next typed characters use it.
    if (!c.hasSelection())
        m_edit->setTextCursor(c);
}

void RichEditAdapter::setFontName(Range range, const QString &name)
{
    if (name.isEmpty())
        return;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{name});
    mergeFormat(range, f);
}

void RichEditAdapter::setFontSize(Range range, int points)
{
    if (points <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeFormat(range, f);
}

void RichEditAdapter::setBold(Range range, bool on)
{
    QTextCharFormat f;
    // Writes one of two weights, so a weight such as DemiBold or Light in the range is replaced,
    // not kept.
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeFormat(range, f);
}

void RichEditAdapter::setItalic(Range range, bool on)
{
    QTextCharFormat f;
    f.setFontItalic(on);
    mergeFormat(range, f);
}

void RichEditAdapter::setUnderline(Range range, bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeFormat(range, f);
}

void RichEditAdapter::setStrikeOut(Range range, bool on)
{
    QTextCharFormat f;
    f.setFontStrikeOut(on);
    mergeFormat(range, f);
}

void RichEditAdapter::setColor(Range range, const QColor &color)
{
    // A valid colour is merged like any other attribute. An invalid QColor asks for the automatic
    // colour, which needs its own path because a merge can add or replace a property but not take
    // one away.
    if (color.isValid()) {
        QTextCharFormat f;
        f.setForeground(color);
        mergeFormat(range, f);
        return;
    }
    // The automatic colour: the characters' own colour goes, each keeping
    // the rest of its format.
    QTextCursor c = rangeCursor(range);
    m_pendingKind = UndoUnknown;
    // With a bare caret only the typing format changes, and it reaches the edit through
    // setTextCursor as in mergeFormat.
    if (!c.hasSelection()) {
        QTextCharFormat f = c.charFormat();
        f.clearForeground();
        c.setCharFormat(f);
        m_edit->setTextCursor(c);
        return;
    }
    const int from = c.selectionStart(), to = c.selectionEnd();
    // The changes to the separate pieces become one step, so a single undo brings back all the
    // colours.
    c.beginEditBlock();
    QTextBlock block = c.document()->findBlock(from);
    for (; block.isValid() && block.position() < to; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Cuts the fragment down to the selection: with 10 to 20 selected, a fragment from 15
            // to 30 is changed from 15 to 20 only. Fragments outside give an empty range and are
            // skipped.
            const int a = std::max(from, fragment.position());
            const int b = std::min(to, fragment.position() + fragment.length());
            if (a >= b)
                continue;
            QTextCharFormat f = fragment.charFormat();
            // Text that already has the automatic colour is left alone, which spares a needless
            // change to the document.
            if (f.foreground().style() == Qt::NoBrush)
                continue;
            f.clearForeground();
            QTextCursor part(c.document());
            part.setPosition(a);
            part.setPosition(b, QTextCursor::KeepAnchor);
            part.setCharFormat(f);
        }
    }
    c.endEditBlock();
}

void RichEditAdapter::setOffset(Range range, int offset)
{
    QTextCharFormat f;
    // Any value other than 1 and 2 returns the text to the normal baseline.
    f.setVerticalAlignment(offset == 1   ? QTextCharFormat::AlignSubScript
                           : offset == 2 ? QTextCharFormat::AlignSuperScript
                                         : QTextCharFormat::AlignNormal);
    mergeFormat(range, f);
}

void RichEditAdapter::setFont(Range range, const QFont &font, const QColor &color)
{
    QTextCursor c = rangeCursor(range);
    // The edit blocks inside setColor nest in this one, so the font and the colour are undone
    // together.
    c.beginEditBlock();
    QTextCharFormat f;
    f.setFontFamilies(QStringList{font.family()});
    // A font sized in pixels reports -1 here; the text then keeps the size it has.
    if (font.pointSize() > 0)
        f.setFontPointSize(font.pointSize());
    f.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(font.italic());
    f.setFontUnderline(font.underline());
    f.setFontStrikeOut(font.strikeOut());
    mergeFormat(range, f);
    // Must follow mergeFormat: with a bare caret, mergeFormat has put the new format in the edit's
    // cursor, and setColor builds on that cursor. An invalid colour gives the automatic one.
    setColor(range, color);
    c.endEditBlock();
}

// Paragraph attributes ---------------------------------------------------

QList<RichTabStop> RichEditAdapter::tabStopsOf(const QTextBlockFormat &format)
{
    // The kept property wins because it also holds the leader and the bar alignment, which Qt's
    // own stops cannot express. "72/2/1" reads as position 72, alignment 2, leader 1; an item
    // without exactly three parts is dropped.
    QList<RichTabStop> out;
    if (format.hasProperty(TabStopsProperty)) {
        for (const QString &item : format.stringProperty(TabStopsProperty).split(u';', Qt::SkipEmptyParts)) {
            const QStringList p = item.split(u'/');
            if (p.size() == 3)
                out << RichTabStop{p.at(0).toInt(), p.at(1).toInt(), p.at(2).toInt()};
        }
        return out;
    }
    // Paragraphs without the property, such as those whose stops came from elsewhere, are read
    // from Qt's list and get leader 0.
    for (const QTextOption::Tab &t : format.tabPositions()) {
        const int alignment = t.type == QTextOption::CenterTab      ? 1
                              : t.type == QTextOption::RightTab     ? 2
                              : t.type == QTextOption::DelimiterTab ? 3
                                                                    : 0;
        out << RichTabStop{toPoints(t.position), alignment, 0};
    }
    return out;
}

void RichEditAdapter::setTabStops(QTextBlockFormat &format, const QList<RichTabStop> &tabs, qreal indentWidth)
{
    // Qt measures a stop from where the paragraph's text starts; a stop's
    // position is from the left edge.
    const qreal offset = format.leftMargin() + format.indent() * indentWidth;
    // Two forms are built side by side: pixel stops for Qt to lay out, and text with the unchanged
    // values for tabStopsOf. They must be written together, or the layout and the stored stops
    // would drift apart.
    QList<QTextOption::Tab> laid;
    QStringList kept;
    const QChar point = QLocale().decimalPoint().at(0);
    for (const RichTabStop &t : tabs) {
        // A bar tab lays out as a left tab; leaders are not drawn.
        const QTextOption::TabType type = t.alignment == 1   ? QTextOption::CenterTab
                                          : t.alignment == 2 ? QTextOption::RightTab
                                          : t.alignment == 3 ? QTextOption::DelimiterTab
                                                             : QTextOption::LeftTab;
        // A stop at 72 points is 96 pixels from the edge; with a left margin of 24 pixels and no
        // list indent Qt gets 72. A stop left of the margin is held at 0. Decimal tabs align on
        // the decimal point of the current locale.
        laid << QTextOption::Tab(std::max<qreal>(0, toPixels(t.position) - offset), type, type == QTextOption::DelimiterTab ? point : QChar());
        kept << QStringLiteral("%1/%2/%3").arg(t.position).arg(t.alignment).arg(t.leader);
    }
    // Only the format passed in changes. The caller has to set the margins in it beforehand, as
    // they enter the offset, and apply it to the block afterwards.
    format.setTabPositions(laid);
    if (tabs.isEmpty())
        format.clearProperty(TabStopsProperty);
    else
        format.setProperty(TabStopsProperty, kept.join(u';'));
}

RichParagraph RichEditAdapter::paragraph() const
{
    // When several paragraphs are selected, the first one speaks for all of them.
    const QTextBlock block = selectionStartCursor(m_edit->textCursor()).block();
    const QTextBlockFormat f = block.blockFormat();
    RichParagraph p;
    const Qt::Alignment h = f.alignment() & Qt::AlignHorizontal_Mask;
    // The codes are 0 left, 1 right, 2 centred and 3 justified, the same order as the table in
    // setParagraph.
    p.alignment = h & Qt::AlignJustify ? 3 : h & Qt::AlignHCenter ? 2 : h & Qt::AlignRight ? 1 : 0;
    // Qt: every line starts at the left margin, the first line moved by
    // the text indent.
    p.firstIndent = toPoints(f.leftMargin() + f.textIndent());
    // The left indent is counted from the first line, not from the page edge. A left margin of 48
    // pixels with a text indent of -24 gives a first indent of 18 points and a left indent of 18;
    // setParagraph turns these back into 48 and -24.
    p.leftIndent = toPoints(-f.textIndent());
    p.rightIndent = toPoints(f.rightMargin());
    if (const QTextList *list = block.textList())
        p.numbering = list->format().style() == QTextListFormat::ListDecimal ? 2 : 1;
    p.spaceBefore = toPoints(f.topMargin());
    p.spaceAfter = toPoints(f.bottomMargin());
    if (f.lineHeightType() == QTextBlockFormat::MinimumHeight) {
        p.lineSpacingRule = 3;
        p.lineSpacing = toPoints(f.lineHeight());
    }
    p.tabs = tabStopsOf(f);
    return p;
}

void RichEditAdapter::setParagraph(const RichParagraph &p, ParagraphParts parts)
{
    QTextCursor c = m_edit->textCursor();
    m_pendingKind = UndoUnknown;
    noteUndoCount();
    // Whatever parts are asked for, the whole change is one undo step.
    c.beginEditBlock();
    QTextBlockFormat f;
    if (parts & Alignment) {
        // AlignAbsolute keeps left and right as they are in a right-to-left paragraph, where Qt
        // would otherwise swap them.
        static const Qt::Alignment codes[] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignRight | Qt::AlignAbsolute,
                                              Qt::AlignHCenter, Qt::AlignJustify};
        f.setAlignment(codes[std::clamp(p.alignment, 0, 3)]);
    }
    if (parts & Indents) {
        // The reverse of paragraph(): lines after the first start at the sum of both indents, and
        // the negative text indent pulls the first line back to firstIndent.
        f.setLeftMargin(toPixels(p.firstIndent + p.leftIndent));
        f.setTextIndent(-toPixels(p.leftIndent));
        f.setRightMargin(toPixels(p.rightIndent));
    }
    if (parts & Spacing) {
        f.setTopMargin(toPixels(p.spaceBefore));
        f.setBottomMargin(toPixels(p.spaceAfter));
        // Rule 0 or a spacing that is not positive means single spacing. Any other rule is applied
        // as a minimum height, which paragraph() reports as rule 3.
        if (p.lineSpacingRule == 0 || p.lineSpacing <= 0)
            f.setLineHeight(0, QTextBlockFormat::SingleHeight);
        else
            f.setLineHeight(toPixels(p.lineSpacing), QTextBlockFormat::MinimumHeight);
    }
    // Only the chosen parts are in f, so the merge leaves the other attributes of each paragraph
    // alone. It has to come before the tab stops, which are computed from the new margins.
    if (!f.properties().isEmpty())
        c.mergeBlockFormat(f);
    if ((parts & Indents) && !(parts & Tabs)) {
        // The stops stay where they were on the page.
        QTextBlock block = c.document()->findBlock(c.selectionStart());
        const QTextBlock last = c.document()->findBlock(c.selectionEnd());
        for (; block.isValid(); block = block.next()) {
            QTextBlockFormat bf = block.blockFormat();
            if (bf.hasProperty(TabStopsProperty)) {
                // Lays the kept stops out again against the new margin. For a stop at 72 points,
                // moving the margin from 0 to 24 pixels changes Qt's value from 96 to 72, and the
                // stop stays put on the page.
                setTabStops(bf, tabStopsOf(bf), c.document()->indentWidth());
                QTextCursor(block).setBlockFormat(bf);
            }
            if (block == last)
                break;
        }
    }
    if (parts & Tabs) {
        // Each paragraph gets exactly these stops (a merge would keep the
        // property of a paragraph that has none set here).
        QTextBlock block = c.document()->findBlock(c.selectionStart());
        const QTextBlock last = c.document()->findBlock(c.selectionEnd());
        for (;; block = block.next()) {
            QTextBlockFormat bf = block.blockFormat();
            setTabStops(bf, p.tabs, c.document()->indentWidth());
            QTextCursor at(block);
            at.setBlockFormat(bf);
            if (block == last || !block.isValid())
                break;
        }
    }
    if (parts & Numbering) {
        // Where a selection spans several lists, the one at the cursor's own end decides whether
        // to restyle or create.
        const QTextList *list = c.currentList();
        const int now = list ? (list->format().style() == QTextListFormat::ListDecimal ? 2 : 1) : 0;
        if (p.numbering == 0) {
            QTextBlock block = c.document()->findBlock(c.selectionStart());
            const QTextBlock last = c.document()->findBlock(c.selectionEnd());
            for (; block.isValid(); block = block.next()) {
                if (QTextList *in = block.textList()) {
                    // Back at the indent the paragraph had before the list
                    // (Qt would keep the list's indent).
                    const int listIndent = in->format().indent();
                    // Qt adds the list's indent to the paragraph when it leaves the list. With a
                    // list indent of 1, a paragraph at 0 comes out at 1 and is set back to 0
                    // below.
                    in->remove(block);
                    QTextBlockFormat bf = block.blockFormat();
                    bf.setIndent(std::max(0, bf.indent() - listIndent));
                    QTextCursor(block).setBlockFormat(bf);
                }
                if (block == last)
                    break;
            }
        } else if (now != p.numbering) {
            const QTextListFormat::Style style = p.numbering == 2 ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
            // An existing list is restyled as a whole, including items outside the selection.
            // Without one, createList makes a new list of the selected paragraphs.
            if (list) {
                QTextListFormat lf = list->format();
                lf.setStyle(style);
                const_cast<QTextList *>(list)->setFormat(lf);
            } else {
                c.createList(style);
            }
        }
    }
    c.endEditBlock();
}

// Modified, undo and redo ------------------------------------------------

bool RichEditAdapter::modified() const { return m_edit->document()->isModified(); }
void RichEditAdapter::setModified(bool modified) { m_edit->document()->setModified(modified); }
bool RichEditAdapter::canUndo() const { return m_edit->document()->isUndoAvailable(); }
bool RichEditAdapter::canRedo() const { return m_edit->document()->isRedoAvailable(); }

void RichEditAdapter::noteUndoCount()
{
    // Call this right before an edit. commandAdded uses the value to tell which recorded steps had
    // already been undone when the edit began.
    m_stepsBefore = m_edit->document()->availableUndoSteps();
}

void RichEditAdapter::commandAdded()
{
    // A new step: the steps that could be redone before it are gone. Each
    // entry holds the undo count at the end of its step (<< 8) and its kind.
    const int now = m_edit->document()->availableUndoSteps();
    // With entries at 1, 2 and 3 and two steps undone, the noted count is 1. New typing brings it
    // to 2, so entries 3 and 2 go and a new entry for 2 is added.
    while (!m_kinds.empty() && (m_kinds.back() >> 8) > m_stepsBefore)
        m_kinds.pop_back();
    while (!m_kinds.empty() && (m_kinds.back() >> 8) >= now)
        m_kinds.pop_back();
    // The kind has the low 8 bits, so it must stay between 0 and 255. Count 3 with kind 2 is
    // stored as 770 and splits back into 3 and 2.
    m_kinds.push_back((now << 8) | m_pendingKind);
    m_stepsBefore = now;
}

int RichEditAdapter::undoKind() const
{
    const int now = m_edit->document()->availableUndoSteps();
    if (!canUndo())
        return UndoUnknown;
    // The next step to undo ends at the current count, so only an exact match names it. A step
    // without an entry is reported as unknown.
    for (auto it = m_kinds.rbegin(); it != m_kinds.rend(); ++it)
        if ((*it >> 8) == now)
            return *it & 0xff;
    return UndoUnknown;
}

int RichEditAdapter::redoKind() const
{
    if (!canRedo())
        return UndoUnknown;
    const int now = m_edit->document()->availableUndoSteps();
    int best = -1, kind = UndoUnknown;
    // The next redo is the recorded step with the smallest count above the current one: at count 2
    // with entries 2, 5 and 7, it is the entry for 5. Entries survive an undo for this purpose.
    for (const int entry : m_kinds)
        if ((entry >> 8) > now && (best < 0 || (entry >> 8) < best)) {
            best = entry >> 8;
            kind = entry & 0xff;
        }
    return kind;
}

void RichEditAdapter::undo()
{
    m_edit->undo();
    // The count has just dropped. Noting it lets the next new edit discard the entries of the
    // steps undone here.
    noteUndoCount();
}

void RichEditAdapter::redo()
{
    m_edit->redo();
    noteUndoCount();
}

void RichEditAdapter::runAs(int kind, const std::function<void()> &action)
{
    // Both values must be in place before the action runs, since commandAdded reads them while the
    // document is being changed. The kind is reset afterwards so that a later edit does not
    // inherit it.
    m_pendingKind = kind;
    noteUndoCount();
    action();
    m_pendingKind = UndoUnknown;
}

// Clipboard ----------------------------------------------------------------

void RichEditAdapter::cut()
{
    runAs(UndoCut, [this] { m_edit->cut(); });
}

void RichEditAdapter::copy() { m_edit->copy(); }

void RichEditAdapter::paste()
{
    runAs(UndoPaste, [this] { m_edit->paste(); });
}

bool RichEditAdapter::canPaste() const { return m_edit->canPaste(); }

void RichEditAdapter::insertPicture(const QImage &image)
{
    // The picture travels through the clipboard, so whatever was there is replaced, and the step
    // is recorded as a paste.
    QApplication::clipboard()->setImage(image);
    paste();
}

// Find ---------------------------------------------------------------------

bool RichEditAdapter::find(const QString &text, bool wholeWord, bool matchCase)
{
    if (text.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    QTextDocument *doc = m_edit->document();
    const QTextCursor from = m_edit->textCursor();
    // Searching from the end of the selection makes a repeated search move on from the last hit
    // instead of finding it again.
    QTextCursor hit = doc->find(text, from.selectionEnd(), flags);
    if (hit.isNull()) {
        // Once round from the top, up to where the search began.
        hit = doc->find(text, 0, flags);
        // Accepts a hit only if it ends no later than the starting point. When the sole occurrence
        // is already selected, it is found again here and the result is true.
        if (!hit.isNull() && hit.selectionEnd() > from.selectionEnd())
            hit = QTextCursor();
    }
    if (hit.isNull())
        return false;
    m_edit->setTextCursor(hit);
    m_edit->ensureCursorVisible();
    return true;
}

bool RichEditAdapter::findNext()
{
    // Nothing has been searched for yet: this returns false without textNotFound, which is kept
    // for a real search that fails.
    if (m_search.isEmpty())
        return false;
    if (find(m_search, m_wholeWord, m_matchCase))
        return true;
    Q_EMIT textNotFound(m_search);
    return false;
}

void RichEditAdapter::openFindDialog(const QString &text)
{
    // An open dialog is reused. As it deletes itself on closing, m_findDialog has to turn null
    // with it, or this test would reach a dead dialog.
    if (!m_findDialog) {
        auto *dialog = new TextFindDialog(m_edit->window(), true);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &TextFindDialog::findNextClicked, this, [this, dialog] {
            // The settings are copied out of the dialog, so findNext can repeat the search after
            // the dialog is gone.
            m_search = dialog->text();
            m_wholeWord = dialog->wholeWord();
            m_matchCase = dialog->matchCase();
            if (!m_search.isEmpty() && !find(m_search, m_wholeWord, m_matchCase))
                Q_EMIT textNotFound(m_search);
        });
        connect(dialog, &QDialog::finished, this, [this] { Q_EMIT findDialogClosed(); });
        m_findDialog = dialog;
    }
    m_findDialog->start(text);
}

TextFindDialog::TextFindDialog(QWidget *parent, bool offerWholeWord) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Find"));
    auto *grid = new QGridLayout(this);
    auto *label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    FindText = new QLineEdit(this);
    FindText->setObjectName(QStringLiteral("FindText"));
    label->setBuddy(FindText);
    // Without the offer no box is made, and wholeWord() answers false. That relies on the pointer
    // being null from the start.
    if (offerWholeWord) {
        WholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
        WholeWord->setObjectName(QStringLiteral("WholeWord"));
    }
    MatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    MatchCase->setObjectName(QStringLiteral("MatchCase"));
    FindNextButton = new QPushButton(QStringLiteral("&Find Next"), this);
    FindNextButton->setObjectName(QStringLiteral("FindNextButton"));
    FindNextButton->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    grid->addWidget(label, 0, 0);
    grid->addWidget(FindText, 0, 1);
    grid->addWidget(FindNextButton, 0, 2);
    // The row moves on only if the whole-word box was placed, so the case box takes row 2 or
    // closes up to row 1. Cancel stays in row 1 of the last column either way.
    int row = 1;
    if (WholeWord)
        grid->addWidget(WholeWord, row++, 0, 1, 2);
    grid->addWidget(MatchCase, row, 0, 1, 2);
    grid->addWidget(cancel, 1, 2);
    connect(FindNextButton, &QPushButton::clicked, this, &TextFindDialog::findNextClicked);
    connect(FindText, &QLineEdit::textChanged, FindNextButton,
            [this](const QString &t) { FindNextButton->setEnabled(!t.isEmpty()); });
    // Closing a visible QDialog rejects it, which emits finished; openFindDialog turns that into
    // findDialogClosed.
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

QString TextFindDialog::text() const
{
    return FindText->text();
}

bool TextFindDialog::wholeWord() const
{
    return WholeWord && WholeWord->isChecked();
}

bool TextFindDialog::matchCase() const
{
    return MatchCase->isChecked();
}

void TextFindDialog::start(const QString &text)
{
    FindText->setText(text);
    FindText->selectAll();
    // Set by hand because textChanged is not emitted when the text stays the same: a new dialog
    // started with an empty text would otherwise keep its button enabled.
    FindNextButton->setEnabled(!text.isEmpty());
    // The dialog may already be open behind another window, so showing alone is not enough to
    // bring it to the user.
    show();
    raise();
    activateWindow();
    FindText->setFocus();
}

// URLs -----------------------------------------------------------------------

QString RichEditAdapter::urlAt(const QPoint &viewportPos) const
{
    // A real link in the document comes first and returns its target, which may differ from the
    // text shown. Only then is the plain text searched.
    const QString anchor = m_edit->anchorAt(viewportPos);
    if (!anchor.isEmpty())
        return anchor;
    const QTextCursor c = m_edit->cursorForPosition(viewportPos);
    const QTextBlock block = c.block();
    const QString text = block.text();
    const int at = c.positionInBlock();
    auto it = urlPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int from = int(m.capturedStart());
        const int length = urlLength(text, from, int(m.capturedLength()));
        // The end is included because a click on the right half of the last character puts the
        // cursor after it. A URL at 10 with length 20 accepts positions 10 to 30.
        if (length <= 0 || at < from || at > from + length)
            continue;
        // Only a point on the URL's own text (on one line: between its
        // first and last character), not the space beyond the line's end.
        QTextCursor edge(block);
        edge.setPosition(block.position() + from);
        const QRect first = m_edit->cursorRect(edge);
        edge.setPosition(block.position() + from + length);
        const QRect last = m_edit->cursorRect(edge);
        // The rectangle test holds only when both ends are on the same line. For a URL that wraps,
        // the cursor position alone decides.
        if (first.top() == last.top()
            && (viewportPos.x() < first.left() || viewportPos.x() > last.right() || viewportPos.y() < first.top()
                || viewportPos.y() > first.bottom()))
            return QString();
        return text.mid(from, length);
    }
    return QString();
}

bool RichEditAdapter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (watched != m_edit)
            break;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Returning true keeps the key from the edit, which would otherwise apply its own meaning
        // of the shortcut as well.
        if (formatKey(*key))
            return true;
        // The filter runs before the edit handles the key, so the count is still the old one. The
        // kind chosen below waits for commandAdded.
        noteUndoCount();
        // The order matters: cut, paste, Backspace and Delete can carry a text of control
        // characters, so they must be tested before the check that takes any text for typing.
        if (key->matches(QKeySequence::Cut))
            m_pendingKind = UndoCut;
        else if (key->matches(QKeySequence::Paste))
            m_pendingKind = UndoPaste;
        else if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete || key->matches(QKeySequence::DeleteEndOfWord)
                 || key->matches(QKeySequence::DeleteStartOfWord))
            m_pendingKind = UndoDelete;
        else if (!key->text().isEmpty())
            m_pendingKind = UndoTyping;
        else
            m_pendingKind = UndoUnknown;
        break;
    }
    // Composed input, such as accents or East Asian text, arrives as this event and not as key
    // presses with text.
    case QEvent::InputMethod:
        noteUndoCount();
        m_pendingKind = UndoTyping;
        break;
    case QEvent::Drop:
        if (watched == m_edit->viewport()) {
            noteUndoCount();
            m_pendingKind = UndoDragDrop;
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == m_edit->viewport()) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            m_pressAt = mouse->position().toPoint();
            m_pressed = true;
            // The selection bar: a click left of the text selects its line.
            const QRect text = formatRect().translated(-m_edit->viewport()->geometry().topLeft());
            // The rectangle was moved into viewport coordinates to match the mouse position. With
            // a document margin of 4 and no scrolling, the bar covers x from 0 to 3.
            if (mouse->button() == Qt::LeftButton && m_pressAt.x() < text.left()) {
                QTextCursor c = m_edit->cursorForPosition(QPoint(text.left(), m_pressAt.y()));
                // Line here means the wrapped line on screen, so one click does not take the whole
                // paragraph.
                c.movePosition(QTextCursor::StartOfLine);
                c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
                m_edit->setTextCursor(c);
                // The press is used up: the release that follows must not count as a click on a
                // URL in the selected line.
                m_pressed = false;
                return true;
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == m_edit->viewport() && m_pressed) {
            m_pressed = false;
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint at = mouse->position().toPoint();
            // Only a press and release at nearly the same spot, leaving no selection, counts as a
            // click. Dragging across a URL to select it does not open it.
            if ((at - m_pressAt).manhattanLength() < QApplication::startDragDistance()
                && !m_edit->textCursor().hasSelection()) {
                const QString url = urlAt(at);
                // Emitted from the event loop, after the edit has finished with the release, so a
                // handler may open windows or change the text. The URL and button are copied
                // because the event no longer exists by then.
                if (!url.isEmpty())
                    QTimer::singleShot(0, this, [this, url, button = mouse->button()] { Q_EMIT urlClicked(url, button); });
            }
        }
        break;
    default:
        break;
    }
    // The base class returns false, so the event goes on to the edit. The filter only takes notes
    // except where it returned true above.
    return QObject::eventFilter(watched, event);
}

bool RichEditAdapter::formatKey(const QKeyEvent &key)
{
    // A read-only or plain-text edit takes no formatting, so the keys go on to the edit.
    if (m_edit->isReadOnly() || !m_edit->acceptRichText())
        return false;
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    // Toggles bullets. Any list, numbered or bulleted, is switched off, and a plain paragraph
    // becomes a bulleted one.
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key.key() == Qt::Key_L) {
        RichParagraph p;
        p.numbering = paragraph().numbering == 0 ? 1 : 0;
        setParagraph(p, Numbering);
        return true;
    }
    if (mods != Qt::ControlModifier)
        return false;
    // The first selected character decides the toggle: if it is bold, the whole selection loses
    // bold, even where it was mixed.
    const RichTextAttributes a = attributes(Selection);
    RichParagraph p;
    switch (key.key()) {
    case Qt::Key_B: setBold(Selection, !a.bold); return true;
    case Qt::Key_I: setItalic(Selection, !a.italic); return true;
    case Qt::Key_U: setUnderline(Selection, !a.underline); return true;
    case Qt::Key_L: p.alignment = 0; break;
    case Qt::Key_R: p.alignment = 1; break;
    case Qt::Key_E: p.alignment = 2; break;
    case Qt::Key_J: p.alignment = 3; break;
    // Other Ctrl keys, such as copy or undo, return false and go on to the edit.
    default: return false;
    }
    setParagraph(p, Alignment);
    return true;
}

// Layout, files, focus -----------------------------------------------------

QRect RichEditAdapter::formatRect() const
{
    const QRect viewport = m_edit->viewport()->geometry();
    const int margin = int(m_edit->document()->documentMargin());
    // In the edit's coordinates, not the viewport's. With the viewport at x 1 and 300 wide, a
    // margin of 4 and a scroll of 10, the left edge is -5 and the width 292.
    return QRect(viewport.left() + margin - m_edit->horizontalScrollBar()->value(), viewport.top(),
                 viewport.width() - 2 * margin, viewport.height());
}

void RichEditAdapter::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading fails, so the error has to be asked for. Both
    // throws come before the text is touched, so a failed load leaves it as it was.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()).toStdString());
    const QString suffix = QFileInfo(path).suffix().toLower();
    QString text = QString::fromUtf8(bytes);
    // Bytes that are not valid UTF-8 decode to the replacement character. The file is then read
    // again as Latin-1, which has a character for every byte.
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes);
    setText([&] {
        // The suffix decides first. A file with another suffix is still read as HTML when its
        // content looks like it, and as plain text otherwise.
        if (suffix == QLatin1String("md") || suffix == QLatin1String("markdown"))
            m_edit->setMarkdown(text);
        else if (suffix == QLatin1String("htm") || suffix == QLatin1String("html") || Qt::mightBeRichText(text))
            readStoredHtml(*m_edit->document(), text);
        else
            m_edit->setPlainText(text);
    });
}

QString RichEditAdapter::documentTitle() const { return m_edit->documentTitle(); }
void RichEditAdapter::setDocumentTitle(const QString &title) { m_edit->setDocumentTitle(title); }

bool RichEditAdapter::canFocus() const
{
    // isVisible is also false while a parent is hidden, for example on a tab page that is not
    // shown.
    return m_edit->isVisible() && m_edit->isEnabled() && m_edit->focusPolicy() != Qt::NoFocus;
}

void RichEditAdapter::focus()
{
    if (canFocus())
        m_edit->setFocus();
}

// The stored body ----------------------------------------------------------

namespace {
// The pattern in readStoredHtml spells this name out again, so both must change together. Bodies
// stored under the old name would lose their tab stops.
const QLatin1String TabStopsMeta("vantorell-tab-stops");
}

QString RichEditAdapter::storedHtml(const QTextDocument &document, const QString &html)
{
    // "block:position/alignment/leader,...;block:..." for each paragraph
    // that has tab stops.
    QStringList blocks;
    // Counts paragraphs from zero, including those without stops, to match findBlockByNumber on
    // reading. Two paragraphs may give "0:72/2/0,144/0/0;3:36/0/0".
    int number = 0;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next(), ++number) {
        const QList<RichTabStop> tabs = tabStopsOf(b.blockFormat());
        if (tabs.isEmpty())
            continue;
        QStringList stops;
        for (const RichTabStop &t : tabs)
            stops << QStringLiteral("%1/%2/%3").arg(t.position).arg(t.alignment).arg(t.leader);
        blocks << QString::number(number) + u':' + stops.join(u',');
    }
    if (blocks.isEmpty())
        return html;
    const qsizetype head = html.indexOf(QLatin1String("<head>"));
    if (head < 0)
        return html;
    // The 6 is the length of "<head>", so the tag becomes the first thing inside the head. The
    // caller's string is not changed.
    return QString(html).insert(head + 6, QStringLiteral("<meta name=\"%1\" content=\"%2\" />").arg(TabStopsMeta, blocks.join(u';')));
}

void RichEditAdapter::loadWhole(QTextDocument &document, const std::function<void()> &load)
{
    // A document without a page size is not laid out; given its size back,
    // it is laid out from the top as far as is shown and the rest in the
    // background. With the size kept, the load and every change after it
    // would each lay out the whole text at once.
    const QSizeF page = document.pageSize();
    document.setPageSize(QSizeF(0, 0));
    // The guard restores the size even if the load throws; without it the document would stay
    // without a layout width.
    const auto restore = qScopeGuard([&document, page] { document.setPageSize(page); });
    load();
}

void RichEditAdapter::loadStoredHtml(QTextDocument &document, const QString &html)
{
    loadWhole(document, [&] { readStoredHtml(document, html); });
}

void RichEditAdapter::setText(const std::function<void()> &load)
{
    QTextDocument *document = m_edit->document();
    // The caret is moved inside the callback because loadWhole gives the page size back as soon as
    // the callback returns.
    loadWhole(*document, [&] {
        load();
        // The caret at the top, where the text is shown first (as QTextEdit's
        // own loads leave it), put there while nothing is laid out: the load
        // pushes it to the end, and moved from there once the text has its
        // width again, it would have the whole text laid out on its way.
        m_edit->setTextCursor(QTextCursor(document));
    });
}

void RichEditAdapter::setStoredHtml(const QString &html)
{
    setText([&] { readStoredHtml(*m_edit->document(), html); });
}

void RichEditAdapter::readStoredHtml(QTextDocument &document, const QString &html)
{
    // The text must be parsed first: the stops refer to paragraphs by number, and those exist only
    // after setHtml.
    document.setHtml(html);
    const qsizetype head = html.indexOf(QLatin1String("</head>"));
    if (head < 0)
        return;
    // Expects the tag exactly as storedHtml writes it, with the same attribute order and spacing.
    // The minus sign is allowed for negative positions.
    static const QRegularExpression meta(QStringLiteral(R"re(<meta name="vantorell-tab-stops" content="([0-9/:,;-]*)")re"));
    // Searches only the part before the end of the head, so a tag quoted in the body's text is not
    // taken for the stored stops.
    const QRegularExpressionMatch m = meta.match(QStringView(html).left(head));
    if (!m.hasMatch())
        return;
    const bool undo = document.isUndoRedoEnabled();
    // Putting the stops back belongs to loading and must not become a step the user can undo. The
    // earlier setting is restored at the end.
    document.setUndoRedoEnabled(false);
    // One edit: the view lays the text out and hears of the change once,
    // not once a paragraph.
    QTextCursor all(&document);
    all.beginEditBlock();
    for (const QString &item : m.captured(1).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(u':');
        QTextBlock block = document.findBlockByNumber(item.left(colon).toInt());
        // An item without a colon, or with a number past the last paragraph, is skipped and the
        // rest still apply.
        if (colon < 0 || !block.isValid())
            continue;
        QList<RichTabStop> tabs;
        for (const QString &stop : item.mid(colon + 1).split(u',', Qt::SkipEmptyParts)) {
            const QStringList p = stop.split(u'/');
            // Alignment and leader are held to the ranges 0 to 4 and 0 to 5, so an odd stored
            // value cannot spread. Alignment 4 lays out as a left tab in setTabStops.
            if (p.size() == 3)
                tabs << RichTabStop{p.at(0).toInt(), std::clamp(p.at(1).toInt(), 0, 4), std::clamp(p.at(2).toInt(), 0, 5)};
        }
        QTextBlockFormat f = block.blockFormat();
        setTabStops(f, tabs, document.indentWidth());
        QTextCursor(block).setBlockFormat(f);
    }
    all.endEditBlock();
    document.setUndoRedoEnabled(undo);
    // Setting the block formats marks the document as changed; a freshly loaded text must count as
    // unmodified.
    document.setModified(false);
}
