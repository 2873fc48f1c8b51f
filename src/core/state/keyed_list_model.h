#pragma once

#include "core/models/optional_value.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariantMap>

#include <algorithm>
#include <optional>
#include <utility>

// Keeps a search text trimmed in `stored`; false when it holds that text already.
inline bool storeQuery(QString &stored, const QString &query)
{
    QString trimmed = query.trimmed();
    if (trimmed == stored)
        return false;
    stored = std::move(trimmed);
    return true;
}

// The count of rows as a property, for views that show a list's size or its empty state.
class CountedListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit CountedListModel(QObject *parent = nullptr);

    int count() const { return rowCount(); }

Q_SIGNALS:
    void countChanged();
};

// A list model of records that follows a new list by keyed changes: rows whose key went are removed, new
// keys inserted, rows that moved are moved, and a row whose record changed gets dataChanged for the roles that
// differ, so views keep their scroll position and delegates. `reset` replaces the list whole, for another list
// altogether, where a diff would only cost.
template<typename T>
class KeyedListModel : public CountedListModel
{
public:
    using CountedListModel::CountedListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return value(m_rows.at(index.row()), role);
    }

    const QList<T> &rows() const { return m_rows; }

    // A record as one map of its roles by name, for a view that shows a single one.
    QVariantMap toMap(const T &record) const
    {
        QVariantMap map;
        const auto names = roleNames();
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            map.insert(QString::fromUtf8(it.value()), value(record, it.key()));
        return map;
    }

    void reset(QList<T> next)
    {
        beginResetModel();
        m_rows = std::move(next);
        endResetModel();
    }

    void sync(QList<T> next)
    {
        // The usual cases first, without building any index: the same keys at both ends and between them only
        // new rows (arrived at the top or the end) or only rows gone.
        const qsizetype common = std::min(m_rows.size(), next.size());
        qsizetype prefix = 0;
        while (prefix < common && key(m_rows.at(prefix)) == key(next.at(prefix)))
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < common - prefix && key(m_rows.at(m_rows.size() - 1 - suffix)) == key(next.at(next.size() - 1 - suffix)))
            ++suffix;
        if (!m_rows.isEmpty() && prefix + suffix == std::min(m_rows.size(), next.size())) {
            const qsizetype oldTail = m_rows.size() - suffix;
            const qsizetype newTail = next.size() - suffix;
            for (qsizetype i = 0; i < prefix; ++i)
                update(i, std::move(next[i]));
            for (qsizetype i = 0; i < suffix; ++i)
                update(oldTail + i, std::move(next[newTail + i]));
            if (newTail > prefix) {
                beginInsertRows({}, int(prefix), int(newTail) - 1);
                m_rows.insert(prefix, newTail - prefix, T{});
                for (qsizetype i = prefix; i < newTail; ++i)
                    m_rows[i] = std::move(next[i]);
                endInsertRows();
            } else if (oldTail > prefix) {
                beginRemoveRows({}, int(prefix), int(oldTail) - 1);
                m_rows.remove(prefix, oldTail - prefix);
                endRemoveRows();
            }
            return;
        }

        QSet<qint64> currentKeys;
        currentKeys.reserve(m_rows.size());
        for (const T &record : std::as_const(m_rows))
            currentKeys.insert(key(record));
        const bool shared = std::any_of(next.cbegin(), next.cend(),
                                        [&](const T &r) { return currentKeys.contains(key(r)); });
        if (!shared) {
            // Another list altogether (another conversation opened): two range changes.
            if (!m_rows.isEmpty()) {
                beginRemoveRows({}, 0, int(m_rows.size()) - 1);
                m_rows.clear();
                endRemoveRows();
            }
            if (!next.isEmpty()) {
                beginInsertRows({}, 0, int(next.size()) - 1);
                m_rows = std::move(next);
                endInsertRows();
            }
            return;
        }

        QList<Key> current = keysOf(m_rows);
        const QList<Key> wanted = keysOf(next);
        const QSet<Key> wantedSet(wanted.cbegin(), wanted.cend());
        for (qsizetype i = current.size() - 1; i >= 0;) {
            if (wantedSet.contains(current[i])) {
                --i;
                continue;
            }
            const qsizetype last = i;
            while (i >= 0 && !wantedSet.contains(current[i]))
                --i;
            const qsizetype first = i + 1;
            beginRemoveRows({}, int(first), int(last));
            m_rows.remove(first, last - first + 1);
            current.remove(first, last - first + 1);
            endRemoveRows();
        }

        const QSet<Key> currentSet(current.cbegin(), current.cend());
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            if (i < current.size() && current[i] == wanted[i]) {
                update(i, std::move(next[i]));
                continue;
            }
            if (!currentSet.contains(wanted[i])) {
                qsizetype end = i;
                while (end < wanted.size() && !currentSet.contains(wanted[end]))
                    ++end;
                beginInsertRows({}, int(i), int(end - 1));
                m_rows.insert(i, end - i, T{});
                current.insert(i, end - i, Key{});
                for (qsizetype k = i; k < end; ++k) {
                    m_rows[k] = std::move(next[k]);
                    current[k] = wanted[k];
                }
                endInsertRows();
                i = end - 1;
                continue;
            }
            // Further down: rows above i already match, so it moves up.
            qsizetype from = i + 1;
            while (current[from] != wanted[i])
                ++from;
            beginMoveRows({}, int(from), int(from), {}, int(i));
            m_rows.move(from, i);
            current.move(from, i);
            endMoveRows();
            update(i, std::move(next[i]));
        }
    }

protected:
    virtual qint64 key(const T &record) const = 0;
    virtual QVariant value(const T &record, int role) const = 0;

    // Every row's `roles` are to be read again (a text that depends on today's date).
    void rowsChanged(const QList<int> &roles)
    {
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), roles);
    }

private:
    // A record's key and its occurrence, so that a repeated key still names one row.
    using Key = std::pair<qint64, int>;

    QList<Key> keysOf(const QList<T> &records) const
    {
        QList<Key> keys;
        keys.reserve(records.size());
        QHash<qint64, int> seen;
        for (const T &record : records) {
            const qint64 k = key(record);
            keys.append({k, seen[k]++});
        }
        return keys;
    }

    void update(qsizetype row, T &&record)
    {
        T &old = m_rows[row];
        if (old == record)
            return;
        QList<int> changed;
        const auto names = roleNames();
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            if (value(old, it.key()) != value(record, it.key()))
                changed.append(it.key());
        }
        old = std::move(record);
        if (!changed.isEmpty()) {
            const QModelIndex at = index(int(row));
            Q_EMIT dataChanged(at, at, changed);
        }
    }

    QList<T> m_rows;
};
