import QtQuick
import Kestrivel.Widgets
import Kestrivel.Chat
import Kestrivel.Theme

// A bubble's footer: the local-network and star marks, "edited", the time and an own message's status.
Row {
    id: footer

    // The message this draws for (a MessageBubble).
    required property Item message

    objectName: "chat.message." + message.msgId + ".footer"
    spacing: 4
    Loader {
        active: message.viaLan
        visible: active
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: Glyph {
            outlines: "chat"
            objectName: "chat.message." + message.msgId + ".lan"
            name: "radio"
            size: 13
            color: Brand.online
        }
    }
    Loader {
        active: message.starred
        visible: active
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: Glyph {
            outlines: "chat"
            objectName: "chat.message." + message.msgId + ".star"
            name: "star"
            size: 13
            filled: true
            color: "#F5B301"
        }
    }
    Loader {
        active: message.edited && !message.deleted
        visible: active
        sourceComponent: Text {
            objectName: "chat.message." + message.msgId + ".edited"
            text: "edited"
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 11
        }
    }
    Text {
        objectName: "chat.message." + message.msgId + ".time"
        text: ChatRules.footerTime(message.createdAt)
        color: Brand.sub
        font.family: Brand.fontFamily
        font.pixelSize: 11
    }
    Loader {
        active: message.mine
        visible: active
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: Glyph {
            id: statusMark
            outlines: "chat"
            readonly property var look: ChatRules.statusLook(message.status)
            objectName: "chat.message." + message.msgId + ".status"
            Accessible.name: look.glyph
            name: look.glyph
            color: look.color
            size: 15
            TapHandler {
                enabled: message.status === "failed"
                onTapped: message.openFailed(statusMark)
            }
        }
    }
}
