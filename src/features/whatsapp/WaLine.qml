import QtQuick
import Kestrivel.Theme

// A line of explaining text on a card of the linking page.
Text {
    width: parent.width
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: Brand.sub
    font.family: Brand.fontFamily
    font.pixelSize: 14
    lineHeight: 1.15
}
