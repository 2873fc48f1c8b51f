import QtQuick
import Kestrivel.Widgets
import Kestrivel.Theme

// A photo message's picture, or a broken-picture tile when it does not load; a tap opens the viewer.
Item {
    id: photo

    // The message this draws for (a MessageBubble).
    required property Item message

    objectName: "chat.message." + message.msgId + ".photo"
    Accessible.name: "Photo"
    Accessible.role: Accessible.Graphic
    width: Math.min(300, message.innerMax)
    height: picture.status === Image.Error ? 96 : 220
    Image {
        id: picture
        anchors.fill: parent
        source: message.fileUrl
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: true
        sourceSize.width: 600
        visible: status !== Image.Error
    }
    Loader {
        anchors.fill: parent
        active: picture.status === Image.Error
        sourceComponent: Rectangle {
            objectName: "chat.message." + message.msgId + ".photoBroken"
            radius: 12
            color: "#F2F3F6"
            Glyph { outlines: "chat"; anchors.centerIn: parent; name: "broken"; size: 30; color: Brand.sub }
        }
    }
    TapHandler { onTapped: message.photoOpened(message.fileUrl, message.senderName) }
}
