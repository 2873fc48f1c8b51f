#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The picture the dust transition crumbles when the list changes channel: the whole normal home layout, its
// background included. One per process; the home screen that is shown sets it.
class DustKey : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
public:
    static DustKey *instance();
    static DustKey *create(QQmlEngine *, QJSEngine *);

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);

Q_SIGNALS:
    void targetChanged();

private:
    // Not default-constructible, so that QML takes the one instance from create().
    explicit DustKey(QObject *parent) : QObject(parent) {}
    QPointer<QQuickItem> m_target;
};
