#pragma once
#include <QString>
#include <QStringView>

// Captions, hints and report labels name the taxes "VAT" (tax 1) and "ST2"
// (tax 2); windows show the stored names there instead. Each window says
// whether the first occurrence or every one is replaced, and whether letter
// case counts.
namespace TaxNames {

enum class Scope { First, All };

// Replaces from by to in text, once (the first occurrence) or everywhere,
// matching with or without regard to letter case. Replacements are not
// searched again, so a replacement that contains from is safe.
QString replaceText(const QString &text, QStringView from, QStringView to, Scope scope,
                    Qt::CaseSensitivity cs = Qt::CaseSensitive);

// "VAT" replaced by Tax1Name. An empty Tax1Name leaves the text as it is.
QString withTax1Name(const QString &caption, Scope scope, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// "ST2" replaced by Tax2Name. An empty Tax2Name leaves the text as it is.
QString withTax2Name(const QString &caption, Scope scope, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Both of the above, in one pass over the caption, so neither name is taken
// for a word to replace.
QString withTaxNames(const QString &caption, Scope scope, Qt::CaseSensitivity cs = Qt::CaseSensitive);

}
