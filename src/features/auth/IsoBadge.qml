import QtQuick
import Kestrivel.Auth
import Kestrivel.Theme

// A country's two ISO letters in accent capitals on an accent-tinted pill; the flag emoji itself is never drawn.
Rectangle {
    id: badge

    required property string flag

    implicitWidth: Math.max(40, letters.implicitWidth + 16)
    implicitHeight: letters.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(Brand.accent.r, Brand.accent.g, Brand.accent.b, 0.10)
    Accessible.name: letters.text

    Text {
        id: letters
        anchors.centerIn: parent
        text: CountryTable.iso(badge.flag)
        textFormat: Text.PlainText
        color: Brand.accent
        font.family: Brand.fontFamily
        font.pixelSize: 12
        font.weight: Font.Bold
        font.letterSpacing: 1
        font.capitalization: Font.AllUppercase
    }
}
