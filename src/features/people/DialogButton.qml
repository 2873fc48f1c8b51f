import QtQuick
import Kestrivel.Theme

// A dialog's action: a text button, or filled in the accent.
Rectangle {
    id: button

    property string text
    property bool filled: false
    property color accent: Brand.accent
    signal clicked()

    implicitWidth: label.implicitWidth + 40
    implicitHeight: 40
    radius: height / 2
    color: filled ? accent : "transparent"
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.Button
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: button.filled ? "white" : button.accent
        opacity: area.containsMouse ? (button.filled ? 0.12 : 0.08) : 0
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: button.filled ? "white" : button.accent
        font.family: Brand.fontFamily
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
