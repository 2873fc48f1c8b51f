import QtQuick
import Kestrivel.Widgets
import Kestrivel.Composer
import Kestrivel.Shell
import Kestrivel.Theme

// Suggested answers above the reply bar in a conversation with the assistant: a sparkle, then the chips (or the
// line while they are being thought of) and a cross that dismisses them.
Item {
    id: bar

    required property SmartReplyController controller
    property color accent

    implicitHeight: content.implicitHeight + 4
    clip: true

    // One strip across the pane, a small gap above what follows.
    Rectangle {
        id: content
        objectName: "smartReplies.fill"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        implicitHeight: Math.max(44, chips.implicitHeight + 16)
        height: implicitHeight
        color: Brand.panel

        Glyph {
            id: sparkle
            outlines: "composer"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            name: "sparkle"
            size: 18
            filled: true
            color: bar.accent
        }
        Text {
            objectName: "smartReplies.thinking"
            anchors.left: sparkle.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.controller.loading && bar.controller.suggestions.length === 0
            text: "Thinking of replies…"
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 13
        }
        Flow {
            id: chips
            anchors.left: sparkle.right
            anchors.leftMargin: 10
            anchors.right: close.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Repeater {
                model: bar.controller.suggestions
                delegate: Pressable {
                    id: chip
                    required property string modelData
                    required property int index
                    objectName: "smartReplies.chip" + index
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData
                    width: Math.min(label.implicitWidth + 24, chips.width)
                    height: 30
                    onTapped: bar.controller.choose(chip.modelData)
                    Rectangle {
                        width: chip.width
                        height: chip.height
                        radius: 15
                        color: Qt.rgba(bar.accent.r, bar.accent.g, bar.accent.b, 0.08)
                        border.width: 1
                        border.color: Qt.rgba(bar.accent.r, bar.accent.g, bar.accent.b, 0.45)
                        Text {
                            id: label
                            objectName: chip.objectName + ".text"
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, chip.width - 24)
                            text: chip.modelData
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: bar.accent
                            font.family: Brand.fontFamily
                            font.pixelSize: 13
                        }
                    }
                }
            }
        }
        Item {
            id: close
            objectName: "smartReplies.close"
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            visible: bar.controller.suggestions.length > 0
            width: visible ? 32 : 0
            height: 32
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            Glyph { outlines: "composer"; anchors.centerIn: parent; name: "close"; size: 16; color: Brand.sub }
            TapHandler { onTapped: bar.controller.dismiss() }
        }
    }
}
