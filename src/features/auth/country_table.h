// The country table as QML sees it, and the country dialog opened over the window.
#pragma once

#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class CountryTable : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Each row: {flag, name, dial, iso}.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    Q_PROPERTY(QVariantMap defaultRow READ defaultRow CONSTANT)

public:
    using QObject::QObject;

    QVariantList rows() const;
    QVariantMap defaultRow() const;
    Q_INVOKABLE QVariantList filter(const QString &query) const;
    Q_INVOKABLE QString iso(const QString &text) const;
    // The searchable country dialog; completes with the chosen row, or undefined when it was dismissed.
    Q_INVOKABLE QCoro::QmlTask pick(QQuickItem *context) const;
};
