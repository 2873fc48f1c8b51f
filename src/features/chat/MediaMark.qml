import QtQuick
import Kestrivel.Widgets
import Kestrivel.Theme

// A forwarded media message of the bridge: the kind's tile, its title and where to view it.
Row {
    id: mediaRow

    // The message this draws for (a MessageBubble).
    required property Item message

    // What the two lines may take beside the tile.
    readonly property real linesMax: message.innerMax - 50
    objectName: "chat.message." + message.msgId + ".media"
    spacing: 10
    Rectangle {
        width: 40
        height: 40
        radius: 12
        color: Qt.rgba(message.accent.r, message.accent.g, message.accent.b, 0.12)
        Glyph { outlines: "chat"; anchors.centerIn: parent; name: message.mediaMark.glyph; size: 20; color: message.accent }
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: Math.min(implicitWidth, mediaRow.linesMax)
            elide: Text.ElideRight
            text: message.mediaMark.title
            textFormat: Text.PlainText
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 14
            font.bold: true
        }
        Text {
            width: Math.min(implicitWidth, mediaRow.linesMax)
            elide: Text.ElideRight
            text: "Open WhatsApp on your phone to view"
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 12
        }
    }
}
