import QtQuick
import Kestrivel.Theme

// Holds the place of a panel or page that is not built yet, under its own name.
Rectangle {
    id: holder

    required property string title

    color: Qt.rgba(1, 1, 1, 0.9)
    Accessible.name: title

    Text {
        objectName: holder.objectName + ".title"
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: holder.title
        textFormat: Text.PlainText
        color: Brand.sub
        font.family: Brand.fontFamily
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }
}
