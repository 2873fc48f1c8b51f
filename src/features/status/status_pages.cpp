/*
 * Builds page descriptions as maps for Navigation::openPage, with the QML file's address under
 * "source" and the values it is given under "properties". openStatusGroup chooses between opening
 * such a page and switching to the statuses tab.
 */
#include "status_pages.h"

#include <QUrl>
#include <QVariantMap>

using namespace Qt::Literals::StringLiterals;

void StatusPages::openStatusGroup(AppState *state, const StatusGroup &group)
{
    if (!state)
        return;
    // An empty group never gets as far as the viewer, where StatusViewerController would close as
    // soon as it began.
    if (group.statuses.isEmpty()) {
        state->navigation()->setTab(Navigation::Tab::Status);
        return;
    }
    // The viewer closes itself; nobody waits for it.
    state->navigation()->openPage(viewerPage(state, group), Qt::black);
}

QVariant StatusPages::viewerPage(AppState *state, const StatusGroup &group)
{
    return QVariantMap{
        {u"source"_s, QUrl(u"qrc:/qt/qml/Kestrivel/Status/StatusViewer.qml"_s)},
        {u"properties"_s, QVariantMap{{u"appState"_s, QVariant::fromValue(state)},
                                       {u"group"_s, QVariant::fromValue(group)},
                                       {u"statuses"_s, group.statusMaps()}}},
    };
}

QVariant StatusPages::composerPage()
{
    return QVariantMap{{u"source"_s, QUrl(u"qrc:/qt/qml/Kestrivel/Status/StatusComposer.qml"_s)},
                       {u"properties"_s, QVariantMap{}}};
}
