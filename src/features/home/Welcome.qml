import QtQuick
import Kestrivel.Home
import Kestrivel.Theme
import Kestrivel.Widgets

// The pane of the wide layout while nothing is opened: the tab's picture, title and text, rising into place.
Rectangle {
    id: welcome

    required property int tab

    objectName: "home.welcome"
    color: "#F8F9FB"

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 14
        opacity: 0
        transform: Translate { id: rise; y: 16 }

        Illustration {
            anchors.horizontalCenter: parent.horizontalCenter
            kind: HomeRules.illustrationFor(welcome.tab)
        }
        Text {
            objectName: "home.welcome.title"
            Accessible.name: text
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: HomeRules.welcomeTitle(welcome.tab)
            textFormat: Text.PlainText
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 22
            font.weight: Font.Bold
        }
        Text {
            objectName: "home.welcome.text"
            Accessible.name: text
            anchors.horizontalCenter: parent.horizontalCenter
            width: TextBalance.width(text, font, parent.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: HomeRules.welcomeText(welcome.tab)
            textFormat: Text.PlainText
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 14
        }
    }

    ParallelAnimation {
        running: true
        NumberAnimation { target: column; property: "opacity"; from: 0; to: 1; duration: 500; easing.type: Easing.OutCubic }
        NumberAnimation { target: rise; property: "y"; from: 16; to: 0; duration: 500; easing.type: Easing.OutCubic }
    }
}
