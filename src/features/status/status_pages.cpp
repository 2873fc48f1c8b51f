#include "status_pages.h"

#include "status_rules.h"

#include <QUrl>
#include <QVariantMap>

using namespace Qt::Literals::StringLiterals;

void StatusPages::openStatusGroup(AppState *state, const QVariant &group)
{
    if (!state)
        return;
    const QVariantList statuses = StatusRules::statusesOf(group);
    if (statuses.isEmpty()) {
        state->navigation()->setTab(Navigation::Tab::Status);
        return;
    }
    // The viewer closes itself; nobody waits for it.
    state->navigation()->openPage(viewerPage(state, group, statuses), Qt::black);
}

QVariant StatusPages::viewerPage(AppState *state, const QVariant &group, const QVariantList &statuses)
{
    return QVariantMap{
        {u"source"_s, QUrl(u"qrc:/qt/qml/Kestrivel/Status/StatusViewer.qml"_s)},
        {u"properties"_s, QVariantMap{{u"appState"_s, QVariant::fromValue(state)},
                                       {u"group"_s, StatusRules::mapOf(group)},
                                       {u"statuses"_s, statuses}}},
    };
}

QVariant StatusPages::composerPage()
{
    return QVariantMap{{u"source"_s, QUrl(u"qrc:/qt/qml/Kestrivel/Status/StatusComposer.qml"_s)},
                       {u"properties"_s, QVariantMap{}}};
}
