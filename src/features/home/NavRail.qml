import QtQuick
import Kestrivel.Home
import QtQuick.Controls
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Widgets
import Kestrivel.Shell

// The column of tabs on a frosted white card: chats, updates, contacts and calls at the top, settings and the
// user's avatar at the bottom.
Item {
    id: rail

    required property AppState appState

    readonly property string displayName: appState.sessionState.displayName

    objectName: "home.rail"
    width: 82

    Rectangle {
        anchors.fill: parent
        anchors.margins: 8
        radius: 24
        color: Qt.rgba(1, 1, 1, 0.78)
        border.color: Qt.rgba(1, 1, 1, 0.9)
        border.width: 1
    }

    Column {
        anchors.top: parent.top
        anchors.topMargin: 22
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6
        RailItem { appState: rail.appState; tab: Navigation.Chats; label: "Chats"; glyph: "chats"; badge: rail.appState.store.unreadTotal }
        RailItem { appState: rail.appState; tab: Navigation.Status; label: "Updates"; updates: true }
        RailItem { appState: rail.appState; tab: Navigation.Contacts; label: "Contacts"; glyph: "contacts" }
        RailItem { appState: rail.appState; tab: Navigation.Calls; label: "Calls"; glyph: "calls" }
    }

    Column {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        RailItem { appState: rail.appState; tab: Navigation.Settings; label: "Settings"; glyph: "settings" }
        Item {
            objectName: "home.rail.avatar"
            Accessible.name: rail.displayName || "Account"
            Accessible.role: Accessible.Button
            anchors.horizontalCenter: parent.horizontalCenter
            width: 38
            height: 38
            Avatar {
                anchors.fill: parent
                size: 38
                name: rail.displayName || "Me"
                photoUrl: rail.appState.sessionState.me.avatar || ""
            }
            MouseArea {
                id: avatarArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: rail.appState.navigation.setTab(Navigation.Settings)
            }
            HoverTip { text: rail.displayName || "Account"; delay: 600 }
        }
    }
}
