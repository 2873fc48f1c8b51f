import QtQuick
import Kestrivel.Widgets
import Kestrivel.Theme

// A list row of the scan sheet: its glyph in the accent, then the title.
Item {
    id: row

    property string glyph
    property string title
    signal tapped()

    width: parent ? parent.width : 400
    height: 56
    Accessible.role: Accessible.Button
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        color: Brand.fg
        opacity: area.containsMouse ? 0.05 : 0
    }
    Glyph {
        id: icon
        outlines: "people"
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        name: row.glyph
        size: 24
        color: Brand.accent
    }
    Text {
        anchors.left: icon.right
        anchors.leftMargin: 18
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        elide: Text.ElideRight
        color: Brand.fg
        font.family: Brand.fontFamily
        font.pixelSize: 16
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tapped()
    }
}
