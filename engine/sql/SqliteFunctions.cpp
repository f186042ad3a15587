/*
 * Supplies four SQL functions as SQLite callbacks and binds them to a connection. SQLite passes
 * each callback its arguments as sqlite3_value pointers, and the callback answers by setting a
 * result on its context, not by returning a value. The callbacks keep no state between calls, so
 * registering them once per connection is enough.
 */
#include "engine/sql/SqliteFunctions.h"

#include <QString>
#include <cmath>
#include <string>
#include <sqlite3.h>

namespace engine {

namespace {

QString textArg(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char16_t *>(sqlite3_value_text16(v));
    return QString::fromUtf16(p, sqlite3_value_bytes16(v) / 2);
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

// Case mapping: ASCII texts (nearly all) directly on the UTF-8 bytes, others
// through QString's Unicode tables.
template <bool Upper>
void caseFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // The text is fetched before its byte count, since fetching may convert the value and change
    // its length.
    const auto *bytes = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    char small[64];
    std::string large;
    char *out = small;
    if (n > int(sizeof small)) {
        large.resize(size_t(n));
        out = large.data();
    }
    for (int i = 0; i < n; ++i) {
        const unsigned char c = bytes[i];
        if (c >= 0x80) {
            // A byte of 0x80 or above drops what was mapped so far; the whole text starts again
            // through QString, where mapping may change its length.
            const QString s = textArg(argv[0]);
            return resultText(ctx, Upper ? s.toUpper() : s.toLower());
        }
        out[i] = char(Upper ? (c >= 'a' && c <= 'z' ? c - 32 : c) : (c >= 'A' && c <= 'Z' ? c + 32 : c));
    }
    sqlite3_result_text(ctx, out, n, SQLITE_TRANSIENT);
}

void truncFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A text that looks like a number counts as one: '12' gives the integer 12, and -2.7 gives
    // -2.0.
    switch (sqlite3_value_numeric_type(argv[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
        return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    default:
        return sqlite3_result_double(ctx, std::trunc(sqlite3_value_double(argv[0])));
    }
}

// LIKE with '%' and '_', letter case significant, no escape character.
// Greedy match that returns to the last '%' on a mismatch: linear in practice,
// never exponential.
bool likeMatch(const QString &s, const QString &p)
{
    qsizetype si = 0;
    qsizetype pi = 0;
    qsizetype starP = -1;
    qsizetype starS = 0;
    while (si < s.size()) {
        // "abcbd" against "a%bd": 'b' matches after the '%', 'c' fails against 'd', so the '%'
        // swallows one more character each time until "bd" fits at the end.
        if (pi < p.size() && p.at(pi) == u'%') {
            starP = ++pi;
            starS = si;
        } else if (pi < p.size() && (p.at(pi) == u'_' || p.at(pi) == s.at(si))) {
            ++pi;
            ++si;
        } else if (starP >= 0) {
            pi = starP;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p.at(pi) == u'%')
        ++pi;
    return pi == p.size();
}

void likeFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, likeMatch(textArg(argv[0]), textArg(argv[1])) ? 1 : 0);
}

}

void registerSqliteFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // The fixed argument counts let the callbacks read argv without checking how many they got.
    sqlite3_create_function(db, "vt_upper", 1, flags, nullptr, caseFn<true>, nullptr, nullptr);
    sqlite3_create_function(db, "vt_lower", 1, flags, nullptr, caseFn<false>, nullptr, nullptr);
    sqlite3_create_function(db, "vt_trunc", 1, flags, nullptr, truncFn, nullptr, nullptr);
    sqlite3_create_function(db, "vt_like", 2, flags, nullptr, likeFn, nullptr, nullptr);
}

}
