import QtQuick
import Kestrivel.Shell
import Qt5Compat.GraphicalEffects
import Kestrivel.Theme

// The floating snack bar of a ShellHost, at the bottom of the window.
Item {
    id: bar

    required property SnackController snack
    // False holds the bar hidden until its maker lets it in, so a bar made for a shown snack still fades in.
    property bool ready: true

    objectName: "snack"
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    anchors.leftMargin: 15
    anchors.rightMargin: 15
    anchors.bottomMargin: 10
    height: box.height
    visible: opacity > 0
    opacity: ready && snack.shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

    RectangularGlow {
        anchors.fill: box
        anchors.topMargin: 3
        glowRadius: 6
        cornerRadius: 4 + glowRadius
        color: Qt.rgba(0, 0, 0, 0.16)
    }

    Rectangle {
        id: box
        width: parent.width
        height: Math.max(48, Math.max(label.implicitHeight, action.implicitHeight) + 28)
        radius: 4
        color: bar.snack.color.valid ? bar.snack.color : Brand.light.inverseSurface

        Text {
            id: label
            objectName: "snack.text"
            Accessible.name: text
            Accessible.role: Accessible.StaticText
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: action.visible ? action.left : parent.right
            anchors.rightMargin: action.visible ? 8 : 16
            anchors.verticalCenter: parent.verticalCenter
            text: bar.snack.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: bar.snack.color.valid ? "white" : Brand.light.inverseOnSurface
            font.family: Brand.fontFamily
            font.pixelSize: 14
        }

        Item {
            id: action
            objectName: "snack.action"
            Accessible.name: bar.snack.actionText
            Accessible.role: Accessible.Button
            visible: bar.snack.actionText !== ""
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: actionLabel.implicitWidth + 24
            implicitHeight: 40
            width: implicitWidth
            height: implicitHeight
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: actionLabel.color
                opacity: actionTap.pressed ? 0.12 : (actionHover.hovered ? 0.08 : 0)
            }
            Text {
                id: actionLabel
                anchors.centerIn: parent
                text: bar.snack.actionText
                textFormat: Text.PlainText
                color: bar.snack.actionColor.valid ? bar.snack.actionColor : Brand.light.inversePrimary
                font.family: Brand.fontFamily
                font.pixelSize: 14
                font.weight: Font.Medium
            }
            HoverHandler { id: actionHover }
            TapHandler {
                id: actionTap
                onTapped: bar.snack.trigger()
            }
        }
    }
}
