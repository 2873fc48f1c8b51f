import QtQuick
import Kestrivel.Widgets
import Qt5Compat.GraphicalEffects
import Kestrivel.Home
import Kestrivel.App
import Kestrivel.Theme

// The list's filters in one strip; "LAN" only in the own channel.
Item {
    id: chips

    required property AppState appState

    readonly property bool wa: appState.navigation.isWa
    readonly property color accent: Brand.accentFor(UiFlags.whatsAppAccent)

    objectName: "sidebar.filters"
    height: 44

    Flickable {
        id: flick
        objectName: "sidebar.filters.strip"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        contentWidth: strip.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // Chips that run past an edge fade out there, so the strip shows that it goes on.
        layer.enabled: contentWidth > width
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                id: edgeMask
                readonly property real fade: Math.min(0.25, 28 / Math.max(1, flick.width))
                width: flick.width
                height: flick.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: flick.atXBeginning ? "black" : "transparent" }
                    GradientStop { position: edgeMask.fade; color: "black" }
                    GradientStop { position: 1 - edgeMask.fade; color: "black" }
                    GradientStop { position: 1; color: flick.atXEnd ? "black" : "transparent" }
                }
            }
        }
        // Either wheel moves the strip along.
        WheelHandler {
            target: null
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => flick.contentX = HomeRules.stripScroll(
                         flick.contentX, event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x,
                         flick.contentWidth, flick.width)
        }

        Row {
            id: strip
            y: 6
            spacing: 8
            Repeater {
                model: [
                    { value: "all", filter: Navigation.All, label: "All" },
                    { value: "unread", filter: Navigation.Unread, label: "Unread" },
                    { value: "fav", filter: Navigation.Fav, label: "Favourites" },
                    { value: "groups", filter: Navigation.Groups, label: "Groups" },
                    { value: "lan", filter: Navigation.Lan, label: "LAN" }
                ]
                delegate: Item {
                    id: chip
                    required property var modelData
                    readonly property bool isLan: modelData.filter === Navigation.Lan
                    readonly property bool selected: chips.appState.navigation.filter === modelData.filter
                    readonly property color tone: isLan ? Brand.online : chips.accent
                    readonly property string badge: modelData.filter === Navigation.All ? HomeRules.badgeText(chips.appState.store.unreadTotal)
                                                  : isLan ? HomeRules.badgeText(chips.appState.store.lanPeerCount, false) : ""
                    objectName: "sidebar.filter." + modelData.value
                    Accessible.name: modelData.label
                    Accessible.role: Accessible.Button
                    visible: !isLan || !chips.wa
                    width: visible ? pill.width + (badgePill.visible ? 8 : 0) : 0
                    height: 32

                    Rectangle {
                        id: pill
                        objectName: "sidebar.filter." + chip.modelData.value + ".pill"
                        y: 0
                        width: label.implicitWidth + (chip.isLan ? 22 : 0) + 28
                        height: 32
                        radius: 16
                        color: chip.selected ? chip.tone : "white"
                        border.width: chip.selected ? 0 : 1
                        border.color: Brand.light.divider
                        scale: chipArea.pressed ? 0.95 : 1
                        Behavior on color { ColorAnimation { duration: 200 } }
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            Glyph {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: chip.isLan
                                name: "antenna"
                                size: 15
                                color: chip.selected ? "white" : Brand.fg
                                Behavior on color { ColorAnimation { duration: 200 } }
                            }
                            Text {
                                id: label
                                objectName: "sidebar.filter." + chip.modelData.value + ".label"
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData.label
                                textFormat: Text.PlainText
                                color: chip.selected ? "white" : Brand.fg
                                // With the fill, so that a tap never shows a white label on a white chip.
                                Behavior on color { ColorAnimation { duration: 200 } }
                                font.family: Brand.fontFamily
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                            }
                        }
                        MouseArea {
                            id: chipArea
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: chips.appState.navigation.setFilter(chip.modelData.filter)
                        }
                    }
                    Badge {
                        id: badgePill
                        objectName: "sidebar.filter." + chip.modelData.value + ".badge"
                        anchors.right: parent.right
                        y: -6
                        text: chip.badge
                        color: chip.tone
                    }
                }
            }
        }
    }
}
