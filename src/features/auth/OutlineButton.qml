import QtQuick
import Kestrivel.Widgets
import Kestrivel.Theme

// An outlined button with an icon before its label.
Rectangle {
    id: button

    required property string label
    required property string icon

    signal pressed()

    implicitHeight: 50
    radius: 16
    color: area.pressed ? Qt.rgba(0, 0, 0, 0.04) : area.containsMouse ? Qt.rgba(0, 0, 0, 0.03) : "transparent"
    border.width: 1
    border.color: Brand.light.divider
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.Button
    Accessible.name: label

    Row {
        anchors.centerIn: parent
        spacing: 8
        Glyph {
            anchors.verticalCenter: parent.verticalCenter
            source: "icons/" + button.icon + ".svg"
            color: Brand.accent
            size: 20
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            textFormat: Text.PlainText
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.pressed()
    }
}
