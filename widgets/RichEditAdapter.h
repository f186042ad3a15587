#pragma once
#include <QColor>
#include <QFlags>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

#include <QDialog>
class QFont;
class QImage;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QTextCursor;
class QTextDocument;
class QTextEdit;
class UrlHighlighter;

// One tab stop of a paragraph: position in whole points from the left edge,
// alignment 0 left, 1 center, 2 right, 3 decimal, 4 bar; leader 0 none,
// 1 dots, 2 dashes, 3 underline, 4 another, 5 double line.
struct RichTabStop {
    int position = 0;
    int alignment = 0;
    int leader = 0;
    friend bool operator==(const RichTabStop &, const RichTabStop &) = default;
};

// Character attributes of a range of text (read from its first character).
struct RichTextAttributes {
    QString name;             // face name
    int size = 0;             // whole points
    bool bold = false, italic = false, underline = false, strikeOut = false;
    QColor color;             // the automatic colour reads as the window-text colour
    bool automaticColor = true;
    int offset = 0;           // 0 none, 1 subscript, 2 superscript
};

// Paragraph attributes, lengths in whole points: the first line's indent
// from the left edge, the following lines' indent relative to the first
// line, the right indent from the right edge.
struct RichParagraph {
    int alignment = 0;        // 0 left, 1 right, 2 center, 3 justify
    int firstIndent = 0;
    int leftIndent = 0;
    int rightIndent = 0;
    int numbering = 0;        // 0 none, 1 bullets, 2 numbers
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacingRule = 0;  // 0 single, 3 at least lineSpacing
    int lineSpacing = 0;
    QList<RichTabStop> tabs;
};

// The find dialog of a text (not modal): "Find what:" with Find Next and
// Cancel, "Match case" and, where offered, "Match whole word only". Find
// Next (the button, or Return) says findNextClicked; the window that
// searches reads the text and the choices. Cancel closes it.
class TextFindDialog : public QDialog
{
    Q_OBJECT

public:
    TextFindDialog(QWidget *parent, bool offerWholeWord);

    QString text() const;
    bool wholeWord() const;
    bool matchCase() const;
    // Shows the dialog in front with the text given, selected.
    void start(const QString &text);

    QLineEdit *FindText = nullptr;
    QCheckBox *WholeWord = nullptr;   // null where not offered
    QCheckBox *MatchCase = nullptr;
    QPushButton *FindNextButton = nullptr;

Q_SIGNALS:
    void findNextClicked();
};

// What the message composer asks of its rich-text control, over Qt's
// QTextEdit: character attributes of the selection or of the word at the
// caret, paragraph attributes, undo and redo with the kind of each step,
// the clipboard, a find dialog and find-next, URLs found in the text, and
// loading a file. The rich-edit version it reports is 3: subscript,
// superscript, justify, spacing, tab alignment and leaders are all offered.
// Qt draws left, center, right and decimal tabs; a bar tab lays out as a
// left tab and leaders are not drawn, but both stay with the paragraph and
// go into the stored body (storedHtml / loadStoredHtml).
class RichEditAdapter : public QObject
{
    Q_OBJECT

public:
    enum Range { Selection, Word };
    enum UndoKind { UndoUnknown = 0, UndoTyping, UndoDelete, UndoDragDrop, UndoCut, UndoPaste };
    enum ParagraphPart {
        Alignment = 0x1,
        Indents = 0x2,
        Numbering = 0x4,
        Spacing = 0x8,
        Tabs = 0x10,
    };
    Q_DECLARE_FLAGS(ParagraphParts, ParagraphPart)

    explicit RichEditAdapter(QTextEdit *edit);
    ~RichEditAdapter() override;

    QTextEdit *edit() const { return m_edit; }
    static int version() { return 3; }

    // Selection and caret (zero-based line and column of the text as laid out).
    int selectionLength() const;
    QString selectedText() const;
    int caretLine() const;
    int caretColumn() const;

    // Selection: the selected text or the insertion point. Word: the
    // selected text, else the whole word in which the caret stands, else
    // the insertion point.
    RichTextAttributes attributes(Range range) const;
    void setFontName(Range range, const QString &name);
    void setFontSize(Range range, int points);
    // Each changes only its own flag of every character of the range.
    void setBold(Range range, bool on);
    void setItalic(Range range, bool on);
    void setUnderline(Range range, bool on);
    void setStrikeOut(Range range, bool on);
    // An invalid colour gives the automatic colour (the text then follows
    // the window-text colour); any other colour is fixed, black too.
    void setColor(Range range, const QColor &color);
    void setOffset(Range range, int offset);
    // The whole font (face, size, style) and colour.
    void setFont(Range range, const QFont &font, const QColor &color);
    QFont font(Range range) const;

    // The paragraph at the start of the selection; writes go to every
    // paragraph the selection touches, as one undo step.
    RichParagraph paragraph() const;
    void setParagraph(const RichParagraph &p, ParagraphParts parts);

    bool modified() const;
    void setModified(bool modified);
    bool canUndo() const;
    bool canRedo() const;
    int undoKind() const;
    int redoKind() const;
    void undo();
    void redo();

    void cut();
    void copy();
    void paste();
    bool canPaste() const;
    // A picture put on the clipboard (replacing what it held) and pasted.
    void insertPicture(const QImage &image);

    // The find dialog (not modal), opened with a search text; findNext
    // repeats the last search from the end of the selection, going round
    // to the top once; false when there was none or nothing was found
    // (the dialog's own searches report textNotFound too).
    void openFindDialog(const QString &text);
    bool findNext();
    QString lastSearch() const { return m_search; }
    QDialog *findDialog() const { return m_findDialog; }

    // The URL detected in the text at a point of the editor's viewport;
    // empty when there is none.
    QString urlAt(const QPoint &viewportPos) const;

    // Where text is laid out, in the editor's client coordinates.
    QRect formatRect() const;
    bool selectionBar() const { return true; }

    // The whole content from a file: HTML, Markdown or plain text, chosen
    // by the file's name and content. Raises when the file cannot be read.
    void loadFromFile(const QString &path);
    QString documentTitle() const;
    void setDocumentTitle(const QString &title);

    bool canFocus() const;
    void focus();

    // The document as HTML with the paragraphs' full tab stops in it, and
    // a document loaded from such HTML with them back (loadWhole).
    static QString storedHtml(const QTextDocument &document, const QString &html);
    static void loadStoredHtml(QTextDocument &document, const QString &html);
    // Runs load, which replaces the whole text of the document, with the
    // document's layout held: the new text is then laid out from the top
    // as far as a view shows it and the rest in the background, not all at
    // once (nor once for each edit of the load).
    static void loadWhole(QTextDocument &document, const std::function<void()> &load);
    // A new whole text in the editor (loadWhole), the caret at its top;
    // setStoredHtml loads a stored body so.
    void setText(const std::function<void()> &load);
    void setStoredHtml(const QString &html);
    static QList<RichTabStop> tabStopsOf(const class QTextBlockFormat &format);
    // The stops of a paragraph, laid out from the left edge (indentWidth:
    // the document's, for the paragraph's indent level).
    static void setTabStops(class QTextBlockFormat &format, const QList<RichTabStop> &tabs, qreal indentWidth = 40);

Q_SIGNALS:
    void contentChanged();
    void selectionChanged();
    void urlClicked(const QString &url, Qt::MouseButton button);
    void textNotFound(const QString &text);
    void findDialogClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void readStoredHtml(QTextDocument &document, const QString &html);
    // The rich-text control's own format keys on the selection: Ctrl+B, I
    // and U switch bold, italic and underline; Ctrl+L, R, E and J align
    // left, right, centred and justified; Ctrl+Shift+L switches bullets.
    // False for any other key (and in plain text).
    bool formatKey(const class QKeyEvent &key);
    QTextCursor rangeCursor(Range range) const;
    void mergeFormat(Range range, const class QTextCharFormat &format);
    bool find(const QString &text, bool wholeWord, bool matchCase);
    void commandAdded();
    void noteUndoCount();
    void runAs(int kind, const std::function<void()> &action);

    QTextEdit *m_edit;
    UrlHighlighter *m_urls = nullptr;
    // The kind of each undo step, in the order of the document's undo
    // stack (the steps after availableUndoSteps() are the redo steps).
    std::vector<int> m_kinds;
    int m_pendingKind = UndoUnknown;
    int m_stepsBefore = 0;
    QString m_search;
    bool m_wholeWord = false, m_matchCase = false;
    QPointer<TextFindDialog> m_findDialog;
    QPoint m_pressAt;
    bool m_pressed = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RichEditAdapter::ParagraphParts)
