import QtQuick
import QtQuick.Shapes
import Kestrivel.Calls

// One glyph of the call screens drawn from its outline on a 24 x 24 grid.
Item {
    id: glyph

    property string name
    property color color: "#FFFFFF"
    property real size: 24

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
            strokeWidth: 1.9
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: CallRules.glyphPath(glyph.name) }
        }
    }
}
