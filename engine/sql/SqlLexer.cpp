/*
 * Turns source text into a flat list of tokens in one left-to-right pass. tokenize builds a
 * short-lived Lexer whose run loop skips blanks and comments, then lets next choose a reader by
 * the first character, until the text is used up. The readers share pos, which they leave just
 * past the token they return. A closing End token is appended even for empty text, so callers can
 * rely on the list having a last element.
 */
#include "engine/sql/SqlLexer.h"
#include "engine/EngineError.h"

namespace engine::sql {

bool Token::isWord(const char *keyword) const
{
    return kind == TokenKind::Word && text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

bool Token::isSymbol(const char *symbol) const
{
    return kind == TokenKind::Symbol && text == QLatin1String(symbol);
}

QString positionText(const QString &source, int offset)
{
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < source.size(); ++i) {
        if (source.at(i) == u'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

namespace {

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isWordPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

class Lexer
{
public:
    explicit Lexer(const QString &source) : src(source) {}

    std::vector<Token> run()
    {
        std::vector<Token> out;
        while (true) {
            skipBlanksAndComments();
            if (pos >= src.size())
                break;
            out.push_back(next());
        }
        Token end;
        end.offset = int(src.size());
        out.push_back(end);
        return out;
    }

private:
    const QString &src;
    qsizetype pos = 0;

    // Gives a null character past the end, so lookahead such as at(pos + 2) needs no bounds test
    // of its own.
    QChar at(qsizetype i) const { return i < src.size() ? src.at(i) : QChar(); }

    [[noreturn]] void fail(const QString &what, qsizetype where) const
    {
        raise(InvalidSql, QStringLiteral("%1 at %2").arg(what, positionText(src, int(where))));
    }

    void skipBlanksAndComments()
    {
        while (pos < src.size()) {
            const QChar c = src.at(pos);
            if (c.isSpace()) {
                ++pos;
            } else if (c == u'-' && at(pos + 1) == u'-') {
                // Two adjacent minus signs start a comment even between operands: "5--3" yields
                // only the token 5, while "5 - -3" keeps both signs.
                while (pos < src.size() && src.at(pos) != u'\n')
                    ++pos;
            } else if (c == u'/' && at(pos + 1) == u'*') {
                const qsizetype close = src.indexOf(QLatin1String("*/"), pos + 2);
                if (close < 0)
                    fail(QStringLiteral("Unterminated comment"), pos);
                pos = close + 2;
            } else {
                return;
            }
        }
    }

    // Call only once pos is past the token, because the length is taken as pos - start.
    Token make(TokenKind kind, const QString &text, qsizetype start) const
    {
        Token t;
        t.kind = kind;
        t.text = text;
        t.offset = int(start);
        t.length = int(pos - start);
        return t;
    }

    Token next()
    {
        const qsizetype start = pos;
        const QChar c = src.at(pos);
        if (isWordStart(c)) {
            while (pos < src.size() && isWordPart(src.at(pos)))
                ++pos;
            return make(TokenKind::Word, src.mid(start, pos - start), start);
        }
        if (c.isDigit() || (c == u'.' && at(pos + 1).isDigit()))
            return number(start);
        if (c == u'\'')
            return quoted(u'\'', TokenKind::String, QStringLiteral("Unterminated string"));
        if (c == u'"')
            return quoted(u'"', TokenKind::QuotedName, QStringLiteral("Unterminated quoted name"));
        if (c == u'[')
            return quoted(u']', TokenKind::BracketName, QStringLiteral("Unterminated bracketed name"));
        if (c == u':' && isWordStart(at(pos + 1))) {
            ++pos;
            while (pos < src.size() && isWordPart(src.at(pos)))
                ++pos;
            return make(TokenKind::Parameter, src.mid(start + 1, pos - start - 1), start);
        }
        // These are tried before the single characters; otherwise "<=" would split into "<" and
        // "=".
        static const char *const twoChar[] = {"<>", "!=", "<=", ">=", "||"};
        for (const char *s : twoChar) {
            if (src.mid(pos, 2) == QLatin1String(s)) {
                pos += 2;
                return make(TokenKind::Symbol, QLatin1String(s), start);
            }
        }
        if (QStringLiteral("(),.*+-/=<>;").contains(c)) {
            ++pos;
            return make(TokenKind::Symbol, QString(c), start);
        }
        fail(QStringLiteral("Unexpected character '%1'").arg(c), start);
    }

    Token number(qsizetype start)
    {
        bool decimal = false;
        while (pos < src.size() && src.at(pos).isDigit())
            ++pos;
        // A dot belongs to the number when a digit follows, which also covers ".5", where the loop
        // above read nothing.
        if (at(pos) == u'.' && at(pos + 1).isDigit()) {
            decimal = true;
            ++pos;
            while (pos < src.size() && src.at(pos).isDigit())
                ++pos;
        } else if (at(pos) == u'.' && !isWordStart(at(pos + 1))) {
            decimal = true;   // "2." is a decimal; "t.x" never starts with a digit
            ++pos;
        }
        // An exponent counts only with a digit after it, or after its sign. "1e3" and "1e+3" are
        // decimals; in "1e" the letter is left over and the check below rejects it as malformed.
        if ((at(pos) == u'e' || at(pos) == u'E')
            && (at(pos + 1).isDigit() || ((at(pos + 1) == u'+' || at(pos + 1) == u'-') && at(pos + 2).isDigit()))) {
            decimal = true;
            pos += 2;
            while (pos < src.size() && src.at(pos).isDigit())
                ++pos;
        }
        if (pos < src.size() && isWordStart(src.at(pos)))
            fail(QStringLiteral("Malformed number"), start);
        return make(decimal ? TokenKind::Decimal : TokenKind::Integer, src.mid(start, pos - start), start);
    }

    // Reads a delimited text; a doubled closing delimiter stands for itself.
    Token quoted(QChar close, TokenKind kind, const QString &unterminated)
    {
        const qsizetype start = pos;
        ++pos;
        QString text;
        while (true) {
            if (pos >= src.size())
                fail(unterminated, start);
            const QChar c = src.at(pos);
            if (c == close) {
                // Brackets have no doubled form: a name in brackets ends at the first "]", so it
                // cannot contain one. For the quotes, 'A''s' takes this branch once and yields
                // A's.
                if (at(pos + 1) == close && close != u']') {
                    text += close;
                    pos += 2;
                    continue;
                }
                ++pos;
                break;
            }
            text += c;
            ++pos;
        }
        return make(kind, text, start);
    }
};

}

std::vector<Token> tokenize(const QString &source)
{
    return Lexer(source).run();
}

}
