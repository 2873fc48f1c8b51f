import QtQuick
import Kestrivel.App
import Kestrivel.Shell
import Kestrivel.Theme
import Kestrivel.Widgets
import Kestrivel.Status

// The "Updates" panel of the statuses tab: the own row, the quick tiles, recent posters as cards, viewed
// posters as rows, or the empty state.
Rectangle {
    id: panel

    required property AppState appState

    color: Brand.panel

    objectName: "status.panel"
    Accessible.name: "Updates"

    StatusPanelController {
        id: ctl
        state: panel.appState
        onMessage: text => Shell.showSnack(panel, text)
    }

    Component.onCompleted: ctl.load()

    Item {
        id: titleRow
        x: 16
        y: 14
        width: parent.width - 32
        height: 52
        Text {
            objectName: "status.title"
            anchors.verticalCenter: parent.verticalCenter
            text: "Updates"
            textFormat: Text.PlainText
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 28
            font.weight: Font.Black
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Rectangle {
            objectName: "status.refresh"
            Accessible.name: "Refresh"
            Accessible.role: Accessible.Button
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 38
            height: 38
            radius: 19
            color: refreshArea.containsMouse ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
            Glyph { outlines: "status"; stroke: 2; anchors.centerIn: parent; name: "refresh"; size: 21; color: Brand.fg }
            MouseArea {
                id: refreshArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: ctl.load()
            }
            HoverTip { text: "Refresh" }
        }
    }

    IosSpinner {
        objectName: "status.spinner"
        anchors.centerIn: parent
        visible: ctl.spinnerOnly
    }

    Flickable {
        id: list
        objectName: "status.list"
        visible: !ctl.spinnerOnly
        anchors.fill: parent
        anchors.topMargin: titleRow.y + titleRow.height + 6
        contentHeight: column.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 16
            width: list.width - 32
            spacing: 14

            StatusRow {
                objectName: "status.own"
                width: parent.width
                own: true
                title: "My status"
                subtitle: ctl.ownSubtitle
                avatarName: panel.appState.sessionState.displayName || "Me"
                photo: ctl.ownAvatar
                lit: ctl.ownUnseen
                onOpened: ctl.open(ctl.ownGroup)
                onAddTapped: ctl.post()
            }

            Row {
                width: parent.width
                spacing: 12
                QuickTile {
                    objectName: "status.tileText"
                    width: (parent.width - 12) / 2
                    height: 64
                    label: "Text"
                    glyph: "text"
                    from: Brand.accentLight
                    to: "#C90F2D"
                    onTapped: ctl.post()
                }
                QuickTile {
                    objectName: "status.tileMedia"
                    width: (parent.width - 12) / 2
                    height: 64
                    label: "Photo / Video"
                    glyph: "camera"
                    from: "#5AC8FA"
                    to: "#007AFF"
                    onTapped: ctl.post()
                }
            }

            SectionHeader {
                objectName: "status.recentHeader"
                visible: panel.appState.statuses.recentStatuses.count > 0
                text: "Recent updates"
            }
            Grid {
                id: grid
                objectName: "status.grid"
                readonly property real cellWidth: (width - columnSpacing) / 2
                visible: panel.appState.statuses.recentStatuses.count > 0
                width: parent.width
                columns: 2
                rowSpacing: 12
                columnSpacing: 12
                Repeater {
                    model: panel.appState.statuses.recentStatuses
                    StatusCard {
                        required property int userId
                        required property string displayName
                        required property var avatar
                        required property var lastStatus
                        required property statusGroup group
                        objectName: "status.card." + userId
                        width: grid.cellWidth
                        height: grid.cellWidth / 0.72
                        name: displayName
                        photo: avatar || ""
                        status: lastStatus
                        onTapped: ctl.open(group)
                    }
                }
            }

            SectionHeader {
                objectName: "status.viewedHeader"
                visible: panel.appState.statuses.viewedStatuses.count > 0
                text: "Viewed updates"
            }
            Column {
                width: parent.width
                visible: panel.appState.statuses.viewedStatuses.count > 0
                Repeater {
                    model: panel.appState.statuses.viewedStatuses
                    StatusRow {
                        required property int userId
                        required property string displayName
                        required property var avatar
                        required property var statuses
                        required property bool unseen
                        required property statusGroup group
                        objectName: "status.row." + userId
                        width: parent.width
                        title: displayName
                        subtitle: statuses.length > 0 ? StatusRules.ago(statuses[0].createdAt) : ""
                        avatarName: displayName
                        photo: avatar || ""
                        lit: unseen
                        onOpened: ctl.open(group)
                    }
                }
            }

            Column {
                objectName: "status.empty"
                visible: ctl.othersEmpty
                width: parent.width
                topPadding: 18
                spacing: 10
                Illustration {
                    anchors.horizontalCenter: parent.horizontalCenter
                    kind: "status"
                    size: 150
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "No updates yet"
                    textFormat: Text.PlainText
                    color: Brand.fg
                    font.family: Brand.fontFamily
                    font.pixelSize: 17
                    font.weight: Font.Bold
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "When your contacts share a status, it shows up here."
                    textFormat: Text.PlainText
                    color: Brand.sub
                    font.family: Brand.fontFamily
                    font.pixelSize: 14
                }
            }
        }
    }

    component SectionHeader: Text {
        width: parent ? parent.width : 0
        topPadding: 4
        textFormat: Text.PlainText
        font.capitalization: Font.AllUppercase
        color: Brand.sub
        font.family: Brand.fontFamily
        font.pixelSize: 12
        font.weight: Font.Bold
        font.letterSpacing: 0.6
    }
}
