import QtQuick
import Kestrivel.Widgets
import Kestrivel.Theme

// A white label with a white icon on a translucent pill.
Rectangle {
    id: chip

    required property string label
    required property string icon

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 34
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.16)
    Accessible.name: label

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Glyph {
            anchors.verticalCenter: parent.verticalCenter
            source: "icons/" + chip.icon + ".svg"
            size: 16
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            textFormat: Text.PlainText
            color: "white"
            font.family: Brand.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }
}
