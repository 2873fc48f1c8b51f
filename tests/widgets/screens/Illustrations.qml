import QtQuick
import Kestrivel.Widgets

Rectangle {
    anchors.fill: parent
    color: "#F6F7FB"

    Row {
        x: 40
        y: 80
        spacing: 60
        Illustration { objectName: "art.chat"; kind: "chat"; size: 190 }
        Illustration { objectName: "art.chats"; kind: "chats"; size: 190 }
        Illustration { objectName: "art.contacts"; kind: "contacts"; size: 170 }
        Illustration { objectName: "art.calls"; kind: "calls"; size: 170 }
        Illustration { objectName: "art.status"; kind: "status"; size: 150 }
    }
}
