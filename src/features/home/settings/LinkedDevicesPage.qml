import QtQuick
import Kestrivel.Theme
import Kestrivel.Settings
import Kestrivel.App
import Kestrivel.Widgets
import Kestrivel.Shell

// The account's other devices, each with Log out, and a code that links a new device once confirmed here.
IosPage {
    id: page
    objectName: "devices"
    title: "Linked devices"

    LinkedDevicesController {
        id: controller
        objectName: "devices.controller"
        state: page.appState
        onToast: text => Shell.showSnack(page, text)
        onApprovalAsked: (requestId, text) => {
            Shell.showAlert(page, "Is this you?", text, [
                { text: "No", value: false, destructive: true },
                { text: "Yes, it's me", value: true, isDefault: true }
            ]).then(answer => controller.answer(requestId, answer === true));
        }
    }

    function askRemove(device) {
        Shell.showAlert(page, "Log out this device?", device.removeText, [
            { text: "Cancel", value: false },
            { text: "Log out", value: true, destructive: true }
        ]).then(answer => {
            if (answer === true)
                controller.remove(device.id);
        });
    }

    IosGroup {
        objectName: "devices.link"
        footer: "On the new device choose \"Link with code\" and type this code. Then confirm here."
        IosRow {
            objectName: "devices.makeCode"
            visible: controller.code === ""
            height: visible ? implicitHeight : 0
            icon: "hash"; tileColor: "#34C759"; title: "Link a device with a code"
            action: () => controller.makeCode()
        }
        Column {
            visible: controller.code !== ""
            width: parent.width
            topPadding: 18
            bottomPadding: 18
            spacing: 6
            Text {
                objectName: "devices.code"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: controller.code
                textFormat: Text.PlainText
                color: Brand.accent
                font.family: Brand.fontFamily
                font.pixelSize: 34
                font.weight: Font.Bold
                font.letterSpacing: 8
            }
            Text {
                objectName: "devices.expires"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: controller.expiresText
                textFormat: Text.PlainText
                color: Brand.neutral
                font.family: Brand.fontFamily
                font.pixelSize: 14
            }
        }
    }

    IosGroup {
        objectName: "devices.list"
        header: "Devices"
        Item {
            visible: !controller.loaded
            width: parent.width
            height: visible ? spinner.height + 44 : 0
            IosSpinner { id: spinner; objectName: "devices.loading"; anchors.centerIn: parent }
        }
        Item {
            visible: controller.loaded && controller.devices.length === 0
            width: parent.width
            height: visible ? emptyText.implicitHeight : 0
            Text {
                id: emptyText
                objectName: "devices.empty"
                width: parent.width
                padding: 18
                text: "No other devices are linked."
                textFormat: Text.PlainText
                color: Brand.neutral
                font.family: Brand.fontFamily
                font.pixelSize: 15
            }
        }
        Repeater {
            model: controller.devices
            IosRow {
                id: deviceRow
                required property var modelData
                required property int index
                objectName: "devices.row." + index
                icon: modelData.glyph; tileColor: "#007AFF"
                title: modelData.title
                subtitle: modelData.subtitle
                trailing: Component {
                    Text {
                        objectName: "devices.row." + deviceRow.index + ".logout"
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        text: "Log out"
                        color: Brand.destructive
                        font.family: Brand.fontFamily
                        font.pixelSize: 16
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: page.askRemove({ id: deviceRow.modelData.id,
                                                        removeText: deviceRow.modelData.removeText })
                        }
                    }
                }
            }
        }
    }
}
