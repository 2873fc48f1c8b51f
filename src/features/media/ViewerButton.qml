import QtQuick
import Kestrivel.Widgets
import Kestrivel.Media
import Kestrivel.Shell

// A round translucent button of the photo viewer with a white glyph and its tooltip.
Item {
    id: button

    property string glyph
    property string tip
    signal clicked()

    width: 40
    height: 40
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.Button
    Accessible.name: tip

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: hover.hovered ? Qt.rgba(1, 1, 1, 0.26) : Qt.rgba(1, 1, 1, 0.16)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.18)
    }
    Glyph {
        outlines: "media"
        anchors.centerIn: parent
        name: button.glyph
        size: 20
        color: "white"
    }
    HoverHandler { id: hover }
    HoverTip { text: button.tip }
    TapHandler { onTapped: button.clicked() }
}
