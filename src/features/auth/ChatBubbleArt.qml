import QtQuick
import Kestrivel.Theme

// A chat bubble drawn as bars standing for lines of text: outgoing white with accent bars and a sharp bottom-right
// corner, incoming translucent white with white bars and a sharp bottom-left corner.
Item {
    id: bubble

    required property bool outgoing
    required property var bars

    implicitHeight: column.implicitHeight + 28

    // Drawn opaque and faded as one layer, so the tail corner does not show through twice.
    Item {
        anchors.fill: parent
        opacity: bubble.outgoing ? 1 : 0.20
        layer.enabled: !bubble.outgoing
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: "white"
        }
        Rectangle {
            width: 18
            height: 18
            radius: 4
            color: "white"
            anchors.bottom: parent.bottom
            anchors.left: bubble.outgoing ? undefined : parent.left
            anchors.right: bubble.outgoing ? parent.right : undefined
        }
    }

    Column {
        id: column
        x: 14
        y: 14
        spacing: 8
        Repeater {
            model: bubble.bars
            Rectangle {
                required property var modelData
                width: modelData
                height: 8
                radius: 4
                color: bubble.outgoing ? Qt.rgba(Brand.accent.r, Brand.accent.g, Brand.accent.b, 0.22)
                                       : Qt.rgba(1, 1, 1, 0.65)
            }
        }
    }
}
