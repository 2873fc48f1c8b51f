#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QQuickItem>

// One `T` entered for a part of the screen, found from any item inside it. The entry is kept by the key it was
// made with and dropped as soon as the part is destroyed, so that an item made later at the same address is
// never taken for it.
template<typename T>
class PartEntry
{
public:
    ~PartEntry() { clear(); }

    // Enters `owner` for `part` (none: nullptr); `gone` runs once the part is destroyed, after the entry is dropped.
    template<typename Gone>
    void set(T *owner, QQuickItem *part, Gone gone)
    {
        clear();
        if (!part)
            return;
        m_owner = owner;
        m_key = part;
        all().insert(part, owner);
        m_gone = QObject::connect(part, &QObject::destroyed, owner, [this, gone] {
            clear();
            gone();
        });
    }
    void set(T *owner, QQuickItem *part) { set(owner, part, [] {}); }

    void clear()
    {
        if (m_key && all().value(m_key) == m_owner)
            all().remove(m_key);
        m_key = nullptr;
        QObject::disconnect(m_gone);
    }

    // The entry of the nearest part at or above `item` other than `except`, and that part.
    static T *around(const QQuickItem *item, const T *except = nullptr, QQuickItem **part = nullptr)
    {
        for (QQuickItem *at = const_cast<QQuickItem *>(item); at; at = at->parentItem()) {
            T *owner = all().value(at);
            if (owner && owner != except) {
                if (part)
                    *part = at;
                return owner;
            }
        }
        return nullptr;
    }

private:
    static QHash<const QQuickItem *, T *> &all()
    {
        static QHash<const QQuickItem *, T *> entries;
        return entries;
    }

    T *m_owner = nullptr;
    const QQuickItem *m_key = nullptr;
    QMetaObject::Connection m_gone;
};
