import QtQuick
import Kestrivel.Theme

// The reaction chips that hang over a bubble's lower edge: the emoji, and the count when more than one.
Row {
    // The message this draws for (a MessageBubble).
    required property Item message

    objectName: "chat.message." + message.msgId + ".reactions"
    spacing: 4
    Repeater {
        model: message.chips
        Rectangle {
            id: chip
            required property var modelData
            required property int index
            readonly property string label: modelData.text
            objectName: "chat.message." + message.msgId + ".reaction" + index
            Accessible.name: label
            width: chipText.implicitWidth + 14
            height: 22
            radius: 11
            color: "white"
            border.width: modelData.mine ? 1.5 : 1
            border.color: modelData.mine ? message.accent : "#1A000000"
            // The emoji in the colour font, the count in the text font.
            Row {
                id: chipText
                anchors.centerIn: parent
                spacing: 3
                Text {
                    objectName: "chat.message." + message.msgId + ".reaction" + chip.index + ".emoji"
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.modelData.emoji
                    textFormat: Text.PlainText
                    font.family: Brand.emojiFamily
                    font.pixelSize: 12
                }
                Text {
                    visible: chip.modelData.count > 1
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.modelData.count
                    color: Brand.fg
                    font.family: Brand.fontFamily
                    font.pixelSize: 12
                }
            }
        }
    }
}
