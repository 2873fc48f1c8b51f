import QtQuick
import Kestrivel.Theme
import Kestrivel.Shell
import Kestrivel.Widgets
import Kestrivel.Status

// A poster's row: avatar in its ring, title and subtitle; tapped as a whole. The own row adds its add button.
Item {
    id: row

    property string title
    property string subtitle
    property string avatarName
    property string photo
    property bool lit: false
    property bool own: false

    signal opened()
    signal addTapped()

    Accessible.name: title
    Accessible.role: Accessible.Button
    width: parent ? parent.width : 340
    height: 72

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: tap.pressed ? Qt.rgba(0, 0, 0, 0.04) : "transparent"
    }
    MouseArea {
        id: tap
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.opened()
    }

    GradientRing {
        id: ring
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 56
        height: 56
        lit: row.lit
        Avatar {
            anchors.fill: parent
            size: width
            name: row.avatarName
            photoUrl: row.photo
        }
    }

    Column {
        anchors.left: ring.right
        anchors.leftMargin: 12
        anchors.right: add.visible ? add.left : parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            objectName: row.objectName + ".title"
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Text {
            objectName: row.objectName + ".subtitle"
            width: parent.width
            visible: text.length > 0
            text: row.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 13
        }
    }

    Rectangle {
        id: add
        objectName: row.objectName + ".add"
        Accessible.name: "Add status"
        Accessible.role: Accessible.Button
        visible: row.own
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 38
        height: 38
        radius: 19
        color: Qt.rgba(0.91, 0.07, 0.21, addArea.containsMouse ? 0.16 : 0.1)
        Glyph { outlines: "status"; anchors.centerIn: parent; name: "plus"; size: 20; color: Brand.accent; stroke: 2.4 }
        MouseArea {
            id: addArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: row.addTapped()
        }
        HoverTip { text: "Add status" }
    }
}
