/*
 * Parses the text, hands it to the translator of whichever statement is set, taking delete when
 * the other three are empty, then overwrites paramNames with the parser's list, whatever the
 * translator left there.
 */
#include "engine/SqlTranslate.h"
#include "engine/sql/SqlParser.h"
#include "engine/sql/SqlStatements.h"

namespace engine {

TranslatedSql translateSql(const QString &portableSql, const TranslateOptions &options)
{
    sql::Statement st = sql::parseStatement(portableSql);
    TranslatedSql out;
    if (st.select)
        out = sql::translateSelect(*st.select, options, portableSql);
    else if (st.insert)
        out = sql::translateInsert(*st.insert, options, portableSql);
    else if (st.update)
        out = sql::translateUpdate(*st.update, options, portableSql);
    else
        out = sql::translateDelete(*st.remove, options, portableSql);
    out.paramNames = st.paramNames;
    return out;
}

}
