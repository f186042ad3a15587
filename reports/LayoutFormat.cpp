/*
 * Turns the text of a report layout into a tree of reports, bands and components, line by line. A
 * line is cut into bare words and key=value attributes, and its first word decides whether it sets
 * up the report, opens a band, ends a sub-report or adds a component. New parts go to the report
 * and band that are current, so the order of lines shapes the tree, and a stack of open
 * sub-reports remembers where to continue outside. The first problem ends the parse with an
 * exception, and the half-built tree is freed.
 */
#include "reports/LayoutFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace reports {

LayoutError::LayoutError(const QString &source, int line, const QString &problem)
    : ReportError(line > 0 ? QStringLiteral("%1, line %2: %3").arg(source).arg(line).arg(problem)
                           : QStringLiteral("%1: %2").arg(source, problem)),
      m_line(line), m_problem(problem)
{
}

namespace {

// One piece of a line. A bare word is held in key with hasValue false, which keeps bold apart from
// bold="": the first means yes, the second is refused by yesNo.
struct Token {
    QString key;
    QString value;
    bool hasValue = false;
};

// Holds the state of a single parse. The line counter, current band and names are not set back at
// the end, so parseLayout makes a new parser for each text.
class Parser
{
public:
    Parser(const QString &source, const QString &baseDir) : m_source(source), m_baseDir(baseDir) {}

    std::unique_ptr<Report> parse(const QByteArray &text);

private:
    // Being noreturn lets a branch end with it: yesNo needs no return after it, and in bandLine k
    // is set on every path that goes on.
    [[noreturn]] void fail(const QString &problem) const { throw LayoutError(m_source, m_line, problem); }

    std::vector<Token> tokenize(const QString &line) const;
    void reportLine(Report &report, const std::vector<Token> &tokens);
    void bandLine(Report &report, const std::vector<Token> &tokens);
    Component &componentLine(Report &report, const std::vector<Token> &tokens);

    double number(const Token &t) const;
    std::vector<double> numbers(const Token &t, size_t count) const;
    bool yesNo(const Token &t) const;
    QColor colour(const Token &t) const;

    QString m_source;
    QString m_baseDir;
    // The line being read, counted from 1; it goes into every message raised by fail.
    int m_line = 0;
    // Receives the next component. Null until the current report has a band, which is also the
    // case just after a sub-report opens.
    Band *m_band = nullptr;
    // Names of bands and components in lower case. One set serves the whole layout, so a name
    // inside a sub-report may not repeat one outside it.
    QSet<QString> m_names;
    // Open sub-reports: their report and the band that was current outside.
    struct Open {
        Report *report;
        Band *outerBand;
        // Where the sub-report began, for the message when its end is missing.
        int line;
    };
    std::vector<Open> m_stack;
};

// Cuts a line at blanks outside quotes. Quotes may start anywhere in a piece and are dropped, so
// text="Sum = 5" gives the key text and the value Sum = 5; neither the blanks nor the inner "="
// split it.
std::vector<Token> Parser::tokenize(const QString &line) const
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && line.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        Token t;
        QString current;
        bool inValue = false;
        while (i < n && !line.at(i).isSpace()) {
            const QChar ch = line.at(i);
            if (ch == QLatin1Char('"')) {
                ++i;
                bool closed = false;
                while (i < n) {
                    const QChar q = line.at(i);
                    if (q == QLatin1Char('\\') && i + 1 < n) {
                        const QChar e = line.at(i + 1);
                        current += e == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : e;
                        i += 2;
                        continue;
                    }
                    if (q == QLatin1Char('"')) {
                        closed = true;
                        ++i;
                        break;
                    }
                    current += q;
                    ++i;
                }
                if (!closed)
                    fail(QStringLiteral("a quoted text is not closed"));
                continue;
            }
            // Only the first "=" outside quotes splits, so a=b=c has the key a and the value b=c.
            // Base64 data ending in "=" needs no quotes for the same reason.
            if (ch == QLatin1Char('=') && !inValue) {
                t.key = current;
                current.clear();
                inValue = true;
                t.hasValue = true;
                ++i;
                continue;
            }
            current += ch;
            ++i;
        }
        if (inValue)
            t.value = current;
        else
            t.key = current;
        if (t.hasValue && t.key.isEmpty())
            fail(QStringLiteral("an attribute has no name"));
        tokens.push_back(t);
    }
    return tokens;
}

// The decimal separator is a point whatever the system's locale; an empty value is refused too.
double Parser::number(const Token &t) const
{
    bool ok = false;
    const double v = t.value.toDouble(&ok);
    if (!ok)
        fail(QStringLiteral("%1 must be a number, not \"%2\"").arg(t.key, t.value));
    return v;
}

// Blanks around the numbers are allowed but need quotes, as in at="10, 5, 40, 6". Empty parts are
// kept by the split, so 10,,40,6 passes the count and then fails as a non-number.
std::vector<double> Parser::numbers(const Token &t, size_t count) const
{
    const QStringList parts = t.value.split(QLatin1Char(','));
    if (size_t(parts.size()) != count)
        fail(QStringLiteral("%1 needs %2 numbers separated by commas").arg(t.key).arg(count));
    std::vector<double> out;
    for (const QString &p : parts) {
        bool ok = false;
        out.push_back(p.trimmed().toDouble(&ok));
        if (!ok)
            fail(QStringLiteral("%1 must be numbers, not \"%2\"").arg(t.key, t.value));
    }
    return out;
}

bool Parser::yesNo(const Token &t) const
{
    if (!t.hasValue)
        return true;
    const QString v = t.value.toLower();
    if (v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("no") || v == QLatin1String("false") || v == QLatin1String("0"))
        return false;
    fail(QStringLiteral("%1 must be yes or no, not \"%2\"").arg(t.key, t.value));
}

QColor Parser::colour(const Token &t) const
{
    const QColor c = QColor::fromString(t.value);
    if (!c.isValid())
        fail(QStringLiteral("%1 is not a colour: \"%2\"").arg(t.key, t.value));
    return c;
}

void Parser::reportLine(Report &report, const std::vector<Token> &tokens)
{
    // Token 0 is the word report itself. An attribute given twice keeps its last value.
    for (size_t i = 1; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        const QString k = t.key.toLower();
        if (!t.hasValue)
            fail(QStringLiteral("report: \"%1\" needs a value").arg(t.key));
        if (k == QLatin1String("name")) {
            report.name = t.value;
        } else if (k == QLatin1String("document")) {
            report.documentName = t.value;
        } else if (k == QLatin1String("pipeline")) {
            report.pipeline = t.value;
        } else if (k == QLatin1String("paper")) {
            if (t.value.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0) {
                report.paperMm = QSizeF(210, 297);
            } else if (t.value.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0) {
                report.paperMm = QSizeF(215.9, 279.4);
            } else {
                const QStringList wh = t.value.split(QLatin1Char('x'));
                bool ok1 = false, ok2 = false;
                // value() gives an empty string past the end, so "A5" or "100" fails to convert
                // without a bounds check first. The test of the count turns away 100x150x5, whose
                // first two numbers are good.
                const double w = wh.value(0).toDouble(&ok1), h = wh.value(1).toDouble(&ok2);
                if (wh.size() != 2 || !ok1 || !ok2 || w <= 0 || h <= 0)
                    fail(QStringLiteral("paper must be A4, Letter or width x height in mm, not \"%1\"").arg(t.value));
                report.paperMm = QSizeF(w, h);
            }
        } else if (k == QLatin1String("margins")) {
            // The order is left, top, right, bottom.
            const auto m = numbers(t, 4);
            report.marginLeft = m[0];
            report.marginTop = m[1];
            report.marginRight = m[2];
            report.marginBottom = m[3];
        } else {
            fail(QStringLiteral("report has no attribute \"%1\"").arg(t.key));
        }
    }
}

// Adds a band to the given report and makes it the current one. The kind must be the second piece
// and a bare word; the attributes after it may come in any order.
void Parser::bandLine(Report &report, const std::vector<Token> &tokens)
{
    if (tokens.size() < 2 || tokens[1].hasValue)
        fail(QStringLiteral("band needs a kind: title, pageheader, detail, summary or pagefooter"));
    const QString kind = tokens[1].key.toLower();
    BandKind k;
    if (kind == QLatin1String("title"))
        k = BandKind::Title;
    else if (kind == QLatin1String("pageheader"))
        k = BandKind::PageHeader;
    else if (kind == QLatin1String("detail"))
        k = BandKind::Detail;
    else if (kind == QLatin1String("summary"))
        k = BandKind::Summary;
    else if (kind == QLatin1String("pagefooter"))
        k = BandKind::PageFooter;
    else
        fail(QStringLiteral("unknown band kind \"%1\"").arg(tokens[1].key));
    // Each report has at most one band of a kind. A sub-report is a report of its own, so it may
    // have a detail band inside the outer detail band.
    if (report.band(k))
        fail(QStringLiteral("a second %1 band").arg(kind));
    size_t i = 2;
    QString name;
    // A bare word right after the kind is the name, whatever it says: "band detail visible
    // height=5" names the band visible. A flag without a value must follow a name or an attribute.
    if (i < tokens.size() && !tokens[i].hasValue) {
        name = tokens[i].key;
        if (m_names.contains(name.toLower()))
            fail(QStringLiteral("the name %1 is used twice").arg(name));
        m_names.insert(name.toLower());
        ++i;
    }
    Band &band = report.addBand(k, name);
    bool haveHeight = false;
    for (; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        const QString a = t.key.toLower();
        // Without a value, height and pipeline match no branch and end up in the message for
        // unknown attributes.
        if (a == QLatin1String("height") && t.hasValue) {
            band.height = number(t);
            haveHeight = true;
        } else if (a == QLatin1String("pipeline") && t.hasValue) {
            band.pipeline = t.value;
        } else if (a == QLatin1String("visible")) {
            band.visible = yesNo(t);
        } else {
            fail(QStringLiteral("band has no attribute \"%1\"").arg(t.key));
        }
    }
    if (!haveHeight)
        fail(QStringLiteral("band needs a height"));
    m_band = &band;
}

// Builds one component and hands it to the current band. Until then it belongs to the local
// pointer, so a failure part-way adds nothing to the band. The reference returned lets parse
// attach the inner report of a sub-report.
Component &Parser::componentLine(Report &report, const std::vector<Token> &tokens)
{
    static const QHash<QString, ComponentKind> kinds{
        {QStringLiteral("label"), ComponentKind::Label},   {QStringLiteral("dbtext"), ComponentKind::DBText},
        {QStringLiteral("dbcalc"), ComponentKind::DBCalc}, {QStringLiteral("memo"), ComponentKind::Memo},
        {QStringLiteral("image"), ComponentKind::Image},   {QStringLiteral("line"), ComponentKind::Line},
        {QStringLiteral("box"), ComponentKind::Box},       {QStringLiteral("subreport"), ComponentKind::SubReport},
    };
    const QString word = tokens[0].key.toLower();
    // A line that starts with an attribute names no component; it is reported with its "=" to show
    // how it was read.
    if (tokens[0].hasValue || !kinds.contains(word))
        fail(QStringLiteral("unknown line \"%1\"").arg(tokens[0].hasValue ? tokens[0].key + QLatin1Char('=')
                                                                           : tokens[0].key));
    if (!m_band)
        fail(QStringLiteral("%1 comes before any band").arg(word));
    auto c = std::make_unique<Component>();
    c->kind = kinds.value(word);
    size_t i = 1;
    // The same rule as for bands: "label bold at=10,5,40,6" makes a label named bold, not a bold
    // label.
    if (i < tokens.size() && !tokens[i].hasValue) {
        c->name = tokens[i].key;
        if (m_names.contains(c->name.toLower()))
            fail(QStringLiteral("the name %1 is used twice").arg(c->name));
        m_names.insert(c->name.toLower());
        ++i;
    }
    bool haveRect = false;
    bool haveField = false;
    auto needsValue = [&](const Token &t) {
        if (!t.hasValue)
            fail(QStringLiteral("\"%1\" needs a value").arg(t.key));
    };
    // Called before needsValue, so an attribute that does not belong to this kind is reported as
    // such even when its value is missing too.
    auto onlyFor = [&](const Token &t, std::initializer_list<ComponentKind> allowed) {
        if (std::find(allowed.begin(), allowed.end(), c->kind) == allowed.end())
            fail(QStringLiteral("%1 has no attribute \"%2\"").arg(word, t.key));
    };
    using K = ComponentKind;
    for (; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        const QString a = t.key.toLower();
        if (a == QLatin1String("at")) {
            needsValue(t);
            const auto r = numbers(t, 4);
            // Left, top, width and height, not two corners: 10,5,40,6 reaches from 10 to 50 across
            // and from 5 to 11 down.
            c->rect = QRectF(r[0], r[1], r[2], r[3]);
            haveRect = true;
        } else if (a == QLatin1String("visible")) {
            c->visible = yesNo(t);
        } else if (a == QLatin1String("pages")) {
            needsValue(t);
            const QString v = t.value.toLower();
            if (v == QLatin1String("all"))
                c->printOn = PrintOn::AllPages;
            else if (v == QLatin1String("last"))
                c->printOn = PrintOn::LastPage;
            else if (v == QLatin1String("notlast"))
                c->printOn = PrintOn::NotLastPage;
            else
                fail(QStringLiteral("pages must be all, last or notlast, not \"%1\"").arg(t.value));
        } else if (a == QLatin1String("font")) {
            needsValue(t);
            c->font.family = t.value;
        } else if (a == QLatin1String("size")) {
            needsValue(t);
            c->font.pointSize = number(t);
            if (c->font.pointSize <= 0)
                fail(QStringLiteral("size must be above 0"));
        } else if (a == QLatin1String("bold")) {
            c->font.bold = yesNo(t);
        } else if (a == QLatin1String("italic")) {
            c->font.italic = yesNo(t);
        } else if (a == QLatin1String("underline")) {
            c->font.underline = yesNo(t);
        } else if (a == QLatin1String("color")) {
            needsValue(t);
            c->color = colour(t);
        } else if (a == QLatin1String("align")) {
            needsValue(t);
            const QString v = t.value.toLower();
            // Only the horizontal part is replaced. Keeping the vertical bits lets align and
            // valign stand in either order without undoing each other.
            const Qt::Alignment vertical = c->alignment & Qt::AlignVertical_Mask;
            if (v == QLatin1String("left"))
                c->alignment = Qt::AlignLeft | vertical;
            else if (v == QLatin1String("right"))
                c->alignment = Qt::AlignRight | vertical;
            else if (v == QLatin1String("center"))
                c->alignment = Qt::AlignHCenter | vertical;
            else
                fail(QStringLiteral("align must be left, right or center, not \"%1\"").arg(t.value));
        } else if (a == QLatin1String("valign")) {
            needsValue(t);
            const QString v = t.value.toLower();
            const Qt::Alignment horizontal = c->alignment & Qt::AlignHorizontal_Mask;
            if (v == QLatin1String("top"))
                c->alignment = Qt::AlignTop | horizontal;
            else if (v == QLatin1String("bottom"))
                c->alignment = Qt::AlignBottom | horizontal;
            else if (v == QLatin1String("center"))
                c->alignment = Qt::AlignVCenter | horizontal;
            else
                fail(QStringLiteral("valign must be top, center or bottom, not \"%1\"").arg(t.value));
        } else if (a == QLatin1String("wrap")) {
            c->wordWrap = yesNo(t);
        } else if (a == QLatin1String("text")) {
            onlyFor(t, {K::Label, K::Memo});
            needsValue(t);
            // A memo gets one entry per line, so text="a\nb" gives two; a label keeps the line
            // break inside its caption.
            if (c->kind == K::Memo)
                c->lines = t.value.split(QLatin1Char('\n'));
            else
                c->caption = t.value;
        } else if (a == QLatin1String("pipeline")) {
            onlyFor(t, {K::DBText, K::DBCalc, K::SubReport});
            needsValue(t);
            c->pipeline = t.value;
        } else if (a == QLatin1String("field")) {
            onlyFor(t, {K::DBText, K::DBCalc});
            needsValue(t);
            c->field = t.value;
            haveField = true;
        } else if (a == QLatin1String("format")) {
            onlyFor(t, {K::DBText, K::DBCalc});
            needsValue(t);
            c->displayFormat = t.value;
        } else if (a == QLatin1String("calc")) {
            onlyFor(t, {K::DBCalc});
            needsValue(t);
            // Stored in lower case, so SUM and Sum both become sum and later comparisons need one
            // spelling.
            c->calc = t.value.toLower();
            if (c->calc != QLatin1String("sum") && c->calc != QLatin1String("count"))
                fail(QStringLiteral("calc must be sum or count, not \"%1\"").arg(t.value));
        } else if (a == QLatin1String("reset")) {
            onlyFor(t, {K::DBCalc});
            needsValue(t);
            const QString v = t.value.toLower();
            if (v != QLatin1String("page") && v != QLatin1String("report"))
                fail(QStringLiteral("reset must be page or report, not \"%1\"").arg(t.value));
            c->resetPerPage = v == QLatin1String("page");
        } else if (a == QLatin1String("lineheight")) {
            onlyFor(t, {K::Memo});
            needsValue(t);
            c->lineHeight = number(t);
        } else if (a == QLatin1String("stretch")) {
            onlyFor(t, {K::Memo, K::SubReport});
            c->stretch = yesNo(t);
        } else if (a == QLatin1String("file")) {
            onlyFor(t, {K::Image});
            needsValue(t);
            // The name is kept as written in the layout, while the picture itself is loaded now
            // from the resolved path.
            c->caption = t.value;
            // A relative name counts from the layout's folder, or from the current directory when
            // no folder was given; an absolute name stays as it is.
            const QString path = QDir(m_baseDir.isEmpty() ? QStringLiteral(".") : m_baseDir).filePath(t.value);
            if (!c->picture.load(path))
                fail(QStringLiteral("the picture %1 cannot be read").arg(t.value));
        } else if (a == QLatin1String("data")) {
            onlyFor(t, {K::Image});
            needsValue(t);
            if (!c->picture.loadFromData(QByteArray::fromBase64(t.value.toLatin1())))
                fail(QStringLiteral("the picture data cannot be read"));
        } else if (a == QLatin1String("pen")) {
            onlyFor(t, {K::Line, K::Box});
            needsValue(t);
            c->penWidth = number(t);
        } else if (a == QLatin1String("fill")) {
            onlyFor(t, {K::Box});
            needsValue(t);
            c->fillColor = colour(t);
        } else {
            fail(QStringLiteral("%1 has no attribute \"%2\"").arg(word, t.key));
        }
    }
    // Required attributes can be checked only after the loop, since they may stand anywhere in the
    // line.
    if (!haveRect)
        fail(QStringLiteral("%1 needs at=left,top,width,height").arg(word));
    if ((c->kind == K::DBText || c->kind == K::DBCalc) && !haveField)
        fail(QStringLiteral("%1 needs a field").arg(word));
    // The band takes ownership and c is empty from here on. The band holds pointers, so the
    // component keeps its address when more are added, and the returned reference stays good.
    m_band->components.push_back(std::move(c));
    return *m_band->components.back();
}

// Keeps current and m_band in step while reading. For the lines report, band detail, subreport,
// band detail, label, end, label, the first label lands in the inner detail band and the second in
// the outer one, next to the sub-report.
std::unique_ptr<Report> Parser::parse(const QByteArray &bytes)
{
    auto report = std::make_unique<Report>();
    Report *current = report.get();
    bool haveReport = false;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        // Counted before blank lines and comments are skipped, so messages give the line number an
        // editor shows.
        ++m_line;
        // Trimming also drops the carriage return of Windows line ends. A "#" starts a comment
        // only as the first character; later in a line it is part of an attribute or word.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The line is not blank, so there is at least one token and tokens[0] may be read.
        const std::vector<Token> tokens = tokenize(line);
        // An attribute in first place gives an empty word, which leads to the last branch, where
        // componentLine refuses it.
        const QString word = tokens[0].hasValue ? QString() : tokens[0].key.toLower();
        if (word == QLatin1String("report")) {
            if (haveReport)
                fail(QStringLiteral("a second report line"));
            if (m_band)
                fail(QStringLiteral("the report line must come first"));
            haveReport = true;
            reportLine(*report, tokens);
        } else if (word == QLatin1String("band")) {
            if (!haveReport)
                fail(QStringLiteral("the layout must start with a report line"));
            bandLine(*current, tokens);
        } else if (word == QLatin1String("end")) {
            if (m_stack.empty())
                fail(QStringLiteral("end without a subreport"));
            if (tokens.size() > 1)
                fail(QStringLiteral("end takes nothing after it"));
            // Tested while current is still the sub-report, before the stack is popped.
            if (!current->band(BandKind::Detail))
                fail(QStringLiteral("the subreport has no detail band"));
            // Components after the end go back into the band that holds the sub-report, without a
            // new band line.
            m_band = m_stack.back().outerBand;
            m_stack.pop_back();
            // After the pop, the top of the stack is the next sub-report outwards; with an empty
            // stack it is the top report.
            current = m_stack.empty() ? report.get() : m_stack.back().report;
        } else {
            if (!haveReport)
                fail(QStringLiteral("the layout must start with a report line"));
            Component &c = componentLine(*current, tokens);
            if (c.kind == ComponentKind::SubReport) {
                // Counts the sub-reports already open: with a limit of 2, two nested ones pass and
                // a third is refused. The component is in its band by now, but the exception
                // discards the whole tree.
                if (int(m_stack.size()) >= maxSubReportDepth)
                    fail(QStringLiteral("subreports are nested more than %1 deep").arg(maxSubReportDepth));
                c.subReport = std::make_unique<Report>();
                c.subReport->name = c.name;
                c.subReport->pipeline = c.pipeline;
                // Must come before current moves on, as the parent is the report around the
                // sub-report.
                c.subReport->setParent(current);
                // Saves the outer band before it is cleared below. The raw pointer stays good
                // because the component owns the inner report.
                m_stack.push_back({c.subReport.get(), m_band, m_line});
                current = c.subReport.get();
                // Forces a band line first; otherwise a component of the sub-report would land in
                // the outer band.
                m_band = nullptr;
            }
        }
    }
    if (!haveReport) {
        // The problem belongs to no line; without this the message would name the last one read.
        m_line = 0;
        fail(QStringLiteral("the layout is empty"));
    }
    if (!m_stack.empty()) {
        m_line = m_stack.back().line;
        fail(QStringLiteral("a subreport has no end"));
    }
    return report;
}

}

// The source is used only in messages, the base folder only to find pictures.
std::unique_ptr<Report> parseLayout(const QByteArray &text, const QString &source, const QString &baseDir)
{
    return Parser(source, baseDir).parse(text);
}

std::unique_ptr<Report> loadLayoutFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw LayoutError(fileName, 0, QStringLiteral("cannot be read: ") + f.errorString());
    // Messages about the content show the bare file name. The layout's own folder becomes the base
    // folder, so pictures can be moved together with the layout.
    return parseLayout(f.readAll(), QFileInfo(fileName).fileName(), QFileInfo(fileName).absolutePath());
}

}
