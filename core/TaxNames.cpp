/*
 * Swaps the built-in tax words in a caption for the stored names. The public functions only choose
 * the word and replacement pairs; replaceWords does the scan for all of them. The names are read
 * from TolvaVars at each call, so a caption built earlier keeps the old ones.
 */
#include "core/TaxNames.h"

#include "core/CRMPrjConst.h"
#include "core/TolvaVars.h"

#include <utility>
#include <vector>

namespace TaxNames {

namespace {

using Pair = std::pair<QString, QString>;   // word, replacement

// One pass over text: at each position the first word of pairs that matches
// there is replaced; with Scope::First each word is replaced once at most.
QString replaceWords(const QString &text, const std::vector<Pair> &pairs, Scope scope,
                     Qt::CaseSensitivity cs)
{
    std::vector<bool> done(pairs.size(), false);
    QString result;
    result.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        bool replaced = false;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const QString &word = pairs[i].first;
            // An empty word matches everywhere without moving pos, so with Scope::All the loop
            // would never end. A word already used up under Scope::First is skipped here and
            // copied like ordinary text.
            if (done[i] || word.isEmpty() || !QStringView(text).mid(pos).startsWith(word, cs))
                continue;
            // The replacement goes to result while pos moves past the word in text: with the names
            // "ST2" and "GST", "VAT/ST2" becomes "ST2/GST".
            result += pairs[i].second;
            pos += word.size();
            if (scope == Scope::First)
                done[i] = true;
            replaced = true;
            break;
        }
        if (!replaced)
            result += text.at(pos++);
    }
    return result;
}

// Tax 1 comes first, so its word wins if both match at one position.
std::vector<Pair> taxPairs(bool tax1, bool tax2)
{
    std::vector<Pair> pairs;
    if (tax1 && !TolvaVars::Tax1Name.isEmpty())
        pairs.emplace_back(CRMPrjConst::text(CRMPrjConst::VAT), TolvaVars::Tax1Name);
    if (tax2 && !TolvaVars::Tax2Name.isEmpty())
        pairs.emplace_back(CRMPrjConst::text(CRMPrjConst::ST2), TolvaVars::Tax2Name);
    return pairs;
}

}

QString replaceText(const QString &text, QStringView from, QStringView to, Scope scope, Qt::CaseSensitivity cs)
{
    return replaceWords(text, {Pair(from.toString(), to.toString())}, scope, cs);
}

QString withTax1Name(const QString &caption, Scope scope, Qt::CaseSensitivity cs)
{
    return replaceWords(caption, taxPairs(true, false), scope, cs);
}

QString withTax2Name(const QString &caption, Scope scope, Qt::CaseSensitivity cs)
{
    return replaceWords(caption, taxPairs(false, true), scope, cs);
}

QString withTaxNames(const QString &caption, Scope scope, Qt::CaseSensitivity cs)
{
    return replaceWords(caption, taxPairs(true, true), scope, cs);
}

}
