import QtQuick
import Kestrivel.Widgets

Rectangle {
    anchors.fill: parent
    color: "#F6F7FB"

    Row {
        x: 40
        y: 40
        spacing: 24
        Glyph { objectName: "glyphs.search"; name: "search"; size: 40; color: "#0A84FF" }
        Glyph { objectName: "glyphs.searchAgain"; name: "search"; size: 40; color: "#0A84FF" }
        Glyph { objectName: "glyphs.searchRed"; name: "search"; size: 40; color: "#E81235" }
        Glyph { objectName: "glyphs.play"; outlines: "media"; name: "play"; filled: true; size: 40; color: "#111B21" }
        Glyph { objectName: "glyphs.unknown"; name: "nope"; size: 40 }
        Glyph { objectName: "glyphs.file"; source: "qrc:/qt/qml/Kestrivel/Widgets/icons/phone.svg"; size: 40; color: "#34C759" }
        GradientTile {
            objectName: "glyphs.tile"
            width: 40
            height: 40
            radius: 12
            from: "#FF4560"
            to: "#0A84FF"
        }
        Rectangle {
            objectName: "glyphs.shadowed"
            width: 40
            height: 40
            radius: 20
            color: "white"
            SoftShadow { anchors.fill: parent; z: -1; radius: 20; color: "black"; offsetY: 10; blur: 8 }
        }
    }

    // Black on the left, white on the right, blurred across the edge.
    Row {
        id: sharp
        x: 40
        y: 140
        layer.enabled: true
        visible: false
        Rectangle { width: 60; height: 60; color: "black" }
        Rectangle { width: 60; height: 60; color: "white" }
    }
    Blur {
        objectName: "glyphs.blur"
        x: 40
        y: 140
        width: 120
        height: 60
        source: sharp
        radius: 12
    }
}
