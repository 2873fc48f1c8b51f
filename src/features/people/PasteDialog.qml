import QtQuick
import QtQuick.Controls
import Kestrivel.Theme
import Kestrivel.Shell
import Kestrivel.Widgets
import Kestrivel.People

// "Open a profile": closes with the field's text on "Open" or Enter, without one on "Cancel".
ShellRoute {
    id: route

    property string prefill
    property string webHost

    objectName: "pasteDialog"
    anchors.fill: parent
    opacity: 0

    MouseArea {
        anchors.fill: parent
        onClicked: route.dismiss()
        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.54) }
    }

    Rectangle {
        objectName: "pasteDialog.card"
        anchors.centerIn: parent
        width: Math.min(400, route.width - 80)
        height: content.implicitHeight + 48
        radius: 28
        color: Brand.card
        MouseArea { anchors.fill: parent }

        Column {
            id: content
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 18

            Text {
                objectName: "pasteDialog.title"
                text: "Open a profile"
                color: Brand.fg
                font.family: Brand.fontFamily
                font.pixelSize: 22
            }
            FilledField {
                id: field
                objectName: "pasteDialog.field"
                text: route.prefill
                focus: true
                placeholderText: route.webHost + "/s/username or @username"
                onAccepted: route.close(text)
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                DialogButton {
                    objectName: "pasteDialog.cancel"
                    text: "Cancel"
                    onClicked: route.close(undefined)
                }
                DialogButton {
                    objectName: "pasteDialog.open"
                    text: "Open"
                    filled: true
                    onClicked: route.close(field.text)
                }
            }
        }
    }

    NumberAnimation {
        running: true
        target: route; property: "opacity"; from: 0; to: 1; duration: Brand.light.dialogFade; easing.type: Easing.OutQuad
    }
    NumberAnimation {
        id: closingAnimation
        target: route; property: "opacity"; to: 0; duration: Brand.light.dialogFade; easing.type: Easing.InQuad
        onFinished: route.finish()
    }
    onClosingChanged: closingAnimation.start()
    Component.onCompleted: field.forceActiveFocus()
}
