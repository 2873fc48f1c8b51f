import QtQuick
import Kestrivel.Widgets
import Qt5Compat.GraphicalEffects
import Kestrivel.Shell
import Kestrivel.Theme
import Kestrivel.Status

// A quick-post tile: a diagonal gradient with a white glyph and label.
Pressable {
    id: tile

    property string label
    property string glyph
    property color from
    property color to

    Accessible.name: label
    Accessible.role: Accessible.Button
    implicitHeight: 64

    Item {
        width: tile.width
        height: tile.height
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: tile.width; height: tile.height; radius: 18 }
        }
        // Turned by the angle of the diagonal, large enough to cover the tile.
        Rectangle {
            readonly property real side: Math.sqrt(tile.width * tile.width + tile.height * tile.height)
            anchors.centerIn: parent
            width: side
            height: side
            rotation: Math.atan2(tile.height, tile.width) * 180 / Math.PI
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: tile.from }
                GradientStop { position: 1; color: tile.to }
            }
        }
        Row {
            anchors.centerIn: parent
            spacing: 8
            Glyph { outlines: "status"; color: "white"; stroke: 2; anchors.verticalCenter: parent.verticalCenter; name: tile.glyph; size: 22 }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: tile.label
                textFormat: Text.PlainText
                color: "white"
                font.family: Brand.fontFamily
                font.pixelSize: 15
                font.weight: Font.Bold
            }
        }
    }
}
