/*
 * Fills a combo with one item per row of a second dataset, the row's key held as item data, and
 * keeps the item shown in step with the bound field. Setting the source or either field name ends
 * in reloadList(), as do state changes of the source that leave its dataset closed or browsing.
 * reloadList() finishes with showKey(), which picks the item from the field's value; keyValue()
 * goes the other way when the binding writes.
 */
#include "widgets/DbLookupCombo.h"

#include "engine/DataSource.h"
#include "engine/Dataset.h"
#include "engine/Field.h"
#include "platform/Guarded.h"
#include "platform/ScopedFlag.h"
#include "widgets/DbDatasetWalk.h"

#include <QScopedValueRollback>

namespace {

bool sameKey(const QVariant &a, const QVariant &b)
{
    // An unset key matches nothing, not even another unset key, so a field without a value shows
    // no item.
    if (!a.isValid() || !b.isValid())
        return false;
    // Numeric types are converted before comparing: an int 5 matches a 64-bit 5.
    return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
}

}

DbLookupCombo::DbLookupCombo(QWidget *parent) : DbBoundCombo(parent)
{
    setEditable(false);
    m_binding.showValue = [this] { showKey(); };
    m_binding.writeValue = [this](engine::Field &f) { f.setValue(keyValue()); };
    m_binding.reset();
}

engine::DataSource *DbLookupCombo::listSource() const { return m_listSource; }

void DbLookupCombo::setListSource(engine::DataSource *source)
{
    if (source == m_listSource)
        return;
    QObject::disconnect(m_listState);
    m_listSource = source;
    if (source)
        m_listState = connect(source, &engine::DataSource::stateChanged, this, [this] {
            const engine::Dataset *d = m_listSource ? m_listSource->dataset() : nullptr;
            // A waiting list tries again on any state change; reloadList() checks for itself
            // whether the dataset can be walked yet.
            if (!d || !d->isActive() || d->state() == engine::DatasetState::Browse || m_listPending)
                reloadList();
        });
    reloadList();
}

void DbLookupCombo::setKeyField(const QString &name)
{
    // Naming both fields before setting the source saves repeated walks, since each setter reads
    // the list again.
    m_keyField = name;
    reloadList();
}

void DbLookupCombo::setListField(const QString &name)
{
    m_listField = name;
    reloadList();
}

QVariant DbLookupCombo::keyValue() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}

void DbLookupCombo::reloadList()
{
    engine::Dataset *d = m_listSource ? m_listSource->dataset() : nullptr;
    if (d && d->isActive() && !DbDatasetWalk::canWalk(*d)) {
        // Read when the list dataset browses again.
        m_listPending = true;
        // Returning before clear() keeps the former items and choice meanwhile.
        return;
    }
    m_listPending = false;
    ScopedFlag showing(m_showing);
    clear();
    if (d && d->isActive() && !m_keyField.isEmpty()) {
        guarded([&] {
            // Both references are taken once and give the values of whichever row the walk has
            // reached.
            engine::Field &key = d->fieldByName(m_keyField);
            engine::Field &text = d->fieldByName(m_listField.isEmpty() ? m_keyField : m_listField);
            DbDatasetWalk walk(*d);
            for (d->first(); !d->eof(); d->next())
                addItem(text.displayText(), key.value());
        });
    }
    showing.restore();
    // The first item added to an empty combo becomes current by itself, so the index must be set
    // again here.
    showKey();
}

void DbLookupCombo::showKey()
{
    const engine::Field *f = m_binding.field();
    const QVariant key = f ? f->value() : QVariant();
    int found = -1;
    // With duplicate keys the first row's item wins.
    for (int i = 0; i < count() && found < 0; ++i)
        if (sameKey(itemData(i), key))
            found = i;
    const QScopedValueRollback<bool> showing(m_showing, true);
    setCurrentIndex(found);
}
