import QtQuick
import Kestrivel.Widgets
import Kestrivel.Info
import Kestrivel.Shell
import Kestrivel.Theme

// One action of the panel: a circle in the field colour with its glyph and the label under it. Disabled, it is
// drawn at 40 % opacity and takes no taps.
Pressable {
    id: action

    property string glyph
    property string label

    width: 64
    height: 70
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        id: circle
        x: (action.width - width) / 2
        width: 48
        height: 48
        radius: 24
        color: Brand.field
        Glyph { outlines: "info"; anchors.centerIn: parent; name: action.glyph; size: 22; color: Brand.fg }
    }
    Text {
        anchors.top: circle.bottom
        anchors.topMargin: 6
        width: action.width
        horizontalAlignment: Text.AlignHCenter
        text: action.label
        color: Brand.fg
        font.family: Brand.fontFamily
        font.pixelSize: 12
    }
}
