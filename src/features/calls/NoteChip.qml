import QtQuick
import Kestrivel.Widgets
import Kestrivel.Theme

// The note a call leaves when it ends, in a rounded chip; no action.
Rectangle {
    id: chip

    property string text
    // "" for none.
    property string glyph

    width: row.implicitWidth + 32
    height: 44
    radius: 22
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        Glyph {
            outlines: "calls"
            color: "#FFFFFF"
            stroke: 1.9
            visible: chip.glyph !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: chip.glyph
            size: 20
        }
        Text {
            objectName: chip.objectName + ".text"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            color: "#FFFFFF"
            font.family: Brand.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }
}
