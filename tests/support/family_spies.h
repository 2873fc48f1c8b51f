#pragma once

#include "core/state/app_state.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// Spies on every change signal of one state that a screen binds to: each family's property signals
// ("statuses.statusLoading"), and the root's own ones should it have any (named after the signal).
class FamilySpies
{
public:
    explicit FamilySpies(AppState *state)
        : changed(state, &AppState::changed)
    {
        watch(QString(), state);
        for (const char *family : {"sessionState", "navigation", "store", "messaging", "statuses", "account"})
            watch(QString::fromLatin1(family), state->property(family).value<QObject *>());
    }

    // What fired since the last call, in a fixed order; a family counts once, however many of its values changed.
    QStringList fired()
    {
        QStringList out;
        for (const QString &name : properties()) {
            const QString family = name.section(u'.', 0, 0);
            if (!out.contains(family))
                out << family;
        }
        return out;
    }

    // Every signal that fired since the last call, a family's as "family.property".
    QStringList properties()
    {
        QStringList out;
        for (const auto &[name, spy] : m_spies) {
            if (!spy->isEmpty())
                out << name;
            spy->clear();
        }
        return out;
    }

    QSignalSpy changed;

private:
    void watch(const QString &family, QObject *object)
    {
        QVERIFY(object);
        const QMetaObject *meta = object->metaObject();
        QList<int> seen;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!property.hasNotifySignal() || seen.contains(property.notifySignalIndex()))
                continue;
            seen << property.notifySignalIndex();
            QString name = family.isEmpty()
                    ? QString::fromLatin1(property.notifySignal().name()).chopped(int(qstrlen("Changed")))
                    : family + u'.' + QString::fromLatin1(property.name());
            m_spies.emplace_back(std::move(name), std::make_unique<QSignalSpy>(object, property.notifySignal()));
        }
    }

    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> m_spies;
};
