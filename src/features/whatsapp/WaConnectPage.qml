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
    property var country: CountryTable.defaultRow

    objectName: "waConnect"
    Accessible.name: "WhatsApp connection"
    color: "#F2F3F7"

    WaConnectController {
        id: controller
        state: page.appState
        onDisconnectAsked: {
            Shell.showAlert(page, "Disconnect WhatsApp?", "Unlink your WhatsApp account from Kestrivel?", [
                { text: "Cancel", value: false },
                { text: "Disconnect", value: true, destructive: true, color: "#EF4444" }
            ]).then(answer => controller.confirmDisconnect(answer));
        }
    }

    component Card: Rectangle {
        default property alias content: inner.data
        width: parent.width
        height: inner.implicitHeight + 36
        radius: 18
        color: Brand.card
        border.width: 1
        border.color: Brand.light.divider
        Column {
            id: inner
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 10
        }
    }

    component Line: Text {
        width: parent.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Brand.sub
        font.family: Brand.fontFamily
        font.pixelSize: 14
        lineHeight: 1.15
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

            Card {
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

            Card {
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
                Line {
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

            Card {
                objectName: "waConnect.linkedCard"
                visible: controller.connected && controller.online
                Line {
                    text: "Your WhatsApp is linked. WhatsApp chats now show in the WhatsApp channel and messages go out from your own number."
                }
            }

            Card {
                objectName: "waConnect.offlineCard"
                visible: controller.offline
                Line {
                    text: "Your WhatsApp is linked but its connection dropped. Tap \"Link again\" and scan the QR."
                }
            }

            Card {
                objectName: "waConnect.errorCard"
                visible: controller.failed
                Line {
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
                    color: mainButton.soft ? "#EF4444" : "#FFFFFF"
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

            Card {
                objectName: "waConnect.phoneCard"
                visible: !controller.connected
                Text {
                    width: parent.width
                    text: "Or link with your phone number"
                    textFormat: Text.PlainText
                    color: Brand.fg
                    font.family: Brand.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Line {
                    text: "Get an 8-character code, then enter it in WhatsApp > Linked devices > Link with phone number."
                }
                Rectangle {
                    width: parent.width
                    height: 50
                    radius: 14
                    color: Brand.field

                    Item {
                        id: picker
                        objectName: "waConnect.country"
                        width: pickerRow.implicitWidth + 24
                        height: parent.height
                        Accessible.role: Accessible.ButtonMenu
                        Accessible.name: "Country"
                        Row {
                            id: pickerRow
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: page.country.flag
                                textFormat: Text.PlainText
                                font.pixelSize: 18
                            }
                            Text {
                                objectName: "waConnect.dial"
                                anchors.verticalCenter: parent.verticalCenter
                                text: page.country.dial
                                textFormat: Text.PlainText
                                color: Brand.fg
                                font.family: Brand.fontFamily
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "▾"
                                color: Brand.sub
                                font.pixelSize: 12
                            }
                        }
                        HoverTip { text: "Country" }
                        TapHandler {
                            onTapped: {
                                // At its field, inside the window: below it, or above it when there is more
                                // room there; 12 from the window's edge, scrolling what does not fit.
                                const top = picker.mapToItem(null, 0, 0).y;
                                const below = picker.Window.height - top - picker.height - 12;
                                const above = top - 12;
                                countryMenu.room = Math.max(below, above);
                                countryMenu.popup(picker, 0, below >= Math.min(countryMenu.implicitHeight, above)
                                                  ? picker.height : -countryMenu.height);
                            }
                        }
                    }

                    TextField {
                        id: phone
                        objectName: "waConnect.phone"
                        cursorDelegate: Caret {}
                        anchors.left: picker.right
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        placeholderText: "300 1234567"
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                        background: null
                        color: Brand.fg
                        font.family: Brand.fontFamily
                        font.pixelSize: 15
                        Accessible.name: "Phone number"
                        onAccepted: controller.getCode(phone.text, page.country.dial)
                    }
                }
                Rectangle {
                    objectName: "waConnect.getCode"
                    width: parent.width
                    height: 46
                    radius: 23
                    enabled: !controller.codeBusy
                    color: codeArea.containsMouse ? Qt.rgba(0, 0, 0, 0.03) : "transparent"
                    border.width: 1
                    border.color: "#D7DBE0"
                    Accessible.role: Accessible.Button
                    Accessible.name: "Get code"
                    Text {
                        anchors.centerIn: parent
                        visible: !controller.codeBusy
                        text: "Get code"
                        textFormat: Text.PlainText
                        color: Brand.accent
                        font.family: Brand.fontFamily
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    IosSpinner {
                        objectName: "waConnect.codeSpinner"
                        anchors.centerIn: parent
                        visible: controller.codeBusy
                        strokeWidth: 2
                    }
                    MouseArea {
                        id: codeArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: controller.getCode(phone.text, page.country.dial)
                    }
                }
                Text {
                    objectName: "waConnect.code"
                    visible: controller.code !== ""
                    width: parent.width
                    topPadding: 6
                    horizontalAlignment: Text.AlignHCenter
                    text: controller.code
                    textFormat: Text.PlainText
                    color: Brand.accent
                    font.family: Brand.fontFamily
                    font.pixelSize: 30
                    font.weight: Font.Black
                    font.letterSpacing: 6
                    Accessible.role: Accessible.Button
                    Accessible.name: "Copy code"
                    TapHandler { onTapped: controller.copyCode() }
                }
                Line {
                    objectName: "waConnect.codeError"
                    visible: controller.codeError !== ""
                    color: "#B91C1C"
                    text: controller.codeError
                }
            }
        }
    }

    Menu {
        id: countryMenu
        objectName: "waConnect.countryMenu"
        // Wide enough for every entry whole; as high as the room under the field, scrolling the rest.
        property real widest: 0
        property real room: 0
        width: Math.max(implicitWidth, widest)
        height: Math.min(implicitHeight, room)
        Instantiator {
            model: CountryTable.rows
            delegate: MenuItem {
                required property var modelData
                required property int index
                objectName: "waConnect.countryMenu." + index
                text: modelData.flag + "  " + modelData.name + "  " + modelData.dial
                onTriggered: page.country = modelData
            }
            onObjectAdded: (index, object) => {
                countryMenu.insertItem(index, object);
                countryMenu.widest = Math.max(countryMenu.widest, object.implicitWidth);
            }
            onObjectRemoved: (index, object) => countryMenu.removeItem(object)
        }
    }
}
