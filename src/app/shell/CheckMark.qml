import QtQuick
import Kestrivel.Widgets

// A check-mark glyph drawn as a stroke, `size` square (`size` and `color` are the glyph's).
Glyph {
    outlines: "menu"
    name: "check"
    // 0.11 of the box.
    stroke: 2.64
}
