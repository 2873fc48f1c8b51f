import QtQuick
import Kestrivel.Home
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Widgets

// One conversation row: avatar with presence, title with marks and time, the last message or call, the unread
// count. It comes in from the left, later the further down it stands.
// Rows are made as the list scrolls: their texts come ready from the model, their parts are placed without
// positioners, and the marks few rows carry are made only for those rows.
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
    required property string when
    required property string line
    required property string lineGlyph
    required property int unreadCount
    required property bool pinned
    required property bool muted
    required property bool verified
    required property bool online
    required property bool onLan
    required property string callTone

    signal menuRequested(int convId, bool pinned, bool muted, point scenePoint)

    readonly property bool selected: appState.navigation.selectedId === convId
    readonly property bool hovered: HoveredRow.convId === convId
    // The entry runs on the render thread: the body's opacity and place read their end values from its start,
    // so this tells whether it still moves.
    readonly property bool entering: entry.running
    readonly property color callColor: callTone === "missed" ? Brand.danger : callTone === "answered" ? Brand.online : Brand.sub

    objectName: "sidebar.row." + convId
    Accessible.name: title
    Accessible.role: Accessible.ListItem
    height: 72

    Item {
        id: body
        objectName: tile.objectName + ".body"
        x: -12
        width: parent.width
        height: parent.height
        opacity: 0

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

        // The title line over the message line, 4 apart, centred in the row.
        Item {
            id: lines
            x: 70
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 82
            height: titleText.implicitHeight + 24

            Text {
                id: titleText
                objectName: "sidebar.row." + tile.convId + ".title"
                width: Math.min(implicitWidth, lines.width - whenText.implicitWidth - 8
                                - (tile.verified ? 20 : 0) - (tile.pinned ? 20 : 0))
                text: tile.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Brand.fg
                font.family: Brand.fontFamily
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            // The marks follow the title, 4 apart.
            Loader {
                active: tile.verified
                x: titleText.width + 4
                anchors.verticalCenter: titleText.verticalCenter
                sourceComponent: Glyph { name: "seal"; filled: true; size: 15; color: "#1D9BF0" }
            }
            Loader {
                active: tile.pinned
                x: titleText.width + 4 + (tile.verified ? 19 : 0)
                anchors.verticalCenter: titleText.verticalCenter
                sourceComponent: Glyph {
                    objectName: "sidebar.row." + tile.convId + ".pin"
                    name: "pin"
                    size: 14
                    color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.6)
                }
            }
            Loader {
                active: tile.muted
                x: titleText.width + 4 + (tile.verified ? 19 : 0) + (tile.pinned ? 18 : 0)
                anchors.verticalCenter: titleText.verticalCenter
                sourceComponent: Glyph {
                    objectName: "sidebar.row." + tile.convId + ".muted"
                    name: "bellOff"
                    size: 14
                    color: Brand.sub
                }
            }
            Text {
                id: whenText
                objectName: "sidebar.row." + tile.convId + ".when"
                anchors.right: parent.right
                anchors.verticalCenter: titleText.verticalCenter
                text: tile.when
                textFormat: Text.PlainText
                color: tile.unreadCount >= 1 ? tile.accent : Brand.sub
                font.family: Brand.fontFamily
                font.pixelSize: 12
            }

            Item {
                id: second
                y: titleText.implicitHeight + 4
                width: parent.width
                height: 20

                Loader {
                    active: tile.onLan
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: Glyph { name: "antenna"; size: 14; color: Brand.online }
                }
                Glyph {
                    id: kind
                    x: tile.onLan ? 18 : 0
                    anchors.verticalCenter: parent.verticalCenter
                    visible: tile.lineGlyph.length > 0
                    name: tile.lineGlyph
                    size: 14
                    color: tile.callColor
                }
                Text {
                    readonly property real lead: (tile.onLan ? 18 : 0) + (kind.visible ? 18 : 0)
                    objectName: "sidebar.row." + tile.convId + ".preview"
                    x: lead
                    anchors.verticalCenter: parent.verticalCenter
                    width: second.width - (unread.visible ? unread.width + 8 : 0) - lead
                    text: tile.line
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: tile.callColor
                    font.family: Brand.fontFamily
                    font.pixelSize: 14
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

    // On the render thread: the rows coming in as the list scrolls ask nothing of this thread while they move.
    ParallelAnimation {
        id: entry
        readonly property int duration: HomeRules.entryDuration(tile.index)
        running: true
        OpacityAnimator { target: body; from: 0; to: 1; duration: entry.duration; easing.type: Easing.OutCubic }
        XAnimator { target: body; from: -12; to: 0; duration: entry.duration; easing.type: Easing.OutCubic }
    }
}
