import QtQuick
import Kestrivel.Widgets
import Kestrivel.Chat
import Kestrivel.Theme

// A video or a file as a tappable chip: its glyph, its name and an open-outside mark.
Rectangle {
    id: chip

    property string glyph
    property string label
    property color accent

    signal opened()

    implicitWidth: labelText.implicitWidth + 86
    implicitHeight: 48
    radius: 12
    color: Qt.rgba(accent.r, accent.g, accent.b, 0.08)
    Accessible.role: Accessible.Button
    Accessible.name: label

    Glyph {
        id: lead
        outlines: "chat"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        name: chip.glyph
        size: 22
        color: chip.accent
    }
    Text {
        id: labelText
        anchors.left: lead.right
        anchors.leftMargin: 10
        anchors.right: tail.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: ChatRules.oneLine(chip.label)
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        color: Brand.fg
        font.family: Brand.fontFamily
        font.pixelSize: 14
    }
    Glyph {
        id: tail
        outlines: "chat"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: "external"
        size: 16
        color: Brand.sub
    }
    TapHandler { onTapped: chip.opened() }
}
