import QtQuick
import QtQuick.Shapes

// One glyph of the player and the viewer, drawn from its outline on a 24 x 24 grid; filled for the solid form.
Item {
    id: glyph

    property string name
    property color color: "white"
    property bool filled: false
    property real size: 20
    property real stroke: 1.8

    readonly property var paths: ({
        "play": "M8 5 L19 12 L8 19 Z",
        "pause": "M7 5 L10 5 L10 19 L7 19 Z M14 5 L17 5 L17 19 L14 19 Z",
        "close": "M6 6 L18 18 M18 6 L6 18",
        "zoomIn": "M10.5 4 A6.5 6.5 0 1 1 10.49 4 Z M15.3 15.3 L20 20 M7.5 10.5 L13.5 10.5 M10.5 7.5 L10.5 13.5",
        "zoomOut": "M10.5 4 A6.5 6.5 0 1 1 10.49 4 Z M15.3 15.3 L20 20 M7.5 10.5 L13.5 10.5",
        "save": "M12 4 L12 15 M7 10.5 L12 15.5 L17 10.5 M5 20 L19 20",
        "hourglass": "M7 3 L17 3 M7 21 L17 21 M8 3 C8 9 16 9 16 12 C16 15 8 15 8 21 M16 3 C16 9 8 9 8 12 C8 15 16 15 16 21",
        "external": "M14 4 L20 4 L20 10 M20 4 L11 13 M18 14 L18 20 L4 20 L4 6 L10 6",
        "photo": "M3 5 L21 5 L21 19 L3 19 Z M3 16 L9 11 L14 15 L17 12 L21 16 M15.5 8.5 L15.5 8.7"
    })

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
            PathSvg { path: glyph.paths[glyph.name] || "" }
        }
    }
}
