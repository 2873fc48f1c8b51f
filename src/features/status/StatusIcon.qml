import QtQuick
import QtQuick.Shapes
import Kestrivel.Status

// One glyph of the status screens, drawn from its outline on a 24 x 24 grid.
Item {
    id: glyph

    property string name
    property color color: "white"
    property real size: 20
    property real stroke: 2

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
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: StatusRules.glyphPath(glyph.name) }
        }
    }
}
