/*
 * Holds the appointments read from a store, owns them, and writes changed ones back. m_loadedDays
 * notes for each schedule and day the generation in which it was read; a day below m_generation is
 * stale. RequestSchedule fills the gaps through loadBatch and renews stale days through
 * RereadSchedule, after which HeldAppointments picks from memory. Edits come back through
 * apptChanged, which posts the appointment and signals Changed. Appointments with unsaved edits
 * are kept as they are by rereads and by Reload, but not by RefreshAppt.
 */
#include "widgets/ScheduleManager.h"

#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <algorithm>

namespace {
// Day 0 of the desktop platform's date-time numbers.
const QDate DayZero(1899, 12, 30);

QList<TJvTFAppt *> byStart(QList<TJvTFAppt *> list)
{
    std::sort(list.begin(), list.end(), [](const TJvTFAppt *a, const TJvTFAppt *b) {
        if (a->Start() != b->Start())
            return a->Start() < b->Start();
        if (a->End() != b->End())
            return a->End() > b->End();
        // The ID settles ties, so equal times give the same order on each call.
        return a->ID() < b->ID();
    });
    return list;
}
}

TJvTFScheduleManager::TJvTFScheduleManager(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("JvTFScheduleManager1"));
}

TJvTFScheduleManager::~TJvTFScheduleManager()
{
    qDeleteAll(m_appts);
}

QString TJvTFScheduleManager::NotAvailableText()
{
    return QStringLiteral("Not available");
}

QString TJvTFScheduleManager::DisplayText(const TJvTFAppt &appt) const
{
    if (appt.Personal() && !appt.InSchedule(Viewer))
        return NotAvailableText();
    return appt.Description();
}

// The entry is a decimal number with red in its lowest byte: "255" gives red and "16711680" gives
// blue. Bits above the lowest 24 are ignored, and a missing or unreadable entry gives white.
QColor TJvTFScheduleManager::ListColor(const QStringList &list, int index)
{
    if (index < 0 || index >= list.size())
        return Qt::white;
    bool ok = false;
    const qlonglong n = list.at(index).trimmed().toLongLong(&ok);
    if (!ok)
        return Qt::white;
    const auto bgr = quint32(n);
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void TJvTFScheduleManager::applyColors(TJvTFAppt *appt) const
{
    appt->Color = ListColor(CategoryColors, appt->Category());
    appt->BarColor = ListColor(PriorityColors, appt->Priority());
}

bool TJvTFScheduleManager::IsLoaded(const QString &schedule, const QDate &day) const
{
    const auto it = m_loadedDays.constFind(schedule.toUpper());
    return it != m_loadedDays.constEnd() && it->value(day.toJulianDay(), -1) >= m_generation;
}

void TJvTFScheduleManager::ForgetDays(const QString &schedule, const QDate &from, const QDate &to)
{
    const auto it = m_loadedDays.find(schedule.toUpper());
    if (it == m_loadedDays.end())
        return;
    for (auto day = it->begin(); day != it->end(); ++day) {
        // The day is marked -1 rather than removed: RequestSchedule then counts it as stale and
        // rereads it, while a removed day would go to loadBatch, which does not update
        // appointments already held.
        if (day.key() >= from.toJulianDay() && day.key() <= to.toJulianDay())
            day.value() = -1;
    }
}

void TJvTFScheduleManager::MarkAllStale()
{
    // Nothing is read here; each day held so far is reread when it is next requested.
    ++m_generation;
}

void TJvTFScheduleManager::markRead(const QString &schedule, const QDate &from, const QDate &to)
{
    // The name is used as the key unchanged, so callers must pass it in upper case, as the lookups
    // do.
    QHash<qint64, int> &days = m_loadedDays[schedule];
    for (qint64 d = from.toJulianDay(); d <= to.toJulianDay(); ++d)
        days.insert(d, m_generation);
}

// The arguments are taken by value because a slot on Changed may alter the caller's own variables
// during the loop.
void TJvTFScheduleManager::RequestSchedule(QString schedule, QDate from, QDate to)
{
    if (!m_store || schedule.isEmpty() || !from.isValid() || !to.isValid() || to < from)
        return;
    const QString name = schedule.toUpper();
    // Each run of days not held, or held but stale, is one batch; a run with
    // a stale day in it is read again whole.
    // (What is read may signal Changed, and a view may read days of this
    // range meanwhile: each day is looked up as it comes.)
    QDate runStart;
    bool runStale = false;
    // The extra day after the range counts as current and so closes a run that reaches the end.
    // With day 1 absent (-2), day 2 stale and day 3 current, days 1 and 2 go to RereadSchedule as
    // one run.
    for (QDate d = from; d <= to.addDays(1); d = d.addDays(1)) {
        const auto days = m_loadedDays.constFind(name);
        const int generation = d > to ? m_generation
                               : days == m_loadedDays.constEnd() ? -2
                                                                 : days->value(d.toJulianDay(), -2);
        const bool wanted = generation < m_generation;
        if (wanted && !runStart.isValid()) {
            runStart = d;
            runStale = false;
        }
        if (wanted)
            runStale = runStale || generation != -2;
        else if (runStart.isValid()) {
            if (runStale)
                RereadSchedule(name, runStart, d.addDays(-1));
            else
                loadBatch(name, runStart, d.addDays(-1));
            runStart = QDate();
        }
    }
}

void TJvTFScheduleManager::loadBatch(const QString &schedule, const QDate &from, const QDate &to)
{
    const QList<ScheduleApptData> rows = m_store->LoadBatch(schedule, from, to);
    ++m_batches;
    // While m_loading is set, apptChanged neither posts nor signals. The rollback restores it on
    // an exception too.
    QScopedValueRollback<bool> loading(m_loading, true);
    for (const ScheduleApptData &row : rows) {
        if (m_appts.contains(row.ApptID))
            continue;   // held already: left as it is
        auto *appt = new TJvTFAppt(this, row);
        applyColors(appt);
        m_appts.insert(row.ApptID, appt);
    }
    // Reached only when the read succeeded, so after an exception the days still count as not
    // held.
    markRead(schedule, from, to);
}

// An appointment with unsaved edits, an open bracket or no stored row yet must not be overwritten
// by a reread.
bool TJvTFScheduleManager::replaceable(const TJvTFAppt *appt)
{
    return !appt->Modified() && !appt->Updating() && !appt->m_new;
}

bool TJvTFScheduleManager::takeStored(TJvTFAppt *appt, const std::optional<ScheduleApptData> &stored)
{
    ScheduleApptData data = stored ? *stored : appt->m_data;
    // With no stored row the appointment leaves all schedules but stays in memory, so pointers to
    // it remain valid.
    if (!stored)
        data.Schedules.clear();
    // The same schedules in another order are no change.
    QStringList held = appt->m_data.Schedules, now = data.Schedules;
    held.sort();
    now.sort();
    // Keeping the held order lets the comparison below succeed when "A", "B" comes back as "B",
    // "A".
    if (held == now)
        data.Schedules = appt->m_data.Schedules;
    if (data == appt->m_data)
        return false;
    appt->m_data = std::move(data);
    applyColors(appt);
    return true;
}

void TJvTFScheduleManager::RereadSchedule(QString schedule, QDate from, QDate to)
{
    if (!m_store || schedule.isEmpty() || !from.isValid() || !to.isValid() || to < from)
        return;
    const QString name = schedule.toUpper();
    const QList<ScheduleApptData> rows = m_store->LoadBatch(name, from, to);
    ++m_batches;
    bool changed = false;
    QSet<QString> stored;
    {
        QScopedValueRollback<bool> loading(m_loading, true);
        for (const ScheduleApptData &row : rows) {
            stored.insert(row.ApptID);
            TJvTFAppt *appt = m_appts.value(row.ApptID, nullptr);
            if (!appt) {
                appt = new TJvTFAppt(this, row);
                applyColors(appt);
                m_appts.insert(row.ApptID, appt);
                changed = true;
            } else if (replaceable(appt)) {
                // takeStored stands before the || so that it still runs once changed is true.
                changed = takeStored(appt, row) || changed;
            }
        }
        // Held in the schedule on those days, but no longer stored so: read
        // one by one (moved away, taken out of the schedule, or deleted).
        const QList<TJvTFAppt *> held = HeldAppointments(name, from, to);
        for (TJvTFAppt *appt : held) {
            if (!stored.contains(appt->ID()) && replaceable(appt))
                changed = takeStored(appt, m_store->RefreshAppt(appt->ID())) || changed;
        }
    }
    // Days are marked before the signal, so a view that asks for them in its slot finds them
    // current and does not start another read.
    markRead(name, from, to);
    if (changed)
        Q_EMIT Changed();
}

QList<TJvTFAppt *> TJvTFScheduleManager::HeldAppointments(const QString &schedule, const QDate &from,
                                                          const QDate &to) const
{
    QList<TJvTFAppt *> found;
    for (TJvTFAppt *appt : m_appts) {
        if (appt->InSchedule(schedule) && appt->OverlapsRange(from, to))
            found.append(appt);
    }
    return byStart(found);
}

QList<TJvTFAppt *> TJvTFScheduleManager::Appointments(const QString &schedule, const QDate &from, const QDate &to)
{
    // Copies are made because RequestSchedule may signal Changed, and a slot could alter what the
    // references point to.
    const QString name = schedule;
    const QDate first = from, last = to;
    RequestSchedule(name, first, last);
    return HeldAppointments(name, first, last);
}

TJvTFAppt *TJvTFScheduleManager::FindAppt(const QString &apptID) const
{
    return m_appts.value(apptID, nullptr);
}

QString TJvTFScheduleManager::NewApptID(const QDateTime &now)
{
    // Noon on 2 January 1900 is 3.5 days after day 0 and gives "3.5000000000", followed by five
    // random letters from A to Y.
    const double days = double(DayZero.daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
    QString id = QString::number(days, 'f', 10);
    for (int i = 0; i < 5; ++i)
        id += QChar(u'A' + QRandomGenerator::global()->bounded(25));
    return id;
}

TJvTFAppt *TJvTFScheduleManager::NewAppt()
{
    QString id;
    do
        id = NewApptID(QDateTime::currentDateTime());
    while (m_appts.contains(id));
    ScheduleApptData data;
    data.ApptID = id;
    auto *appt = new TJvTFAppt(this, data);
    // No write or signal happens here; PostAppt holds the appointment back until it has a
    // schedule.
    appt->m_new = true;
    applyColors(appt);
    m_appts.insert(id, appt);
    return appt;
}

void TJvTFScheduleManager::remove(TJvTFAppt *appt)
{
    // The entry goes first, as its key is read from the object about to be deleted.
    m_appts.remove(appt->ID());
    delete appt;
}

void TJvTFScheduleManager::DiscardAppt(TJvTFAppt *appt)
{
    // A pointer that is not the one held under its ID is ignored. The stored row, if there is one,
    // is left alone.
    if (!appt || m_appts.value(appt->ID()) != appt)
        return;
    remove(appt);
    Q_EMIT Changed();
}

void TJvTFScheduleManager::DeleteAppt(TJvTFAppt *appt)
{
    if (!appt || m_appts.value(appt->ID()) != appt)
        return;
    // A new appointment has no row to delete. The pointer is invalid after this call.
    if (m_store && !appt->m_new)
        m_store->DeleteAppt(appt->ID());
    remove(appt);
    Q_EMIT Changed();
}

void TJvTFScheduleManager::RefreshAppt(TJvTFAppt *appt)
{
    if (!appt || !m_store)
        return;
    // Deleted by someone else: in no diary now.
    takeStored(appt, m_store->RefreshAppt(appt->ID()));
    // Unsaved edits have been replaced by the stored values, so nothing is left to write.
    appt->m_modified = false;
    applyColors(appt);
    Q_EMIT Changed();
}

void TJvTFScheduleManager::PostAppt(TJvTFAppt *appt)
{
    if (!appt || !m_store)
        return;
    // A new appointment stays in memory until it is in a diary.
    if (appt->m_new && appt->Schedules().isEmpty())
        return;
    m_store->PostAppt(appt->Data());
    appt->m_new = false;
    appt->m_modified = false;
}

void TJvTFScheduleManager::PostAppointments()
{
    const QList<TJvTFAppt *> all = m_appts.values();
    for (TJvTFAppt *appt : all) {
        // One inside a bracket is skipped, as its EndUpdate will post it.
        if (appt->Modified() && !appt->Updating())
            PostAppt(appt);
    }
}

void TJvTFScheduleManager::apptChanged(TJvTFAppt *appt)
{
    if (m_loading)
        return;
    PostAppt(appt);
    // Signalled even when PostAppt held the write back, since the appointment in memory has
    // changed.
    Q_EMIT Changed();
}

void TJvTFScheduleManager::Reload()
{
    const QList<TJvTFAppt *> all = m_appts.values();
    for (TJvTFAppt *appt : all) {
        // Pointers to the removed appointments become invalid. Those kept survive the next
        // loadBatch too, which skips IDs already held.
        if (!appt->Modified() && !appt->Updating() && !appt->m_new)
            remove(appt);
    }
    m_loadedDays.clear();
    if (m_store)
        m_store->Forget();
    Q_EMIT Changed();
}
