import QtQuick
import Kestrivel.Theme

// The day above the first message of that day: "Today", "Yesterday" or the date.
Item {
    id: chip

    property string text

    implicitHeight: 34
    Accessible.name: text

    Rectangle {
        anchors.centerIn: parent
        width: label.implicitWidth + 22
        height: 24
        radius: 12
        color: "#B3FFFFFF"
        border.width: 1
        border.color: "#0F000000"
        Text {
            id: label
            anchors.centerIn: parent
            text: chip.text
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
}
