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
    }
}
