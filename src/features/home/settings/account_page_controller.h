#pragma once

#include "core/state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

// The account pages the settings rows open. Each controller is created by its page, loads once when started and
// again after its own changes, and reports results through `toast`; a reply that comes after the page went
// away changes nothing.
class AccountPageController : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
public:
    using QObject::QObject;

    AppState *state() const { return m_state; }
    // A new state loads the page.
    void setState(AppState *state);

Q_SIGNALS:
    void stateChanged();

protected:
    virtual void load() = 0;

    QPointer<AppState> m_state;
};
