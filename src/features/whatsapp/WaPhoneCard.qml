import QtQuick
import QtQuick.Controls
import Kestrivel.Auth
import Kestrivel.Shell
import Kestrivel.Theme
import Kestrivel.Widgets
import Kestrivel.WhatsApp

// Linking with a phone number: the country and the number, "Get code", and the pairing code to enter on the phone.
WaCard {
    id: card

    required property WaConnectController linking
    property var country: CountryTable.defaultRow

    objectName: "waConnect.phoneCard"
    visible: !card.linking.connected
    Text {
        width: parent.width
        text: "Or link with your phone number"
        textFormat: Text.PlainText
        color: Brand.fg
        font.family: Brand.fontFamily
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }
    WaLine {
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
                    text: card.country.flag
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                }
                Text {
                    objectName: "waConnect.dial"
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.country.dial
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
            onAccepted: card.linking.getCode(phone.text, card.country.dial)
        }
    }
    Rectangle {
        objectName: "waConnect.getCode"
        width: parent.width
        height: 46
        radius: 23
        enabled: !card.linking.codeBusy
        color: codeArea.containsMouse ? Qt.rgba(0, 0, 0, 0.03) : "transparent"
        border.width: 1
        border.color: "#D7DBE0"
        Accessible.role: Accessible.Button
        Accessible.name: "Get code"
        Text {
            anchors.centerIn: parent
            visible: !card.linking.codeBusy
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
            visible: card.linking.codeBusy
            strokeWidth: 2
        }
        MouseArea {
            id: codeArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: card.linking.getCode(phone.text, card.country.dial)
        }
    }
    Text {
        objectName: "waConnect.code"
        visible: card.linking.code !== ""
        width: parent.width
        topPadding: 6
        horizontalAlignment: Text.AlignHCenter
        text: card.linking.code
        textFormat: Text.PlainText
        color: Brand.accent
        font.family: Brand.fontFamily
        font.pixelSize: 30
        font.weight: Font.Black
        font.letterSpacing: 6
        Accessible.role: Accessible.Button
        Accessible.name: "Copy code"
        TapHandler { onTapped: card.linking.copyCode() }
    }
    WaLine {
        objectName: "waConnect.codeError"
        visible: card.linking.codeError !== ""
        color: "#B91C1C"
        text: card.linking.codeError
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
                onTriggered: card.country = modelData
            }
            onObjectAdded: (index, object) => {
                countryMenu.insertItem(index, object);
                countryMenu.widest = Math.max(countryMenu.widest, object.implicitWidth);
            }
            onObjectRemoved: (index, object) => countryMenu.removeItem(object)
        }
    }
}
