import QtQuick
import Kestrivel.Home
import QtQuick.Controls
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Widgets
import Kestrivel.Shell

// One tile of the navigation rail: an accent gradient with white icon and label while selected, grey otherwise.
Item {
    id: item

    required property AppState appState
    required property int tab
    required property string label
    property string glyph
    property int badge: 0
    property bool updates: false

    readonly property bool selected: appState.navigation.tab === tab
    readonly property string name: HomeRules.panelFor(tab)
    readonly property bool wa: UiFlags.whatsAppAccent
    readonly property color accent: Brand.accentFor(wa)
    readonly property color tone: selected ? "white" : "#6E6E73"

    objectName: "home.rail." + name
    Accessible.name: label
    Accessible.role: Accessible.Button
    // 3 narrower than the rail's card on each side, so that the glow around the tile stays on the card.
    width: 60
    height: 62

    Item {
        id: tile
        objectName: "home.rail." + item.name + ".tile"
        anchors.fill: parent
        opacity: item.selected ? 1 : 0
        scale: press.pressed ? 0.94 : 1
        GradientTile {
            anchors.fill: parent
            radius: 18
            from: Brand.accentLightFor(item.wa)
            to: item.wa ? "#0E7A3C" : "#C90F2D"
        }
        Behavior on opacity { NumberAnimation { duration: 380; easing.type: Easing.OutCubic } }
        Behavior on scale { NumberAnimation { duration: 120 } }
    }
    // The accent glow around the selected tile.
    Rectangle {
        objectName: "home.rail." + item.name + ".glow"
        anchors.fill: tile
        anchors.margins: -3
        z: -1
        radius: 21
        color: "transparent"
        border.width: 3
        border.color: Qt.rgba(item.accent.r, item.accent.g, item.accent.b, 0.18)
        opacity: tile.opacity
    }

    Column {
        anchors.centerIn: parent
        spacing: 3
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 24
            height: 24
            scale: item.selected ? 1.08 : 1
            Behavior on scale { NumberAnimation { duration: 380; easing.type: Easing.OutCubic } }
            Glyph {
                visible: !item.updates
                anchors.centerIn: parent
                name: item.glyph
                filled: item.selected
                color: item.tone
                size: 22
            }
            UpdatesIcon {
                visible: item.updates
                anchors.centerIn: parent
                active: item.selected
                hasUnseen: item.appState.statuses.hasUnseenStatuses
                color: item.tone
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: item.label
            textFormat: Text.PlainText
            color: item.tone
            font.family: Brand.fontFamily
            font.pixelSize: 11
            font.weight: item.selected ? Font.Bold : Font.Medium
        }
    }

    Badge {
        objectName: "home.rail." + item.name + ".badge"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: 2
        anchors.topMargin: 2
        text: HomeRules.badgeText(item.badge)
        color: item.selected ? "white" : item.accent
        textColor: item.selected ? item.accent : "white"
    }

    MouseArea {
        id: press
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: item.appState.navigation.setTab(item.tab)
    }

    // The rail's entries wait longer than other tips.
    HoverTip { text: item.label; delay: 600 }
}
