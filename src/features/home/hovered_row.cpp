/*
 * Keeps one hovered conversation id in a single object that C++ and QML share, and signals only
 * when the id really changes.
 */
#include "hovered_row.h"

#include <QJSEngine>

HoveredRow *HoveredRow::instance()
{
    static HoveredRow *row = new HoveredRow(nullptr);
    return row;
}

HoveredRow *HoveredRow::create(QQmlEngine *, QJSEngine *)
{
    HoveredRow *row = instance();
    // Without this the QML engine could delete the static object that instance() goes on
    // returning.
    QJSEngine::setObjectOwnership(row, QJSEngine::CppOwnership);
    return row;
}

void HoveredRow::enter(int convId)
{
    if (m_convId == convId)
        return;
    m_convId = convId;
    Q_EMIT convIdChanged();
}

void HoveredRow::leave(int convId)
{
    // If enter(5) arrives before leave(3), the late leave finds 5 stored and does nothing.
    if (m_convId != convId || convId == 0)
        return;
    m_convId = 0;
    Q_EMIT convIdChanged();
}
