/*
 * Remembers which message ids were notified and when, so that a second claim of the same id within
 * the keep time is refused. A claim looks the id up, appends it with the current time and then
 * prunes by age and count. The list can be written out as JSON and read back, with stale entries
 * dropped on the way in.
 */
#include "notice_ledger.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

// At least one entry has to fit, or pruning would remove the id that claim() has just recorded.
NoticeLedger::NoticeLedger(std::chrono::seconds keep, qsizetype cap)
    : m_keep(keep)
    , m_cap(std::max<qsizetype>(cap, 1))
{
}

void NoticeLedger::prune(const QDateTime &now)
{
    const qint64 oldest = now.toMSecsSinceEpoch() - std::chrono::milliseconds(m_keep).count();
    m_entries.removeIf([oldest](const auto &e) { return e.second < oldest; });
    // The surplus is cut from the old end: with a cap of 200 and 201 entries, index 0 goes.
    if (m_entries.size() > m_cap)
        m_entries.remove(0, m_entries.size() - m_cap);
}

bool NoticeLedger::contains(qint64 id, const QDateTime &now) const
{
    // Entries expire between prunes, so age is tested here as well.
    const qint64 oldest = now.toMSecsSinceEpoch() - std::chrono::milliseconds(m_keep).count();
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [&](const auto &e) { return e.first == id && e.second >= oldest; });
}

bool NoticeLedger::claim(qint64 id, const QDateTime &now)
{
    if (contains(id, now))
        return false;
    m_entries.append({id, now.toMSecsSinceEpoch()});
    prune(now);
    return true;
}

QByteArray NoticeLedger::encode() const
{
    QJsonArray list;
    for (const auto &[id, at] : m_entries)
        list.append(QJsonArray{id, at});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

void NoticeLedger::decode(const QByteArray &json, const QDateTime &now)
{
    m_entries.clear();
    const QJsonArray list = QJsonDocument::fromJson(json).array();
    for (const QJsonValue &entry : list) {
        const QJsonArray pair = entry.toArray();
        if (pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble())
            continue;
        m_entries.append({pair.at(0).toInteger(), pair.at(1).toInteger()});
    }
    // prune() cuts from the front and relies on this order, which the JSON need not have.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    prune(now);
}
