import QtQuick
import Kestrivel.Home
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Widgets

// One conversation row: avatar with presence, title with marks and time, the last message or call, the unread
// count. It comes in from the left, later the further down it stands.
Item {
    id: tile

    required property AppState appState
    // The list's operations, one for every row.
    required property AppStateOperations operations
    required property color accent
    required property int index
    required property int convId
    required property string title
    required property string avatar
    required property string preview
    required property string when
    required property string lastMessageType
    required property int unreadCount
    required property bool pinned
    required property bool muted
    required property bool verified
    required property bool online
    required property bool onLan
    required property bool lastFromMe
    required property string callText
    required property string callGlyph
    required property string callTone

    signal menuRequested(int convId, bool pinned, bool muted, point scenePoint)

    readonly property bool selected: appState.navigation.selectedId === convId
    readonly property bool hovered: HoveredRow.convId === convId
    readonly property color callColor: callTone === "missed" ? Brand.danger : callTone === "answered" ? Brand.online : Brand.sub

    objectName: "sidebar.row." + convId
    Accessible.name: title
    Accessible.role: Accessible.ListItem
    height: 72

    Item {
        id: body
        objectName: tile.objectName + ".body"
        width: parent.width
        height: parent.height
        opacity: 0
        transform: Translate { id: slide; x: -12 }

        Rectangle {
            anchors.fill: parent
            radius: 16
            color: tile.selected ? Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.08)
                 : tile.hovered ? "#F2F3F5" : "transparent"
            border.width: tile.selected ? 1 : 0
            border.color: tile.accent
            Behavior on color { ColorAnimation { duration: 150 } }
        }

        Avatar {
            id: face
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            size: 48
            name: tile.title
            photoUrl: tile.avatar
            dotColor: tile.onLan || tile.online ? Brand.online : "#D1D5DB"
        }

        Column {
            anchors.left: face.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Item {
                width: parent.width
                height: titleText.implicitHeight
                Row {
                    id: titleRow
                    width: parent.width - whenText.implicitWidth - 8
                    spacing: 4
                    Text {
                        id: titleText
                        objectName: "sidebar.row." + tile.convId + ".title"
                        width: Math.min(implicitWidth, titleRow.width - (seal.visible ? 20 : 0) - (pin.visible ? 20 : 0))
                        text: tile.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Brand.fg
                        font.family: Brand.fontFamily
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                    Glyph {
                        id: seal
                        anchors.verticalCenter: titleText.verticalCenter
                        visible: tile.verified
                        name: "seal"
                        filled: true
                        size: 15
                        color: "#1D9BF0"
                    }
                    Glyph {
                        id: pin
                        objectName: "sidebar.row." + tile.convId + ".pin"
                        anchors.verticalCenter: titleText.verticalCenter
                        visible: tile.pinned
                        name: "pin"
                        size: 14
                        color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.6)
                    }
                    Glyph {
                        objectName: "sidebar.row." + tile.convId + ".muted"
                        anchors.verticalCenter: titleText.verticalCenter
                        visible: tile.muted
                        name: "bellOff"
                        size: 14
                        color: Brand.sub
                    }
                }
                Text {
                    id: whenText
                    objectName: "sidebar.row." + tile.convId + ".when"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.when
                    textFormat: Text.PlainText
                    color: tile.unreadCount >= 1 ? tile.accent : Brand.sub
                    font.family: Brand.fontFamily
                    font.pixelSize: 12
                }
            }

            Item {
                width: parent.width
                height: 20
                Row {
                    id: lineRow
                    width: parent.width - (unread.visible ? unread.width + 8 : 0)
                    height: parent.height
                    spacing: 4
                    Glyph {
                        id: lan
                        anchors.verticalCenter: parent.verticalCenter
                        visible: tile.onLan
                        name: "antenna"
                        size: 14
                        color: Brand.online
                    }
                    Glyph {
                        id: kind
                        anchors.verticalCenter: parent.verticalCenter
                        readonly property string glyph: tile.callGlyph.length > 0 ? tile.callGlyph : HomeRules.mediaGlyph(tile.lastMessageType)
                        visible: glyph.length > 0
                        name: glyph
                        size: 14
                        color: tile.callGlyph.length > 0 ? tile.callColor : Brand.sub
                    }
                    Text {
                        objectName: "sidebar.row." + tile.convId + ".preview"
                        anchors.verticalCenter: parent.verticalCenter
                        width: lineRow.width - (lan.visible ? 18 : 0) - (kind.visible ? 18 : 0)
                        text: HomeRules.rowText(tile.callText, tile.lastFromMe, tile.preview)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: tile.callText.length > 0 ? tile.callColor : Brand.sub
                        font.family: Brand.fontFamily
                        font.pixelSize: 14
                    }
                }
                Badge {
                    id: unread
                    objectName: "sidebar.row." + tile.convId + ".unread"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: HomeRules.badgeText(tile.unreadCount)
                    color: tile.accent
                }
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onEntered: HoveredRow.enter(tile.convId)
        onPositionChanged: HoveredRow.enter(tile.convId)
        onExited: HoveredRow.leave(tile.convId)
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                tile.menuRequested(tile.convId, tile.pinned, tile.muted, tile.mapToItem(null, mouse.x, mouse.y));
            else
                tile.operations.select(tile.convId);
        }
    }

    Component.onDestruction: HoveredRow.leave(convId)

    ParallelAnimation {
        running: true
        NumberAnimation { target: body; property: "opacity"; from: 0; to: 1; duration: HomeRules.entryDuration(tile.index); easing.type: Easing.OutCubic }
        NumberAnimation { target: slide; property: "x"; from: -12; to: 0; duration: HomeRules.entryDuration(tile.index); easing.type: Easing.OutCubic }
    }
}
