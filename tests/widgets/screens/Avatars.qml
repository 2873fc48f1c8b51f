import QtQuick
import Kestrivel.Widgets

Rectangle {
    anchors.fill: parent
    color: "#F6F7FB"
    property string photo
    property string missing

    Row {
        x: 40
        y: 40
        spacing: 24
        Avatar { objectName: "avatars.anna"; name: "Anna"; size: 64 }
        Avatar { objectName: "avatars.empty"; name: ""; size: 64 }
        Avatar { objectName: "avatars.spaced"; name: " Anna"; size: 64 }
        Avatar { objectName: "avatars.emoji"; name: "\uD83D\uDE00 Bo"; size: 64 }
        Avatar { objectName: "avatars.dot"; name: "Omar"; size: 48; dotColor: "#34C759" }
        Avatar { objectName: "avatars.photo"; name: "Pia"; size: 112; photoUrl: photo }
        Avatar { objectName: "avatars.missing"; name: "Zed"; size: 32; photoUrl: missing }
        Image {
            objectName: "avatars.badge"
            width: 64
            height: 64
            sourceSize: Qt.size(64, 64)
            source: "qrc:/qt/qml/Kestrivel/Widgets/images/whatsapp_logo.png"
        }
    }
}
