import QtQuick
import Kestrivel.Widgets
import Kestrivel.Theme

// An error text beside an error icon, on a red-tinted box.
Rectangle {
    id: box

    required property string text

    readonly property color red: Brand.danger

    implicitHeight: label.implicitHeight + 24
    radius: 14
    color: Qt.rgba(red.r, red.g, red.b, 0.10)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    Glyph {
        id: mark
        source: "icons/error.svg"
        color: box.red
        size: 20
        x: 14
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        id: label
        objectName: box.objectName + ".text"
        anchors.left: mark.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: box.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: box.red
        font.family: Brand.fontFamily
        font.pixelSize: 13
        font.weight: Font.Medium
    }
}
