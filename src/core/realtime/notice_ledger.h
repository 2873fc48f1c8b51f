#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <chrono>
#include <utility>

// The messages whose desktop notification was shown lately, by message id: a message that both the event
// stream and the relay deliver, or that the event stream replays after a restart, is shown once. Only ids
// younger than `keep` are kept, and at most `cap` of them, so what goes to disk stays small.
class NoticeLedger
{
public:
    explicit NoticeLedger(std::chrono::seconds keep = std::chrono::seconds(90), qsizetype cap = 200);

    // True the first time within `keep` that `id` is claimed (it is recorded then); false when it was shown.
    bool claim(qint64 id, const QDateTime &now);
    bool contains(qint64 id, const QDateTime &now) const;
    qsizetype size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

    // [[id, shown at in ms since the epoch], ...], oldest first.
    QByteArray encode() const;
    // Replaces the entries with those of `json` that are still young at `now`; anything unreadable is skipped.
    void decode(const QByteArray &json, const QDateTime &now);

private:
    void prune(const QDateTime &now);

    std::chrono::seconds m_keep;
    qsizetype m_cap;
    QList<std::pair<qint64, qint64>> m_entries; // (message id, shown at), oldest first
};
