import QtQuick
import Kestrivel.Theme
import Kestrivel.Widgets

// The conversation list while a channel's list loads: a card with a stepping message over placeholder rows.
Item {
    id: root

    property bool whatsApp: false

    ChatListLoadingController {
        id: ctl
        whatsApp: root.whatsApp
    }

    Rectangle {
        id: card
        objectName: "chatListLoading.card"
        x: 12
        y: 10
        width: parent.width - 24
        height: 48
        radius: 14
        color: "white"

        Accessible.role: Accessible.StaticText
        Accessible.name: ctl.message

        IosSpinner {
            id: spinner
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            strokeWidth: 2
            color: Brand.accent
        }

        // One text per message, keyed by its index: the old fades out while the new fades in.
        Item {
            anchors.left: spinner.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            Repeater {
                model: 4
                delegate: Text {
                    required property int index
                    objectName: "chatListLoading.message" + index
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    text: ctl.messageList[index]
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Brand.fg
                    font.family: Brand.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    opacity: index === ctl.index ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 350 } }
                }
            }
        }
    }

    PlaceholderRows {
        anchors.top: card.bottom
        anchors.topMargin: 14
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
