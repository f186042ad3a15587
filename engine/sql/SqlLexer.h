#pragma once
#include <QString>
#include <vector>

// Splits a portable SQL text or a filter expression into tokens.
namespace engine::sql {

enum class TokenKind {
    Word,           // bare identifier or keyword (Select, Upper, Customer)
    QuotedName,     // "Debit or Credit1", "memory\firstpass" (text without the quotes)
    BracketName,    // [Transaction Type] (text without the brackets)
    String,         // 'A''s' (text with the quotes removed and '' made ')
    Integer,        // 100
    Decimal,        // 2.5, 1e3
    Parameter,      // :Customer (text is the name without the colon)
    Symbol,         // ( ) , . * + - / = <> != < > <= >= ; ||
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    QString text;
    int offset = 0;     // position of the first character in the source
    int length = 0;     // characters in the source, quotes included

    bool isWord(const char *keyword) const;     // case-blind
    bool isSymbol(const char *symbol) const;
};

// Raises EDBISAMEngineError(InvalidSql) for an unterminated string or name, or a
// character that belongs to no token. Comments (-- to the end of the line and
// /* ... */) are skipped. The last token is always End.
std::vector<Token> tokenize(const QString &source);

// "line L, column C" (both from 1) of a position in the source, for messages.
QString positionText(const QString &source, int offset);

}
