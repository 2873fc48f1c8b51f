import QtQuick
import Kestrivel.Widgets
import Kestrivel.Theme

// One row of the new-chat tools: the gradient tile with its white glyph, title over subtitle, a chevron.
Item {
    id: row

    property string title
    property string subtitle
    property string glyph
    property color from
    property color to
    signal tapped()

    width: parent ? parent.width : 400
    height: 60
    Accessible.role: Accessible.Button
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 12
        color: Brand.fg
        opacity: area.containsMouse ? 0.05 : 0
    }

    // The rounded tile filled corner to corner with the row's two colours.
    GradientTile {
        id: tile
        objectName: row.objectName + ".tile"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 12
        from: row.from
        to: row.to
        Glyph {
            outlines: "people"
            anchors.centerIn: parent
            name: row.glyph
            size: 22
            color: "white"
        }
    }

    Column {
        anchors.left: tile.right
        anchors.leftMargin: 12
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        Text {
            width: parent.width
            text: row.title
            elide: Text.ElideRight
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            text: row.subtitle
            elide: Text.ElideRight
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 13
        }
    }

    Glyph {
        id: chevron
        outlines: "people"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron"
        size: 18
        color: Brand.sub
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tapped()
    }
}
