#pragma once
#include <QVariant>

// Places in a key order without counting: a key's position between two keys
// as a fraction, and the key at a fraction of the way from one key to the
// other. Numbers, dates and times interpolate linearly; texts compare as
// numbers written in the characters after their common beginning (digits,
// upper-case and lower-case letters each count as their own alphabet), which
// follows the order of the texts, evenly when the keys are spread evenly.
// A value that cannot be placed (NULL, BLOB, mixed kinds) gives -1 / an
// invalid QVariant.
namespace engine {

double keyFraction(const QVariant &from, const QVariant &to, const QVariant &key);
QVariant keyAtFraction(const QVariant &from, const QVariant &to, double fraction);

}
