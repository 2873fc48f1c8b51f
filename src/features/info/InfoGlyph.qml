import QtQuick
import QtQuick.Shapes

// One glyph of the information panel, drawn from its outline on a 24 x 24 grid; filled for the solid form.
Item {
    id: glyph

    property string name
    property color color: "#111B21"
    property bool filled: false
    property real size: 20
    property real stroke: 1.8

    readonly property var paths: ({
        "close": "M6 6 L18 18 M18 6 L6 18",
        "phone": "M6.6 3.5 L9.2 3.5 L10.6 7.6 L8.6 9.2 C9.6 11.6 12.4 14.4 14.8 15.4 L16.4 13.4 L20.5 14.8 L20.5 17.4 C20.5 19 19 20.5 17.4 20.5 C10 20 4 14 3.5 6.6 C3.5 5 5 3.5 6.6 3.5 Z",
        "video": "M3 7 L15 7 L15 17 L3 17 Z M15 10.5 L21 7 L21 17 L15 13.5",
        "share": "M12 15 L12 3 M7.5 7.5 L12 3 L16.5 7.5 M5 12 L5 20 L19 20 L19 12",
        "search": "M10.5 4 A6.5 6.5 0 1 1 10.49 4 Z M15.3 15.3 L20 20",
        "seal": "M12 2.5 L14.4 4.6 L17.6 4.4 L18.2 7.6 L21 9.2 L19.8 12 L21 14.8 L18.2 16.4 L17.6 19.6 L14.4 19.4 L12 21.5 L9.6 19.4 L6.4 19.6 L5.8 16.4 L3 14.8 L4.2 12 L3 9.2 L5.8 7.6 L6.4 4.4 L9.6 4.6 Z"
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
