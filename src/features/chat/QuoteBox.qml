import QtQuick
import Kestrivel.Theme

// The quoted reply inside a bubble: an accent stripe, the quoted sender and up to two lines of the text.
Rectangle {
    id: quote

    property color accent
    property string name
    property string text

    // The natural width is the text's unwrapped one: a wrapping text's own implicit width follows the width it
    // is given, which fed back into the bubble's width (a binding loop).
    implicitWidth: Math.max(nameText.implicitWidth, bodyMeasure.implicitWidth) + 22
    implicitHeight: lines.implicitHeight + 12
    radius: 10
    color: "#0D000000"
    clip: true

    Text {
        id: bodyMeasure
        visible: false
        text: quote.text
        textFormat: Text.PlainText
        font: bodyText.font
    }
    Rectangle {
        width: 3
        height: parent.height
        color: quote.accent
    }
    Column {
        id: lines
        x: 12
        y: 6
        width: parent.width - 20
        spacing: 2
        Text {
            id: nameText
            width: parent.width
            text: quote.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: quote.accent
            font.family: Brand.fontFamily
            font.pixelSize: 13
            font.bold: true
        }
        Text {
            id: bodyText
            width: parent.width
            text: quote.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 13
        }
    }
}
