import QtQuick
import Kestrivel.Theme
import Kestrivel.Settings
import Kestrivel.App

// A pushed page of the grouped-list kit: a top bar with Back and an optional action, then, centred and at most
// 620 wide, a scrolling list of the large title and the page's children.
Rectangle {
    id: page

    property string title
    // The state whose page stack Back closes; without one Back does nothing.
    property AppState appState: null
    property Component action: null
    default property alias content: body.data

    color: "#F2F2F7"
    Accessible.name: title

    SettingsController { id: controller }

    Item {
        id: bar
        width: parent.width
        height: 52

        Item {
            id: back
            objectName: page.objectName + ".back"
            x: 8
            width: backRow.implicitWidth + 16
            height: parent.height
            Accessible.role: Accessible.Button
            Accessible.name: "Back"
            Row {
                id: backRow
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 11
                    height: 18
                    sourceSize: Qt.size(24, 40)
                    source: Qt.resolvedUrl("icons/back.svg")
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Back"
                    color: Brand.accent
                    font.family: Brand.fontFamily
                    font.pixelSize: 17
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: controller.closePage(page.appState)
            }
        }

        Loader {
            objectName: page.objectName + ".action"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            active: page.action !== null
            sourceComponent: page.action
        }
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(620, page.width)
        contentWidth: width
        contentHeight: list.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: list
            x: 16
            width: scroller.width - 32
            spacing: 22

            Text {
                objectName: page.objectName + ".title"
                width: parent.width
                text: page.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Brand.fg
                font.family: Brand.fontFamily
                font.pixelSize: 34
                font.weight: Font.Bold
            }
            Column {
                id: body
                width: parent.width
                spacing: 22
            }
        }
    }
}
