import QtQuick
import QtQuick.Controls
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Shell
import Kestrivel.Auth
import Kestrivel.Widgets

// The form of the sign-in card: the phone step or the code step, then the other ways of signing in.
Column {
    id: content

    required property AppState appState
    required property LoginFormController form
    required property AppStateOperations ops

    signal linkPageWanted(bool code)

    function focusCode() { boxes.focusField() }
    function focusPhone() { phoneField.forceActiveFocus() }

    spacing: 14

    BrandLogo {
        anchors.horizontalCenter: parent.horizontalCenter
        size: 64
        glow: true
    }

    Item { width: 1; height: 2 }

    Text {
        objectName: "login.title"
        Accessible.name: text
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: content.form.codeSent ? "Verification code" : "Enter your phone"
        textFormat: Text.PlainText
        color: Brand.fg
        font.family: Brand.fontFamily
        font.pixelSize: 26
        font.weight: Font.Bold
    }

    Text {
        objectName: "login.subtitle"
        Accessible.name: text
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: content.form.codeSent ? "Code sent to " + content.form.full : "Enter your number to get started"
        textFormat: Text.PlainText
        color: Brand.sub
        font.family: Brand.fontFamily
        font.pixelSize: 15
    }

    // The channel the code went by.
    Rectangle {
        id: channel
        readonly property bool sms: content.form.method === "sms"
        readonly property color tint: sms ? "#0A84FF" : "#25D366"
        objectName: "login.channel"
        Accessible.name: channelText.text
        visible: content.form.codeSent
        anchors.horizontalCenter: parent.horizontalCenter
        width: channelRow.implicitWidth + 28
        height: 36
        radius: height / 2
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.10)
        Row {
            id: channelRow
            anchors.centerIn: parent
            spacing: 8
            Image {
                visible: !channel.sms
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                source: "qrc:/qt/qml/Kestrivel/Widgets/images/whatsapp_logo.png"
                sourceSize: Qt.size(44, 44)
                smooth: true
            }
            Glyph {
                visible: channel.sms
                anchors.verticalCenter: parent.verticalCenter
                source: "icons/sms.svg"
                size: 20
                color: "#0A84FF"
            }
            Text {
                id: channelText
                anchors.verticalCenter: parent.verticalCenter
                text: channel.sms ? "Code sent via SMS" : "Code sent to your WhatsApp"
                textFormat: Text.PlainText
                color: Brand.fg
                font.family: Brand.fontFamily
                font.pixelSize: 14
                font.weight: Font.Medium
            }
        }
    }

    // The phone row: the country chip, a divider and the number.
    Rectangle {
        visible: !content.form.codeSent
        width: parent.width
        height: 56
        radius: 16
        color: Brand.field

        Item {
            id: countryChip
            objectName: "login.country"
            Accessible.role: Accessible.Button
            Accessible.name: "Country " + content.form.country.name
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: chipRow.implicitWidth + 28
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 6
                IsoBadge {
                    anchors.verticalCenter: parent.verticalCenter
                    flag: content.form.country.flag
                }
                Text {
                    objectName: "login.dial"
                    anchors.verticalCenter: parent.verticalCenter
                    text: content.form.country.dial
                    textFormat: Text.PlainText
                    color: Brand.fg
                    font.family: Brand.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }
                Glyph {
                    anchors.verticalCenter: parent.verticalCenter
                    source: "icons/chevron.svg"
                    size: 16
                    color: Brand.accent
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    const form = content.form;
                    CountryTable.pick(countryChip).then(function (row) {
                        if (row !== undefined && form)
                            form.country = row;
                    });
                }
            }
        }
        Rectangle {
            id: rule
            anchors.left: countryChip.right
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 26
            color: Brand.light.divider
        }
        TextField {
            id: phoneField
            objectName: "login.phone"
            Accessible.name: "Phone number"
            cursorDelegate: Caret {}
            anchors.left: rule.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            leftPadding: 14
            rightPadding: 14
            background: null
            focus: visible
            placeholderText: "3XX XXXXXXX"
            placeholderTextColor: Brand.sub
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 17
            font.weight: Font.Medium
            verticalAlignment: TextInput.AlignVCenter
            inputMethodHints: Qt.ImhDialableCharactersOnly
            validator: RegularExpressionValidator { regularExpression: content.form.phoneInput }
            text: content.form.phone
            onTextEdited: content.form.phone = text
            onAccepted: content.form.send()
            onVisibleChanged: if (visible) forceActiveFocus()
        }
    }

    MethodToggle {
        objectName: "login.method"
        visible: !content.form.codeSent
        width: parent.width
        method: content.form.method
        onChosen: function (value) { content.form.method = value }
    }

    CodeBoxes {
        id: boxes
        visible: content.form.codeSent
        width: parent.width
        form: content.form
        enabled: !content.form.busy
    }

    ErrorBox {
        objectName: "login.error"
        visible: content.form.error.length > 0
        width: parent.width
        text: content.form.error
    }

    PrimaryButton {
        objectName: "login.primary"
        width: parent.width
        label: content.form.codeSent ? "Verify & Login" : "Send code"
        busy: content.form.busy
        busyLabel: content.form.busyLabel
        onPressed: content.form.codeSent ? content.form.verify() : content.form.send()
    }

    Item {
        visible: content.form.codeSent
        width: parent.width
        height: 36
        TextLink {
            objectName: "login.changeNumber"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            label: "Change number"
            enabled: !content.form.busy
            onPressed: content.form.changeNumber()
        }
        TextLink {
            objectName: "login.resend"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            label: content.form.resendText
            enabled: !content.form.busy && content.form.resendSeconds <= 0
            onPressed: content.form.send()
        }
    }

    Item {
        width: parent.width
        height: 24
        Rectangle {
            anchors.left: parent.left
            anchors.right: orWord.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            height: 1
            color: Brand.light.divider
        }
        Text {
            id: orWord
            anchors.centerIn: parent
            text: "or"
            textFormat: Text.PlainText
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 13
        }
        Rectangle {
            anchors.left: orWord.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: 1
            color: Brand.light.divider
        }
    }

    OutlineButton {
        objectName: "login.browser"
        width: parent.width
        label: "Login from browser"
        icon: "browser"
        enabled: !content.form.busy
        onPressed: content.ops.startBrowserLogin()
    }

    Row {
        width: parent.width
        spacing: 12
        OutlineButton {
            objectName: "login.scanQr"
            width: (parent.width - parent.spacing) / 2
            label: "Scan QR"
            icon: "qr"
            enabled: !content.form.busy
            onPressed: content.linkPageWanted(false)
        }
        OutlineButton {
            objectName: "login.linkCode"
            width: (parent.width - parent.spacing) / 2
            label: "Link code"
            icon: "pin"
            enabled: !content.form.busy
            onPressed: content.linkPageWanted(true)
        }
    }

    ErrorBox {
        objectName: "login.authError"
        visible: content.appState.sessionState.authError.length > 0
        width: parent.width
        text: content.appState.sessionState.authError
    }

    Text {
        objectName: "login.hint"
        Accessible.name: text
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: content.form.browserHint
        textFormat: Text.PlainText
        color: Brand.sub
        font.family: Brand.fontFamily
        font.pixelSize: 13
        lineHeight: 1.15
    }

    component TextLink: Text {
        id: link
        required property string label
        signal pressed()
        Accessible.role: Accessible.Button
        Accessible.name: label
        text: label
        textFormat: Text.PlainText
        color: enabled ? Brand.accent : Brand.sub
        font.family: Brand.fontFamily
        font.pixelSize: 14
        font.weight: Font.DemiBold
        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            enabled: link.enabled
            cursorShape: Qt.PointingHandCursor
            onClicked: link.pressed()
        }
    }
}
