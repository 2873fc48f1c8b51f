import QtQuick
import Kestrivel.Theme
import Kestrivel.Widgets

// A person as a circle: the photo when there is one, otherwise the name's letter on its colour.
Item {
    id: root

    property string name
    property string photoUrl
    property real size: 40
    // Transparent: no presence dot.
    property color dotColor: "transparent"
    property color ringColor: Brand.panel

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Accessible.role: Accessible.Graphic
    Accessible.name: name

    Rectangle {
        id: letterCircle
        readonly property color tone: AvatarRules.colorOf(root.name)
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(tone.r, tone.g, tone.b, 0.16)
        visible: !photo.shown

        Text {
            anchors.centerIn: parent
            text: AvatarRules.letterOf(root.name)
            textFormat: Text.PlainText
            color: letterCircle.tone
            font.family: Brand.fontFamily
            font.pixelSize: Math.max(1, root.size * 0.4)
            font.weight: Font.ExtraBold
        }
    }

    CachedPhoto {
        id: photo
        objectName: "avatar.photo"
        anchors.fill: parent
        url: root.photoUrl
        size: root.size
    }

    // The presence dot: its 2 px ring inside the dot's box, 1 px beyond the avatar's right and bottom edges.
    Rectangle {
        objectName: "avatar.dot"
        visible: root.dotColor.a > 0
        width: root.size * 0.28
        height: width
        radius: width / 2
        color: root.dotColor
        border.width: 2
        border.color: root.ringColor
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: -1
        anchors.bottomMargin: -1
    }
}
