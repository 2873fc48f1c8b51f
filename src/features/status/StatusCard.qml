import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrivel.Shell
import Kestrivel.Theme
import Kestrivel.Widgets
import Kestrivel.Status

// A recent poster's card: their last status (a photo, else its text on its colour) under a shade, with the
// poster's avatar at the top and name and time at the bottom.
Pressable {
    id: card

    property string name
    property string photo
    property var status

    readonly property bool showsPhoto: StatusRules.showsPhoto(status)
    readonly property string when: status ? StatusRules.ago(status.createdAt) : ""

    Accessible.name: name
    Accessible.role: Accessible.Button

    Item {
        width: card.width
        height: card.height
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: card.width; height: card.height; radius: 18 }
        }

        Rectangle {
            anchors.fill: parent
            color: StatusRules.cardColor(card.status)
        }
        // A photo that does not load leaves the black card.
        Image {
            objectName: card.objectName + ".photo"
            anchors.fill: parent
            visible: card.showsPhoto && status === Image.Ready
            source: card.showsPhoto ? card.status.mediaUrl : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: 400
        }
        Text {
            objectName: card.objectName + ".text"
            visible: !card.showsPhoto
            anchors.centerIn: parent
            width: parent.width - 24
            horizontalAlignment: Text.AlignHCenter
            text: card.status ? (card.status.content || "") : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 5
            elide: Text.ElideRight
            color: "white"
            font.family: Brand.fontFamily
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.33) }
                GradientStop { position: 0.5; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.6) }
            }
        }
        GradientRing {
            x: 10
            y: 10
            width: 38
            height: 38
            thickness: 2
            gap: 1.5
            Avatar {
                anchors.fill: parent
                size: width
                name: card.name
                photoUrl: card.photo
            }
        }
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            spacing: 1
            Text {
                objectName: card.objectName + ".name"
                width: parent.width
                text: card.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.family: Brand.fontFamily
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            Text {
                objectName: card.objectName + ".time"
                visible: card.when.length > 0
                text: card.when
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.85)
                font.family: Brand.fontFamily
                font.pixelSize: 12
            }
        }
    }
}
