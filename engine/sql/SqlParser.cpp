/*
 * Builds the syntax tree of a statement or filter by recursive descent over the token list. The
 * constructor tokenizes the whole text; statement or filter then walks it once with pos, never
 * stepping back, and the statement methods call expression wherever a clause takes a value.
 * Operator precedence lies in the call chain from orExpr down to primary, each level reading its
 * operands from the next tighter one. Any mismatch ends the parse through fail or failAt, so no
 * partial tree is returned. Only syntax is settled here: the tables, fields and value types of the
 * nodes keep their defaults for name resolution to fill.
 */
#include "engine/sql/SqlParser.h"
#include "engine/EngineError.h"
#include "engine/sql/SqlLexer.h"

namespace engine::sql {

namespace {

// Words that end or structure a clause: never a bare column name or an alias
// without AS. Words such as Date, Time, Delete or Read stay usable as names.
bool isReserved(const Token &t)
{
    // Adding a word here stops it from being a bare table, column or alias name; such a name must
    // then be quoted or bracketed, as in "Order". LEFT, INNER and JOIN must stay in the list, or
    // the table before them would take them as its alias.
    static const char *const words[] = {
        "SELECT", "FROM", "WHERE", "GROUP", "ORDER", "BY", "HAVING", "INTO", "AND", "OR", "NOT", "AS",
        "ON", "JOIN", "UNION", "IS", "IN", "BETWEEN", "LIKE", "NULL", "TRUE", "FALSE", "IF", "THEN",
        "ELSE", "CAST", "MOD", "ASC", "DESC", "ASCENDING", "DESCENDING", "DISTINCT", "VALUES", "SET",
        "CASE", "WHEN", "END", "LEFT", "RIGHT", "INNER", "OUTER", "LIMIT", "TOP"};
    if (t.kind != TokenKind::Word)
        return false;
    for (const char *w : words)
        if (t.isWord(w))
            return true;
    return false;
}

bool isName(const Token &t)
{
    return (t.kind == TokenKind::Word && !isReserved(t)) || t.kind == TokenKind::QuotedName
        || t.kind == TokenKind::BracketName;
}

class Parser
{
public:
    // Only a reference to the source is kept, so the text must outlive the parser. Error messages
    // cut their excerpts from it.
    explicit Parser(const QString &source) : src(source), toks(tokenize(source)) {}

    // Sets exactly one of the four statement pointers, chosen by the first word. One trailing
    // semicolon is allowed; a second one, or a clause out of its order, is still unread at the end
    // and raises an error.
    Statement statement()
    {
        Statement st;
        if (peek().kind == TokenKind::End)
            fail(QStringLiteral("Empty SQL statement"));
        if (peek().isWord("SELECT")) {
            st.select = select();
        } else if (peek().isWord("INSERT")) {
            st.insert = insert();
        } else if (peek().isWord("UPDATE")) {
            st.update = update();
        } else if (peek().isWord("DELETE")) {
            st.remove = remove();
        } else {
            fail(QStringLiteral("Expected SELECT, INSERT, UPDATE or DELETE"));
        }
        acceptSymbol(";");
        if (peek().kind != TokenKind::End)
            fail(QStringLiteral("Unexpected text after the end of the statement"));
        st.paramNames = params;
        return st;
    }

    // Accepts a single expression without a semicolon. An empty text raises an error, because
    // primary finds no value.
    ExprPtr filter()
    {
        ExprPtr e = expression();
        if (peek().kind != TokenKind::End)
            fail(QStringLiteral("Unexpected text after the end of the filter"));
        return e;
    }

private:
    const QString &src;
    std::vector<Token> toks;
    size_t pos = 0;
    // Names of the parameters met so far, one entry per appearance. A name used twice is listed
    // twice and gets two numbers.
    QStringList params;
    int depth = 0;

    // Bounds the nesting of expressions, so that no text can exhaust the stack.
    struct Nesting {
        Parser &p;
        explicit Nesting(Parser &parser) : p(parser)
        {
            // expression, notExpr and unary each hold a guard, so one pair of parentheses costs
            // three levels. A column inside 65 pairs reaches depth 198; a 66th pair would reach
            // 201 and be refused.
            if (++p.depth > 200)
                p.fail(QStringLiteral("Expression nested too deeply"));
        }
        ~Nesting() { --p.depth; }
    };

    // Looking past the end gives the End token again, so callers may peek ahead freely.
    const Token &peek(size_t ahead = 0) const { return toks[std::min(pos + ahead, toks.size() - 1)]; }
    // Stays on the End token instead of moving past it. The returned reference remains valid while
    // parsing goes on, because the token list does not change after construction; unary and call
    // rely on this.
    const Token &take() { return toks[pos < toks.size() - 1 ? pos++ : pos]; }

    [[noreturn]] void fail(const QString &what) const { failAt(what, peek()); }
    [[noreturn]] void failAt(const QString &what, const Token &t) const
    {
        // Quotes the token as it was written, delimiters included, rather than its processed text.
        QString near = t.kind == TokenKind::End ? QStringLiteral("the end of the text")
                                                : QStringLiteral("'%1'").arg(src.mid(t.offset, t.length));
        raise(InvalidSql, QStringLiteral("%1 near %2 at %3").arg(what, near, positionText(src, t.offset)));
    }

    bool acceptWord(const char *w)
    {
        if (!peek().isWord(w))
            return false;
        ++pos;
        return true;
    }
    bool acceptSymbol(const char *s)
    {
        if (!peek().isSymbol(s))
            return false;
        ++pos;
        return true;
    }
    void expectWord(const char *w)
    {
        if (!acceptWord(w))
            fail(QStringLiteral("Expected %1").arg(QLatin1String(w)));
    }
    void expectSymbol(const char *s)
    {
        if (!acceptSymbol(s))
            fail(QStringLiteral("Expected '%1'").arg(QLatin1String(s)));
    }
    // The text comes back without quotes or brackets. The argument completes the message "Expected
    // ...".
    QString name(const char *what)
    {
        if (!isName(peek()))
            fail(QStringLiteral("Expected %1").arg(QLatin1String(what)));
        return take().text;
    }
    // Exclusive end of the last token consumed. Node spans are built from it, so trailing blanks
    // and comments stay outside them.
    int endOfPrevious() const { return pos == 0 ? 0 : toks[pos - 1].offset + toks[pos - 1].length; }

    // ---- statements ----

    std::unique_ptr<SelectStmt> select()
    {
        auto s = std::make_unique<SelectStmt>();
        expectWord("SELECT");
        if (acceptWord("DISTINCT"))
            s->distinct = true;
        else
            acceptWord("ALL");
        do {
            s->items.push_back(selectItem());
        } while (acceptSymbol(","));
        if (peek().isWord("INTO")) {
            s->intoOffset = peek().offset;
            ++pos;
            // Held before name moves on, so that the error points at the target and not at the
            // token after it.
            const Token &t = peek();
            const QString target = name("a memory table after INTO");
            // The prefix "memory\" has 7 characters, so a longer text is needed for a name to
            // remain: "memory\firstpass" becomes firstpass. A backslash is not part of a bare
            // word, so the target has to be quoted or bracketed.
            if (!target.startsWith(QLatin1String("memory\\"), Qt::CaseInsensitive) || target.size() <= 7)
                failAt(QStringLiteral("INTO needs a table of the memory database (\"memory\\name\")"), t);
            s->into = target.mid(7);
            s->intoGiven = true;
        }
        expectWord("FROM");
        do {
            s->from.push_back(tableRef(true));
        } while (acceptSymbol(","));
        // Gives a helpful message here; otherwise these words would only be reported as unexpected
        // text.
        if (peek().isWord("JOIN") || peek().isWord("LEFT") || peek().isWord("INNER") || peek().isWord("RIGHT"))
            fail(QStringLiteral("Joins are written as a table list with the condition in WHERE"));
        if (acceptWord("WHERE"))
            s->where = expression();
        if (acceptWord("GROUP")) {
            expectWord("BY");
            do {
                s->groupBy.push_back(expression());
            } while (acceptSymbol(","));
        }
        if (acceptWord("HAVING"))
            s->having = expression();
        if (acceptWord("ORDER")) {
            expectWord("BY");
            do {
                OrderItem o;
                o.expr = expression();
                // Ascending is the default, so ASC and ASCENDING are consumed without setting
                // anything.
                if (acceptWord("DESC") || acceptWord("DESCENDING"))
                    o.descending = true;
                else if (!acceptWord("ASC"))
                    acceptWord("ASCENDING");
                s->orderBy.push_back(std::move(o));
            } while (acceptSymbol(","));
        }
        return s;
    }

    SelectItem selectItem()
    {
        SelectItem item;
        item.start = peek().offset;
        if (acceptSymbol("*")) {
            // The star forms are recognised before expression runs, since primary does not accept
            // "*" as a value and column would stop before the dot of "tbl.*".
            item.star = true;
        } else if (isName(peek()) && peek(1).isSymbol(".") && peek(2).isSymbol("*")) {
            item.starQualifier = take().text;
            pos += 2;
            item.star = true;
        } else {
            item.expr = expression();
            // Taken before the alias is read, so the span covers the expression alone: in "Price *
            // 2 As Total" it ends after the 2.
            item.end = endOfPrevious();
            if (acceptWord("AS")) {
                // A string literal can serve as an alias only after AS; without AS the alias must
                // be a name.
                if (peek().kind == TokenKind::String)
                    item.alias = take().text;
                else
                    item.alias = name("an alias after AS");
            } else if (isName(peek())) {
                item.alias = take().text;
            }
        }
        // Only star items still have 0 here, since a parsed expression ends at 1 or later.
        if (item.end == 0)
            item.end = endOfPrevious();
        return item;
    }

    // INSERT, UPDATE and DELETE pass false. A word after their table name is then left unread, and
    // the next expected keyword or the end check rejects it.
    TableRef tableRef(bool aliasAllowed)
    {
        TableRef t;
        t.offset = peek().offset;
        t.name = name("a table name");
        if (t.name.startsWith(QLatin1String("memory\\"), Qt::CaseInsensitive)) {
            t.memory = true;
            t.name = t.name.mid(7);
            if (t.name.isEmpty())
                raise(InvalidSql, QStringLiteral("A memory table needs a name at %1").arg(positionText(src, t.offset)));
        }
        if (aliasAllowed) {
            if (acceptWord("AS"))
                t.alias = name("a table alias after AS");
            else if (isName(peek()))
                t.alias = take().text;
        }
        return t;
    }

    // The column list creates the entries first, with null values, and the VALUES list fills them
    // by position. With a SELECT source the entries keep only their column names, and the number
    // of selected columns is not compared with them here.
    std::unique_ptr<InsertStmt> insert()
    {
        auto s = std::make_unique<InsertStmt>();
        expectWord("INSERT");
        expectWord("INTO");
        s->table = tableRef(false);
        if (acceptSymbol("(")) {
            s->columnsGiven = true;
            do {
                Assignment a;
                a.offset = peek().offset;
                a.column = name("a column name");
                s->values.push_back(std::move(a));
            } while (acceptSymbol(","));
            expectSymbol(")");
        }
        if (peek().isWord("SELECT")) {
            s->select = select();
            return s;
        }
        expectWord("VALUES");
        expectSymbol("(");
        // Index of the next value. With columns (A, B), the list (1) ends with i = 1 against two
        // entries and is too short, while (1, 2, 3) fails on reaching i = 2. Without a column
        // list, an entry is added for each value, so the counts agree.
        size_t i = 0;
        do {
            if (!s->columnsGiven)
                s->values.emplace_back();
            else if (i >= s->values.size())
                fail(QStringLiteral("More values than columns"));
            s->values[i++].value = expression();
        } while (acceptSymbol(","));
        expectSymbol(")");
        if (i != s->values.size())
            fail(QStringLiteral("Fewer values than columns"));
        return s;
    }

    std::unique_ptr<UpdateStmt> update()
    {
        auto s = std::make_unique<UpdateStmt>();
        expectWord("UPDATE");
        s->table = tableRef(false);
        expectWord("SET");
        do {
            Assignment a;
            a.offset = peek().offset;
            a.column = name("a column name");
            // The qualifier is dropped without being compared with the table name, while the
            // offset still points at its first character.
            if (acceptSymbol(".")) // table.column
                a.column = name("a column name");
            expectSymbol("=");
            // The first "=" is already consumed as the assignment, so a further one is a
            // comparison: "A = B = 1" assigns the result of B = 1 to A.
            a.value = expression();
            s->sets.push_back(std::move(a));
        } while (acceptSymbol(","));
        if (acceptWord("WHERE"))
            s->where = expression();
        return s;
    }

    std::unique_ptr<DeleteStmt> remove()
    {
        auto s = std::make_unique<DeleteStmt>();
        expectWord("DELETE");
        expectWord("FROM");
        s->table = tableRef(false);
        // Without WHERE the condition stays null, which stands for no restriction on the rows.
        if (acceptWord("WHERE"))
            s->where = expression();
        return s;
    }

    // ---- expressions ----

    ExprPtr make(Expr::Kind kind, int start)
    {
        auto e = std::make_unique<Expr>(kind);
        e->start = start;
        return e;
    }
    // Closes the node's span at the last consumed token, so it must run right after the node's
    // final token has been read and before anything else is taken.
    ExprPtr finish(ExprPtr e)
    {
        e->end = endOfPrevious();
        return e;
    }
    ExprPtr binary(const QString &op, ExprPtr left, ExprPtr right)
    {
        // Reads the start of the left operand before the pointer is moved into the argument list
        // below.
        auto e = make(Expr::Kind::Binary, left->start);
        e->op = op;
        e->args.push_back(std::move(left));
        e->args.push_back(std::move(right));
        return finish(std::move(e));
    }

    ExprPtr expression()
    {
        Nesting guard(*this);
        return orExpr();
    }

    // Loosest level. The loop groups to the left, so "A OR B OR C" becomes (A OR B) OR C.
    ExprPtr orExpr()
    {
        ExprPtr e = andExpr();
        while (acceptWord("OR"))
            e = binary(QStringLiteral("OR"), std::move(e), andExpr());
        return e;
    }

    // Binds tighter than OR: "A OR B AND C" becomes A OR (B AND C).
    ExprPtr andExpr()
    {
        ExprPtr e = notExpr();
        while (acceptWord("AND"))
            e = binary(QStringLiteral("AND"), std::move(e), notExpr());
        return e;
    }

    // Sits above comparison, so "NOT A = B" negates the whole comparison. It calls itself to allow
    // repeated NOT, and takes its own guard because that recursion does not pass through
    // expression.
    ExprPtr notExpr()
    {
        Nesting guard(*this);
        if (peek().isWord("NOT")) {
            auto e = make(Expr::Kind::Unary, take().offset);
            e->op = QStringLiteral("NOT");
            e->args.push_back(notExpr());
            return finish(std::move(e));
        }
        return comparison();
    }

    // Reads at most one comparison or test. In "A = B = C" the second "=" stays unread and the
    // caller reports it, unless parentheses group one side.
    ExprPtr comparison()
    {
        ExprPtr left = additive();
        static const char *const ops[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
        for (const char *op : ops) {
            if (acceptSymbol(op)) {
                // Both spellings of "not equal" become "<>", so later code has one operator to
                // handle.
                const QString o = QLatin1String(op) == QLatin1String("!=") ? QStringLiteral("<>") : QLatin1String(op);
                return binary(o, std::move(left), additive());
            }
        }
        const int start = left->start;
        if (acceptWord("IS")) {
            auto e = make(Expr::Kind::IsNull, start);
            e->negated = acceptWord("NOT");
            expectWord("NULL");
            e->args.push_back(std::move(left));
            return finish(std::move(e));
        }
        // NOT is consumed only when one of these three words follows; anywhere else after an
        // operand it is left for the caller to reject.
        const bool negated = peek().isWord("NOT")
            && (peek(1).isWord("BETWEEN") || peek(1).isWord("IN") || peek(1).isWord("LIKE"));
        if (negated)
            ++pos;
        if (acceptWord("BETWEEN")) {
            auto e = make(Expr::Kind::Between, start);
            e->negated = negated;
            e->args.push_back(std::move(left));
            // The bounds are read below the AND level, so the AND between them is not taken as a
            // logical operator. "X BETWEEN 1 AND 5 AND Y" becomes (X BETWEEN 1 AND 5) AND Y.
            e->args.push_back(additive());
            expectWord("AND");
            e->args.push_back(additive());
            return finish(std::move(e));
        }
        if (acceptWord("IN")) {
            auto e = make(Expr::Kind::In, start);
            e->negated = negated;
            e->args.push_back(std::move(left));
            expectSymbol("(");
            // At least one element is required: for "IN ()" primary finds no value and raises an
            // error.
            do {
                e->args.push_back(expression());
            } while (acceptSymbol(","));
            expectSymbol(")");
            return finish(std::move(e));
        }
        if (acceptWord("LIKE")) {
            auto e = make(Expr::Kind::Like, start);
            e->negated = negated;
            e->args.push_back(std::move(left));
            // The pattern may be built by concatenation, as in LIKE :Part || '%', because additive
            // reads the whole of it.
            e->args.push_back(additive());
            return finish(std::move(e));
        }
        return left;
    }

    // Concatenation shares the level of plus and minus, and all three group to the left: "10 - 4 -
    // 3" is (10 - 4) - 3, which is 3, not 9.
    ExprPtr additive()
    {
        ExprPtr e = term();
        while (true) {
            if (acceptSymbol("+"))
                e = binary(QStringLiteral("+"), std::move(e), term());
            else if (acceptSymbol("-"))
                e = binary(QStringLiteral("-"), std::move(e), term());
            else if (acceptSymbol("||"))
                e = binary(QStringLiteral("||"), std::move(e), term());
            else
                return e;
        }
    }

    // Groups to the left as well: "12 / 2 * 3" is (12 / 2) * 3. Operands come from unary, so "A *
    // -B" needs no parentheses.
    ExprPtr term()
    {
        ExprPtr e = unary();
        while (true) {
            if (acceptSymbol("*"))
                e = binary(QStringLiteral("*"), std::move(e), unary());
            else if (acceptSymbol("/"))
                e = binary(QStringLiteral("/"), std::move(e), unary());
            else if (acceptWord("MOD"))
                e = binary(QStringLiteral("MOD"), std::move(e), unary());
            else
                return e;
        }
    }

    // A sign binds tighter than multiplication, so "-A * B" is (-A) * B. A minus before a literal
    // becomes a Unary node, which leaves the text of Number nodes unsigned; a plus leaves no node
    // at all.
    ExprPtr unary()
    {
        Nesting guard(*this);
        if (peek().isSymbol("-") || peek().isSymbol("+")) {
            const Token &t = take();
            ExprPtr operand = unary();
            if (t.text == QLatin1String("+"))
                return operand;
            auto e = make(Expr::Kind::Unary, t.offset);
            e->op = QStringLiteral("-");
            e->args.push_back(std::move(operand));
            return finish(std::move(e));
        }
        return primary();
    }

    // Reads one operand. The reference t still names the operand's first token after take has
    // moved on, which the cases below use for its text and offset.
    ExprPtr primary()
    {
        const Token &t = peek();
        switch (t.kind) {
        case TokenKind::Integer:
        case TokenKind::Decimal: {
            auto e = make(Expr::Kind::Number, take().offset);
            e->text = t.text;
            e->isDecimal = t.kind == TokenKind::Decimal;
            return finish(std::move(e));
        }
        case TokenKind::String: {
            auto e = make(Expr::Kind::String, take().offset);
            e->text = t.text;
            return finish(std::move(e));
        }
        case TokenKind::Parameter: {
            auto e = make(Expr::Kind::Param, take().offset);
            e->text = t.text;
            params << t.text;
            // Numbers start at 1 and are taken after the append, so number n belongs to entry n -
            // 1 of the list.
            e->paramNumber = int(params.size());
            return finish(std::move(e));
        }
        case TokenKind::Symbol:
            if (acceptSymbol("(")) {
                ExprPtr inner = expression();
                expectSymbol(")");
                // Parentheses get no node of their own; the shape of the tree keeps the grouping.
                // The span is widened to include them, so that in "(A + B) * C" the product starts
                // at the parenthesis and not at A.
                inner->start = t.offset;
                inner->end = endOfPrevious();
                return inner;
            }
            fail(QStringLiteral("Expected a value"));
        case TokenKind::QuotedName:
        case TokenKind::BracketName:
            return column();
        case TokenKind::Word:
            break;
        case TokenKind::End:
            fail(QStringLiteral("Expected a value"));
        }
        if (t.isWord("NULL")) {
            auto e = make(Expr::Kind::Null, take().offset);
            return finish(std::move(e));
        }
        if (t.isWord("TRUE") || t.isWord("FALSE")) {
            auto e = make(Expr::Kind::Boolean, t.offset);
            e->truth = t.isWord("TRUE");
            ++pos;
            return finish(std::move(e));
        }
        // IF and CAST are reserved, so they must be tested before the reserved-word check below,
        // which would refuse them.
        if (t.isWord("IF") && peek(1).isSymbol("("))
            return ifExpr();
        if (t.isWord("CAST") && peek(1).isSymbol("("))
            return castExpr();
        if (isReserved(t))
            fail(QStringLiteral("Expected a value"));
        // Only a bare word followed by "(" is a call. Without the parenthesis, a word such as Max
        // is read as a column, and quoted names went to column above.
        if (peek(1).isSymbol("("))
            return call();
        return column();
    }

    ExprPtr column()
    {
        auto e = make(Expr::Kind::Column, peek().offset);
        e->text = name("a column name");
        // The dot is consumed only when a name follows. In "C.Name" the first name is stored as
        // text, then moved to the qualifier. A reserved word after the dot has to be quoted.
        if (peek().isSymbol(".") && isName(peek(1))) {
            ++pos;
            e->qualifier = e->text;
            e->text = take().text;
        }
        return finish(std::move(e));
    }

    // The form is IF(condition THEN a ELSE b), with both branches required. The arguments are
    // stored in that order: condition, then, else.
    ExprPtr ifExpr()
    {
        auto e = make(Expr::Kind::If, take().offset);
        expectSymbol("(");
        e->args.push_back(expression());
        expectWord("THEN");
        e->args.push_back(expression());
        expectWord("ELSE");
        e->args.push_back(expression());
        expectSymbol(")");
        return finish(std::move(e));
    }

    ExprPtr castExpr()
    {
        auto e = make(Expr::Kind::Cast, take().offset);
        expectSymbol("(");
        e->args.push_back(expression());
        expectWord("AS");
        // Kept so that an unsupported type is reported at its own name after the parser has moved
        // on.
        const Token &t = peek();
        const QString type = name("a type name").toUpper();
        static const char *const integers[] = {"INTEGER", "INT", "SMALLINT", "LARGEINT", "BIGINT", "WORD", "AUTOINC"};
        static const char *const floats[] = {"FLOAT", "REAL", "DOUBLE", "MONEY", "NUMERIC", "DECIMAL", "BCD"};
        for (const char *w : integers)
            if (type == QLatin1String(w))
                e->castType = ValueType::Integer;
        for (const char *w : floats)
            if (type == QLatin1String(w))
                e->castType = ValueType::Float;
        // VARCHAR(20) gives size 20; without parentheses the size stays 0.
        if (type == QLatin1String("VARCHAR") || type == QLatin1String("CHAR")) {
            e->castType = ValueType::Text;
            if (acceptSymbol("(")) {
                if (peek().kind != TokenKind::Integer)
                    fail(QStringLiteral("Expected a text size"));
                e->castSize = take().text.toInt();
                expectSymbol(")");
            }
        }
        // A name that matched none of the lists, such as DATE, leaves the type at its default and
        // is refused here.
        if (e->castType == ValueType::Unknown)
            failAt(QStringLiteral("Unsupported type in CAST"), t);
        if (e->castType == ValueType::Float && acceptSymbol("(")) { // NUMERIC(p, s) and the like
            while (!acceptSymbol(")"))
                take();
        }
        expectSymbol(")");
        return finish(std::move(e));
    }

    ExprPtr call()
    {
        const Token &t = take();
        // Upper-cased so that function names match in any letter case and the node's op has one
        // spelling.
        const QString fn = t.text.toUpper();
        static const char *const scalars[] = {"UPPER", "LOWER", "TRIM", "ABS", "TRUNC"};
        static const char *const aggregates[] = {"COUNT", "SUM", "AVG", "MIN", "MAX", "RUNSUM"};
        bool scalar = false;
        bool aggregate = false;
        for (const char *w : scalars)
            scalar = scalar || fn == QLatin1String(w);
        for (const char *w : aggregates)
            aggregate = aggregate || fn == QLatin1String(w);
        if (!scalar && !aggregate)
            failAt(QStringLiteral("Unknown function"), t);
        auto e = make(aggregate ? Expr::Kind::Aggregate : Expr::Kind::Function, t.offset);
        e->op = fn;
        expectSymbol("(");
        // COUNT(*) is marked by an empty argument list. Every other call takes exactly one
        // argument, so a comma inside it raises an error.
        if (aggregate && fn == QLatin1String("COUNT") && acceptSymbol("*")) {
            expectSymbol(")");
            return finish(std::move(e));
        }
        // After RUNSUM or a scalar function DISTINCT is not consumed; being reserved, it then
        // fails in primary as a missing value.
        if (aggregate && fn != QLatin1String("RUNSUM"))
            e->distinct = acceptWord("DISTINCT");
        e->args.push_back(expression());
        expectSymbol(")");
        return finish(std::move(e));
    }
};

}

// The parser lives only for this call. The returned tree owns its strings, but its offsets refer
// to the source, which is needed again to turn them into messages or labels.
Statement parseStatement(const QString &source)
{
    return Parser(source).statement();
}

// Parameters keep their name and number in their nodes, but the list of names is not returned as
// it is for statements.
ExprPtr parseFilterExpression(const QString &source)
{
    return Parser(source).filter();
}

}
