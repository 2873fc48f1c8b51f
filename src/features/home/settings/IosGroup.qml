import QtQuick
import Kestrivel.Theme

// A white rounded card of rows, with an optional header (in upper case) above it and an optional footer below.
Column {
    id: group

    property string header
    property string footer
    default property alias rows: card.data

    width: parent ? parent.width : 320
    spacing: 6

    Text {
        objectName: group.objectName + ".header"
        visible: group.header !== ""
        x: 16
        width: group.width - 32
        text: group.header.toUpperCase()
        textFormat: Text.PlainText
        color: "#6D6D72"
        font.family: Brand.fontFamily
        font.pixelSize: 13
    }

    Rectangle {
        width: group.width
        height: card.implicitHeight
        radius: 12
        color: Brand.card
        clip: true
        Column {
            id: card
            width: parent.width
        }
    }

    Text {
        objectName: group.objectName + ".footer"
        visible: group.footer !== ""
        x: 16
        width: group.width - 32
        text: group.footer
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: "#6D6D72"
        font.family: Brand.fontFamily
        font.pixelSize: 13
    }
}
