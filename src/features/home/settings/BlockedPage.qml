import QtQuick
import Kestrivel.Theme
import Kestrivel.Settings
import Kestrivel.App
import Kestrivel.Widgets
import Kestrivel.Shell

// The people the user blocked, each with Unblock.
IosPage {
    id: page
    objectName: "blocked"
    title: "Blocked"

    BlockedController {
        id: controller
        objectName: "blocked.controller"
        state: page.appState
        onToast: text => Shell.showSnack(page, text)
    }

    IosGroup {
        objectName: "blocked.list"
        footer: "Blocked people cannot call you or send you messages."
        Item {
            visible: !controller.loaded
            width: parent.width
            height: visible ? 72 : 0
            IosSpinner { objectName: "blocked.loading"; anchors.centerIn: parent }
        }
        Item {
            visible: controller.loaded && controller.people.length === 0
            width: parent.width
            height: visible ? emptyText.implicitHeight : 0
            Text {
                id: emptyText
                objectName: "blocked.empty"
                width: parent.width
                padding: 18
                text: "Nobody is blocked."
                textFormat: Text.PlainText
                color: Brand.neutral
                font.family: Brand.fontFamily
                font.pixelSize: 15
            }
        }
        Repeater {
            model: controller.people
            Item {
                id: person
                required property var modelData
                required property int index
                objectName: "blocked.row." + index
                Accessible.name: modelData.name
                width: parent.width
                height: 60
                Rectangle {
                    visible: person.index > 0
                    x: 14 + 40 + 12
                    width: parent.width - x
                    height: 0.5
                    color: "#C6C6C8"
                }
                Avatar {
                    id: face
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    size: 40
                    name: person.modelData.name
                    photoUrl: person.modelData.avatar
                }
                Text {
                    objectName: "blocked.row." + person.index + ".name"
                    anchors.left: face.right
                    anchors.leftMargin: 12
                    anchors.right: unblock.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: person.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Brand.fg
                    font.family: Brand.fontFamily
                    font.pixelSize: 16
                }
                Text {
                    id: unblock
                    objectName: "blocked.row." + person.index + ".unblock"
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: !person.modelData.busy
                    opacity: enabled ? 1 : 0.4
                    text: "Unblock"
                    color: Brand.accent
                    font.family: Brand.fontFamily
                    font.pixelSize: 16
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        cursorShape: Qt.PointingHandCursor
                        onClicked: controller.unblock(person.modelData.id)
                    }
                }
            }
        }
    }
}
