#pragma once

#include "core/state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The new-contact dialog: the chosen country, the number check and the add, busy while it runs, its error line.
class AddContactController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged REQUIRED)
    // {flag, name, dial} of the country table; its first row at start.
    Q_PROPERTY(QVariantMap country READ country NOTIFY changed)
    Q_PROPERTY(QVariantList countries READ countries CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    using Add = std::function<QCoro::Task<std::optional<QString>>(QString)>;

    explicit AddContactController(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    QVariantMap country() const;
    QVariantList countries() const;
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    // In place of the state's add, for tests.
    void setAdd(Add add) { m_add = std::move(add); }

    Q_INVOKABLE void chooseCountry(int index);
    // The phone field's text; the dialog closes on `added`.
    Q_INVOKABLE void add(const QString &phone);

Q_SIGNALS:
    void stateChanged();
    void changed();
    void added();

private:
    QPointer<AppState> m_state;
    Add m_add;
    int m_country = 0;
    bool m_busy = false;
    QString m_error;
};
