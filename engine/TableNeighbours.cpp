#include "engine/Table.h"

// The rows beside the current one, for a window's First/Prior and Next/Last
// buttons: a locate, a post or a bookmark leaves bof() and eof() false even
// on the first or the last row.
namespace engine {

bool Table::hasRowBefore()
{
    (void)bof();   // reads the first page when open() left it unread
    if (!m_open || !m_cursor.hasRow())
        return false;
    return !rowsBefore(m_cursor.current(), 1).empty();
}

bool Table::hasRowAfter()
{
    (void)eof();
    if (!m_open || !m_cursor.hasRow())
        return false;
    return !rowsAfter(m_cursor.current(), 1).empty();
}

}
