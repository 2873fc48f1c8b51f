import QtQuick
import Kestrivel.Widgets
import Kestrivel.Chat
import Kestrivel.Theme

// The reply or edit bar above the composer: an accent stripe, the target and a close cross.
Item {
    id: bar

    property color accent
    property string title
    property string text

    signal closeRequested()

    implicitHeight: 56
    clip: true

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 4
        radius: 14
        color: Brand.panel

        Rectangle {
            x: 10
            y: 9
            width: 3
            height: parent.height - 18
            radius: 1.5
            color: bar.accent
        }
        Column {
            x: 22
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 22 - 48
            spacing: 2
            Text {
                objectName: "chat.bar.title"
                width: parent.width
                text: bar.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: bar.accent
                font.family: Brand.fontFamily
                font.pixelSize: 13
                font.bold: true
            }
            Text {
                objectName: "chat.bar.text"
                width: parent.width
                text: bar.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Brand.sub
                font.family: Brand.fontFamily
                font.pixelSize: 13
            }
        }
        Item {
            objectName: "chat.bar.close"
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            width: 36
            height: 36
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            Glyph { outlines: "chat"; anchors.centerIn: parent; name: "close"; size: 18; color: Brand.sub }
            TapHandler { onTapped: bar.closeRequested() }
        }
    }
}
