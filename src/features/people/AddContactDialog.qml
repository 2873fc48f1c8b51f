import QtQuick
import QtQuick.Controls
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Widgets
import Kestrivel.Shell
import Kestrivel.People

// "New contact": first and last name, the phone number behind its country picker; adds and opens the chat.
ShellRoute {
    id: route

    required property AppState appState

    objectName: "addContact"
    anchors.fill: parent
    opacity: 0

    AddContactController {
        id: contact
        state: route.appState
        onAdded: route.close(undefined)
    }

    MouseArea {
        anchors.fill: parent
        onClicked: route.dismiss()
        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.54) }
    }

    Rectangle {
        objectName: "addContact.card"
        anchors.centerIn: parent
        width: Math.min(420, route.width - 48)
        height: content.implicitHeight + 40
        radius: 22
        color: "#FFFFFF"
        MouseArea { anchors.fill: parent }

        Column {
            id: content
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 12

            Item {
                width: parent.width
                height: 40
                Text {
                    objectName: "addContact.title"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "New contact"
                    color: Brand.fg
                    font.family: Brand.fontFamily
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
                IconButton {
                    objectName: "addContact.close"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: "close"
                    label: "Close"
                    onClicked: route.dismiss()
                }
            }

            FilledField {
                id: first
                objectName: "addContact.firstName"
                placeholderText: "First name"
                focus: true
            }
            FilledField {
                objectName: "addContact.lastName"
                placeholderText: "Last name"
            }
            FilledField {
                id: phone
                objectName: "addContact.phone"
                placeholderText: "Phone number"
                inputMethodHints: Qt.ImhDialableCharactersOnly
                leftPadding: picker.width + 14
                onAccepted: contact.add(text)

                Item {
                    id: picker
                    objectName: "addContact.country"
                    width: pickerRow.implicitWidth + 20
                    height: parent.height
                    Accessible.role: Accessible.Button
                    Accessible.name: "Country"
                    Row {
                        id: pickerRow
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: contact.country.flag
                            font.pixelSize: 18
                        }
                        Text {
                            objectName: "addContact.country.dial"
                            anchors.verticalCenter: parent.verticalCenter
                            text: contact.country.dial
                            color: Brand.fg
                            font.family: Brand.fontFamily
                            font.pixelSize: 15
                        }
                        Glyph {
                            outlines: "people"
                            anchors.verticalCenter: parent.verticalCenter
                            name: "down"
                            size: 16
                            color: Brand.sub
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: countryMenu.popup(picker, 0, picker.height)
                    }
                    HoverTip { text: "Country" }
                }
            }

            Text {
                objectName: "addContact.error"
                visible: contact.error !== ""
                width: parent.width
                text: contact.error
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: "#E11D48"
                font.family: Brand.fontFamily
                font.pixelSize: 13
            }

            Rectangle {
                objectName: "addContact.add"
                Accessible.role: Accessible.Button
                Accessible.name: "Add & open chat"
                enabled: !contact.busy
                width: parent.width
                height: 48
                radius: height / 2
                color: Brand.accent
                opacity: enabled ? 1 : 0.7
                Text {
                    anchors.centerIn: parent
                    visible: !contact.busy
                    text: "Add & open chat"
                    color: "white"
                    font.family: Brand.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                IosSpinner {
                    objectName: "addContact.spinner"
                    anchors.centerIn: parent
                    visible: contact.busy
                    color: "white"
                    strokeWidth: 2
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: contact.add(phone.text)
                }
            }
        }
    }

    Menu {
        id: countryMenu
        objectName: "addContact.countryMenu"
        height: Math.min(implicitHeight, route.height - 40)
    }
    Instantiator {
        model: contact.countries
        delegate: MenuItem {
            required property int index
            required property var modelData
            objectName: "addContact.countryMenu." + index
            text: PeopleRules.countryItem(modelData)
            onTriggered: contact.chooseCountry(index)
        }
        onObjectAdded: (index, object) => countryMenu.insertItem(index, object)
        onObjectRemoved: (index, object) => countryMenu.removeItem(object)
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
    Component.onCompleted: first.forceActiveFocus()
}
