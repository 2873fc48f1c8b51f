import QtQuick
import Kestrivel.Theme

// The title row of the side panels: the large heavy title filling the free width, then the action views.
Item {
    id: title

    property string text
    default property alias actions: actionRow.data

    width: parent ? parent.width : 320
    implicitHeight: 56
    height: implicitHeight

    Text {
        objectName: title.objectName + ".text"
        anchors.left: parent.left
        anchors.right: actionRow.left
        anchors.verticalCenter: parent.verticalCenter
        text: title.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Brand.fg
        font.family: Brand.fontFamily
        font.pixelSize: 28
        font.weight: Font.Black
        Accessible.role: Accessible.Heading
        Accessible.name: title.text
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }
}
