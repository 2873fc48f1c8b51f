import QtQuick
import Kestrivel.Theme

// A count in a pill; hidden while the text is empty.
Rectangle {
    id: badge

    property string text
    property color textColor: "white"

    visible: text.length > 0
    height: 18
    width: Math.max(18, label.implicitWidth + 10)
    radius: 9
    Accessible.name: text

    Text {
        id: label
        anchors.centerIn: parent
        text: badge.text
        textFormat: Text.PlainText
        color: badge.textColor
        font.family: Brand.fontFamily
        font.pixelSize: 11
        font.weight: Font.Bold
    }
}
