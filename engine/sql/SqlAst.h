#pragma once
#include "engine/FieldDefs.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace engine { struct TableInfo; }

// The parsed form of one portable SQL statement or filter expression.
namespace engine::sql {

enum class ValueType { Unknown, Null, Integer, Float, Text, Boolean, Date, Time, DateTime, Blob };

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
    enum class Kind {
        Column,     // name, qualifier
        Number,     // text: the literal as written; isDecimal
        String,     // text: the value
        Boolean,    // truth
        Null,
        Param,      // text: the name; paramNumber
        Unary,      // op "-" or "NOT"; args[0]
        Binary,     // op: + - * / MOD || = <> < > <= >= AND OR; args[0], args[1]
        Function,   // op: UPPER LOWER TRIM ABS TRUNC; args
        Aggregate,  // op: COUNT SUM AVG MIN MAX RUNSUM; args (empty for Count(*)); distinct
        If,         // args: condition, then, else
        Cast,       // args[0]; castType, castSize
        IsNull,     // args[0]; negated
        Between,    // args: value, low, high; negated
        In,         // args: value, list...; negated
        Like,       // args: value, pattern; negated
        AliasRef,   // an output column named in ORDER BY, GROUP BY or HAVING: target
    };

    explicit Expr(Kind k) : kind(k) {}

    Kind kind;
    QString op;
    QString text;
    QString qualifier;
    std::vector<ExprPtr> args;
    bool isDecimal = false;
    bool truth = false;
    bool distinct = false;
    bool negated = false;
    int paramNumber = 0;
    ValueType castType = ValueType::Unknown;
    int castSize = 0;
    int start = 0;                    // source span, for messages and labels
    int end = 0;

    // Filled by name resolution.
    int table = -1;                   // index into the statement's FROM list
    const FieldDef *field = nullptr;  // nullptr for the hidden recordid
    const Expr *target = nullptr;     // AliasRef: the output column's expression
    int targetItem = -1;              // AliasRef: the output column's index
    ValueType type = ValueType::Unknown;
    int textSize = 0;                 // Text values: the field size they come from, 0 when unknown
    // The SQL value is a count of ten-thousandths (a Currency column, and the
    // sums, extremes, differences and choices of such counts); every other
    // numeric value is in units, and a count used among them is divided out.
    bool counts = false;
};

struct TableRef {
    QString name;                     // as written, "memory\" removed
    QString alias;                    // as written; empty when none
    bool memory = false;              // written as "memory\name"
    int offset = 0;
    const TableInfo *info = nullptr;  // filled by name resolution

    // The name the statement's other clauses qualify columns with.
    QString referenceName() const { return alias.isEmpty() ? name : alias; }
};

struct SelectItem {
    ExprPtr expr;                     // nullptr for * and tbl.*
    QString alias;
    QString starQualifier;            // tbl of tbl.*; empty for *
    bool star = false;
    int start = 0;
    int end = 0;
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
};

struct SelectStmt {
    bool distinct = false;
    std::vector<SelectItem> items;
    QString into;                     // "memory\name" target, name only; empty when none
    bool intoGiven = false;
    int intoOffset = 0;
    std::vector<TableRef> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<OrderItem> orderBy;
};

struct Assignment {
    QString column;
    int offset = 0;
    const FieldDef *field = nullptr;
    ExprPtr value;
};

struct InsertStmt {
    TableRef table;
    std::vector<Assignment> values;   // column list paired with VALUES; columns empty = table order
    std::unique_ptr<SelectStmt> select;
    bool columnsGiven = false;
};

struct UpdateStmt {
    TableRef table;
    std::vector<Assignment> sets;
    ExprPtr where;
};

struct DeleteStmt {
    TableRef table;
    ExprPtr where;
};

struct Statement {
    std::unique_ptr<SelectStmt> select;
    std::unique_ptr<InsertStmt> insert;
    std::unique_ptr<UpdateStmt> update;
    std::unique_ptr<DeleteStmt> remove;
    QStringList paramNames;           // in order of appearance: $1, $2, ...
};

ValueType valueTypeOf(FieldType type);
bool isNumeric(ValueType type);

}
