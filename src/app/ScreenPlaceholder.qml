import QtQuick
import Kestrivel.Theme
import Kestrivel.Shell

// Holds the place of a screen that is not built yet: the page background, the logo and the screen's name.
Rectangle {
    id: page

    required property string title
    property string detail

    color: Brand.light.pageBackground
    Accessible.name: title

    Column {
        anchors.centerIn: parent
        spacing: 14
        BrandLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 64
            glow: true
        }
        Text {
            objectName: page.objectName + ".title"
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.title
            textFormat: Text.PlainText
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 24
            font.weight: Font.DemiBold
        }
        Text {
            objectName: page.objectName + ".detail"
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.detail
            textFormat: Text.PlainText
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 14
        }
    }
}
