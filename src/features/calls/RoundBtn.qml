import QtQuick
import Kestrivel.Widgets
import Kestrivel.Shell
import Kestrivel.Theme

// A round call button: the glyph in a circle of the button's colour, the label under it.
Pressable {
    id: button

    property string glyph
    property color fill
    property color glyphColor: "#FFFFFF"
    property string label

    width: 72
    height: 86
    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        id: circle
        anchors.horizontalCenter: parent.horizontalCenter
        width: 60
        height: 60
        radius: 30
        color: button.fill

        Glyph {
            outlines: "calls"
            stroke: 1.9
            anchors.centerIn: parent
            name: button.glyph
            color: button.glyphColor
            size: 26
        }
    }

    Text {
        objectName: button.objectName + ".label"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: circle.bottom
        anchors.topMargin: 8
        text: button.label
        textFormat: Text.PlainText
        color: Qt.rgba(1, 1, 1, 0.7)
        font.family: Brand.fontFamily
        font.pixelSize: 12
    }
}
