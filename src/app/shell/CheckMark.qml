import QtQuick
import Kestrivel.Shell
import QtQuick.Shapes

// A check-mark glyph drawn as a stroke, `size` square.
Shape {
    id: mark

    property real size: 20
    property color color: "black"

    width: size
    height: size
    layer.enabled: true
    layer.samples: 4

    ShapePath {
        strokeColor: mark.color
        strokeWidth: mark.size * 0.11
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        startX: mark.size * 0.2; startY: mark.size * 0.53
        PathLine { x: mark.size * 0.41; y: mark.size * 0.73 }
        PathLine { x: mark.size * 0.81; y: mark.size * 0.3 }
    }
}
