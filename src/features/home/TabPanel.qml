import QtQuick
import Kestrivel.Home
import Kestrivel.App
import Kestrivel.Settings
import Kestrivel.People
import Kestrivel.Status

// The left panel of the current tab; a new tab's panel replaces the old one and fades in.
Item {
    id: panel

    required property AppState appState

    readonly property string key: HomeRules.panelFor(appState.navigation.tab)

    clip: true

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: {
            switch (panel.key) {
            case "status": return statusPanel;
            case "contacts": return contactsPanel;
            case "calls": return callsPanel;
            case "settings": return settingsPanel;
            }
            return sidebar;
        }
        onLoaded: fade.restart()
    }

    NumberAnimation {
        id: fade
        target: loader
        property: "opacity"
        from: 0
        to: 1
        duration: 220
        easing.type: Easing.OutCubic
    }

    Component {
        id: sidebar
        Sidebar { appState: panel.appState }
    }
    Component {
        id: statusPanel
        StatusPanel { objectName: "home.statusPanel"; appState: panel.appState }
    }
    Component {
        id: contactsPanel
        ContactsPanel { appState: panel.appState }
    }
    Component {
        id: callsPanel
        CallsPanel { appState: panel.appState }
    }
    Component {
        id: settingsPanel
        SettingsPanel { objectName: "home.settingsPanel"; appState: panel.appState }
    }
}
