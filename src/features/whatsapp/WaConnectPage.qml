import QtQuick
import QtQuick.Controls
import Kestrivel.App
import Kestrivel.Auth
import Kestrivel.Shell
import Kestrivel.Theme
import Kestrivel.Widgets
import Kestrivel.WhatsApp

// Links the user's WhatsApp account: the link state, the QR code to scan or a pairing code for a phone number,
// and disconnecting or linking again.
Rectangle {
    id: page

    required property AppState appState

    objectName: "waConnect"
    Accessible.name: "WhatsApp connection"
    color: "#F2F3F7"

    WaConnectController {
        id: controller
        state: page.appState
        onDisconnectAsked: {
            Shell.showAlert(page, "Disconnect WhatsApp?", "Unlink your WhatsApp account from Kestrivel?", [
                { text: "Cancel", value: false },
                { text: "Disconnect", value: true, destructive: true, color: Brand.danger }
            ]).then(answer => controller.confirmDisconnect(answer));
        }
    }

    Item {
        id: bar
        width: parent.width
        height: 56

        Item {
            objectName: "waConnect.back"
            width: 48
            height: parent.height
            Accessible.role: Accessible.Button
            Accessible.name: "Back"
            Image {
                anchors.centerIn: parent
                width: 24
                height: 24
                sourceSize: Qt.size(48, 48)
                source: Qt.resolvedUrl("icons/back.svg")
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: controller.closePage()
            }
        }
        Text {
            objectName: "waConnect.title"
            x: 52
            anchors.verticalCenter: parent.verticalCenter
            text: "WhatsApp connection"
            textFormat: Text.PlainText
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 18
            font.weight: Font.Bold
        }
    }

    Flickable {
        id: scroller
        objectName: "waConnect.scroll"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(520, page.width - 32)
        contentWidth: width
        contentHeight: cards.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: cards
            y: 8
            width: scroller.width
            spacing: 14

            WaCard {
                objectName: "waConnect.header"
                Item {
                    width: parent.width
                    height: 52
                    Rectangle {
                        id: badge
                        width: 52
                        height: 52
                        radius: 26
                        color: Qt.rgba(0x25 / 255, 0xD3 / 255, 0x66 / 255, 0.14)
                        Image {
                            anchors.centerIn: parent
                            width: 30
                            height: 30
                            sourceSize: Qt.size(60, 60)
                            source: "qrc:/qt/qml/Kestrivel/Widgets/images/whatsapp_logo.png"
                        }
                    }
                    Column {
                        anchors.left: badge.right
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text {
                            text: "WhatsApp"
                            textFormat: Text.PlainText
                            color: Brand.fg
                            font.family: Brand.fontFamily
                            font.pixelSize: 18
                            font.weight: Font.Bold
                        }
                        Row {
                            spacing: 7
                            Rectangle {
                                objectName: "waConnect.statusDot"
                                anchors.verticalCenter: parent.verticalCenter
                                width: 8
                                height: 8
                                radius: 4
                                color: controller.statusColor
                            }
                            Text {
                                objectName: "waConnect.status"
                                text: controller.statusText
                                textFormat: Text.PlainText
                                color: controller.statusColor
                                font.family: Brand.fontFamily
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                    IosSpinner {
                        objectName: "waConnect.spinner"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: controller.busy
                    }
                }
            }

            WaCard {
                objectName: "waConnect.scanCard"
                visible: !controller.connected
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Scan with WhatsApp"
                    textFormat: Text.PlainText
                    color: Brand.fg
                    font.family: Brand.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                WaLine {
                    objectName: "waConnect.scanHint"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: TextBalance.width(text, font, parent.width)
                    horizontalAlignment: Text.AlignHCenter
                    text: "On your phone: WhatsApp > Settings > Linked devices > Link a device"
                }
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 230
                    height: 230
                    readonly property string shows: controller.qrRaw !== "" ? "raw"
                                                  : controller.hasQrPng ? "png"
                                                  : (controller.busy || controller.connectRequested) ? "spinner"
                                                  : "glyph"
                    Rectangle {
                        anchors.fill: parent
                        visible: parent.shows === "raw"
                        color: "#FFFFFF"
                        QrCode {
                            objectName: "waConnect.qr"
                            anchors.fill: parent
                            text: controller.qrRaw
                        }
                    }
                    QrPicture {
                        objectName: "waConnect.qrPng"
                        anchors.fill: parent
                        visible: parent.shows === "png"
                        image: controller.qrPng
                    }
                    IosSpinner {
                        objectName: "waConnect.qrSpinner"
                        anchors.centerIn: parent
                        visible: parent.shows === "spinner"
                    }
                    Image {
                        objectName: "waConnect.qrGlyph"
                        anchors.centerIn: parent
                        visible: parent.shows === "glyph"
                        width: 96
                        height: 96
                        opacity: 0.12
                        sourceSize: Qt.size(192, 192)
                        source: Qt.resolvedUrl("icons/qr.svg")
                    }
                }
            }

            WaCard {
                objectName: "waConnect.linkedCard"
                visible: controller.connected && controller.online
                WaLine {
                    text: "Your WhatsApp is linked. WhatsApp chats now show in the WhatsApp channel and messages go out from your own number."
                }
            }

            WaCard {
                objectName: "waConnect.offlineCard"
                visible: controller.offline
                WaLine {
                    text: "Your WhatsApp is linked but its connection dropped. Tap \"Link again\" and scan the QR."
                }
            }

            WaCard {
                objectName: "waConnect.errorCard"
                visible: controller.failed
                WaLine {
                    objectName: "waConnect.errorText"
                    color: "#B91C1C"
                    text: controller.errorText(page.appState.account.waServiceError)
                }
            }

            Rectangle {
                id: mainButton
                objectName: "waConnect.main"
                readonly property bool soft: controller.mainAction === "disconnect"
                width: parent.width
                height: 50
                radius: 25
                enabled: !controller.busy
                opacity: enabled ? 1 : 0.55
                color: soft ? "#FDECEC" : Brand.accent
                Accessible.role: Accessible.Button
                Accessible.name: controller.mainLabel
                Text {
                    objectName: "waConnect.mainLabel"
                    anchors.centerIn: parent
                    text: controller.mainLabel
                    textFormat: Text.PlainText
                    color: mainButton.soft ? Brand.danger : "#FFFFFF"
                    font.family: Brand.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: controller.activate()
                }
            }

            WaPhoneCard {
                linking: controller
            }
        }
    }
}
