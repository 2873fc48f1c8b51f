import QtQuick
import Kestrivel.Widgets
import Kestrivel.Theme
import Kestrivel.Shell

// A round icon button with a tooltip.
Item {
    id: button

    property string glyph
    property color color: Brand.fg
    property bool filled: false
    property string tip
    property string label: tip
    property real glyphSize: 22
    property color hoverColor: Brand.fg
    signal clicked()

    width: 40
    height: 40
    Accessible.role: Accessible.Button
    Accessible.name: label
    opacity: enabled ? 1 : 0.4

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.hoverColor
        opacity: area.containsMouse ? 0.08 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }
    Glyph {
        outlines: "people"
        anchors.centerIn: parent
        size: button.glyphSize
        name: button.glyph
        color: button.color
        filled: button.filled
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    HoverTip { text: button.tip }
}
