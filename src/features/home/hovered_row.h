#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The one conversation row under the mouse, shared by every row: a row that the pointer enters or moves over
// takes it, a row that it leaves or that goes away gives it up only while it holds it.
class HoveredRow : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int convId READ convId NOTIFY convIdChanged)
public:
    static HoveredRow *instance();
    static HoveredRow *create(QQmlEngine *, QJSEngine *);

    // 0: no row.
    int convId() const { return m_convId; }
    Q_INVOKABLE void enter(int convId);
    Q_INVOKABLE void leave(int convId);

Q_SIGNALS:
    void convIdChanged();

private:
    explicit HoveredRow(QObject *parent) : QObject(parent) {}
    int m_convId = 0;
};
