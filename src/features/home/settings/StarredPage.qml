import QtQuick
import Kestrivel.Theme
import Kestrivel.Settings
import Kestrivel.App
import Kestrivel.Widgets

// The user's starred messages; a tap opens the message's conversation.
IosPage {
    id: page
    objectName: "starred"
    title: "Starred messages"

    StarredController {
        id: controller
        objectName: "starred.controller"
        state: page.appState
    }

    Item {
        visible: !controller.loaded
        width: parent.width
        height: visible ? 120 : 0
        IosSpinner { objectName: "starred.loading"; anchors.centerIn: parent }
    }

    Column {
        objectName: "starred.empty"
        visible: controller.loaded && controller.messages.length === 0
        width: parent.width
        topPadding: 60
        spacing: 10
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            sourceSize: Qt.size(128, 128)
            source: Qt.resolvedUrl("icons/star_outline.svg")
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "No starred messages"
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Star a message from its menu to find it here."
            color: Brand.neutral
            font.family: Brand.fontFamily
            font.pixelSize: 15
        }
    }

    IosGroup {
        objectName: "starred.list"
        visible: controller.messages.length > 0
        Repeater {
            model: controller.messages
            Item {
                id: entry
                required property var modelData
                required property int index
                objectName: "starred.row." + index
                Accessible.role: Accessible.Button
                Accessible.name: modelData.sender
                width: parent.width
                height: Math.max(avatar.height, texts.implicitHeight) + 22

                Rectangle {
                    visible: entry.index > 0
                    x: 14 + avatar.width + 12
                    width: parent.width - x
                    height: 0.5
                    color: "#C6C6C8"
                }
                Rectangle {
                    anchors.fill: parent
                    color: "#000000"
                    opacity: tap.pressed ? 0.05 : 0
                }
                Avatar {
                    id: avatar
                    x: 14
                    y: 11
                    size: 40
                    name: entry.modelData.sender
                    photoUrl: entry.modelData.avatar
                }
                Column {
                    id: texts
                    anchors.left: avatar.right
                    anchors.leftMargin: 12
                    anchors.right: star.left
                    anchors.rightMargin: 10
                    y: 11
                    spacing: 2
                    Item {
                        width: parent.width
                        height: senderText.implicitHeight
                        Text {
                            id: senderText
                            objectName: "starred.row." + entry.index + ".sender"
                            anchors.left: parent.left
                            anchors.right: whenText.left
                            anchors.rightMargin: 8
                            text: entry.modelData.sender
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Brand.fg
                            font.family: Brand.fontFamily
                            font.pixelSize: 15
                            font.weight: Font.Bold
                        }
                        Text {
                            id: whenText
                            anchors.right: parent.right
                            text: entry.modelData.when
                            textFormat: Text.PlainText
                            color: Brand.neutral
                            font.family: Brand.fontFamily
                            font.pixelSize: 13
                        }
                    }
                    Text {
                        objectName: "starred.row." + entry.index + ".text"
                        width: parent.width
                        text: entry.modelData.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        color: "#3C3C43"
                        font.family: Brand.fontFamily
                        font.pixelSize: 15
                    }
                }
                Image {
                    id: star
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    sourceSize: Qt.size(32, 32)
                    source: Qt.resolvedUrl("icons/star_gold.svg")
                }
                MouseArea {
                    id: tap
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: controller.open(entry.modelData.convId)
                }
            }
        }
    }
}
