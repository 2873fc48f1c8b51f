import QtQuick
import QtQuick.Shapes
import Kestrivel.Chat

// One glyph of the chat pane drawn from its outline on a 24 x 24 grid; filled for the solid form.
Item {
    id: glyph

    property string name
    property color color: "#111B21"
    property bool filled: false
    property real size: 20
    property real stroke: 1.8

    implicitWidth: size
    implicitHeight: size
    // Qt Quick draws a Shape's edges unsmoothed; through a multisampled layer of the glyph's own size they are.
    layer.enabled: true
    layer.samples: 4

    Shape {
        width: 24
        height: 24
        scale: glyph.size / 24
        transformOrigin: Item.TopLeft
        antialiasing: true

        ShapePath {
            strokeColor: glyph.color
            strokeWidth: glyph.stroke
            fillColor: glyph.filled ? glyph.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: ChatRules.glyphPath(glyph.name) }
        }
    }
}
