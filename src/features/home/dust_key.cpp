/*
 * Holds one process-wide item that C++ and QML both reach.
 */
#include "dust_key.h"

#include <QJSEngine>

DustKey *DustKey::instance()
{
    static DustKey *key = new DustKey(nullptr);
    return key;
}

DustKey *DustKey::create(QQmlEngine *, QJSEngine *)
{
    DustKey *key = instance();
    // Without this the QML engine could delete the instance C++ still uses.
    QJSEngine::setObjectOwnership(key, QJSEngine::CppOwnership);
    return key;
}

void DustKey::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    m_target = target;
    Q_EMIT targetChanged();
}
