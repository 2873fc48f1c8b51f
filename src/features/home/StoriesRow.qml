import QtQuick
import Kestrivel.Home
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Widgets
import Kestrivel.Status

// The user's own item, then one ring per other poster with statuses.
Item {
    id: row

    required property AppState appState

    readonly property string displayName: appState.sessionState.displayName

    objectName: "sidebar.stories"
    Accessible.name: "Stories"
    visible: appState.statuses.storyGroups.count > 0 || appState.navigation.tab === Navigation.Chats
    height: visible ? 88 : 0

    ListView {
        id: strip
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        orientation: ListView.Horizontal
        spacing: 6
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: row.appState.statuses.storyGroups

        header: Item {
            width: 70
            height: strip.height
            Item {
                objectName: "sidebar.stories.you"
                Accessible.name: "You"
                Accessible.role: Accessible.Button
                width: 66
                height: parent.height
                Rectangle {
                    id: ring
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 4
                    width: 58
                    height: 58
                    radius: 29
                    color: "transparent"
                    border.width: 2
                    border.color: "#D1D5DB"
                    Avatar {
                        anchors.centerIn: parent
                        size: 50
                        name: row.displayName || "Me"
                        photoUrl: row.appState.sessionState.me.avatar || ""
                    }
                    Rectangle {
                        objectName: "sidebar.stories.you.add"
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        width: 20
                        height: 20
                        radius: 10
                        color: Brand.accent
                        border.color: "white"
                        border.width: 2
                        Glyph { anchors.centerIn: parent; name: "plus"; size: 12; color: "white" }
                    }
                }
                Text {
                    anchors.top: ring.bottom
                    anchors.topMargin: 4
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "You"
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Brand.sub
                    font.family: Brand.fontFamily
                    font.pixelSize: 12
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.appState.navigation.setTab(Navigation.Status)
                }
            }
        }

        delegate: Item {
            id: story
            required property int userId
            required property string displayName
            required property string avatar
            required property bool unseen
            required property statusGroup group
            objectName: "sidebar.stories." + userId
            Accessible.name: displayName
            Accessible.role: Accessible.Button
            width: 66
            height: strip.height
            StoryRing {
                id: storyRing
                objectName: "sidebar.stories." + story.userId + ".ring"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 4
                unseen: story.unseen
                Avatar {
                    anchors.centerIn: parent
                    size: 48
                    name: story.displayName || "?"
                    photoUrl: story.avatar
                }
            }
            Text {
                anchors.top: storyRing.bottom
                anchors.topMargin: 4
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: HomeRules.firstWord(story.displayName)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Brand.sub
                font.family: Brand.fontFamily
                font.pixelSize: 12
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: StatusPages.openStatusGroup(row.appState, story.group)
            }
        }
    }
}
