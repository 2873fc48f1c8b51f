import QtQuick
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Shell
import Kestrivel.Widgets
import Kestrivel.Auth

// The card while the browser sign-in waits: a countdown ring, the page again, or cancel.
Column {
    id: waiting

    required property LoginFormController form
    required property AppStateOperations ops

    spacing: 14

    BrandLogo {
        anchors.horizontalCenter: parent.horizontalCenter
        size: 64
        glow: true
    }

    // Clear of the logo's glow, as far below it as the form's title.
    Item { width: 1; height: 2 }

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 58
        height: 58
        IosSpinner {
            objectName: "login.waitRing"
            anchors.fill: parent
            color: Brand.accent
            strokeWidth: 4
            trackColor: Qt.rgba(Brand.accent.r, Brand.accent.g, Brand.accent.b, 0.12)
            value: waiting.form.waitProgress
        }
        Text {
            objectName: "login.waitCountdown"
            Accessible.name: text
            anchors.centerIn: parent
            text: waiting.form.waitText
            textFormat: Text.PlainText
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 14
            font.weight: Font.Bold
        }
    }

    Text {
        objectName: "login.waitTitle"
        Accessible.name: text
        anchors.horizontalCenter: parent.horizontalCenter
        width: TextBalance.width(text, font, parent.width)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Waiting for approval in your browser…"
        textFormat: Text.PlainText
        color: Brand.fg
        font.family: Brand.fontFamily
        font.pixelSize: 18
        font.weight: Font.Bold
    }

    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Tap “Allow login” on the page that opened."
        textFormat: Text.PlainText
        color: Brand.sub
        font.family: Brand.fontFamily
        font.pixelSize: 14
    }

    Item { width: 1; height: 4 }

    OutlineButton {
        objectName: "login.openAgain"
        width: parent.width
        height: 48
        label: "Open the page again"
        icon: "open"
        onPressed: waiting.ops.openLoginLink()
    }

    Text {
        id: cancel
        objectName: "login.cancelBrowser"
        Accessible.role: Accessible.Button
        Accessible.name: text
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Cancel"
        textFormat: Text.PlainText
        color: Brand.accent
        font.family: Brand.fontFamily
        font.pixelSize: 15
        font.weight: Font.DemiBold
        MouseArea {
            anchors.fill: parent
            anchors.margins: -10
            cursorShape: Qt.PointingHandCursor
            onClicked: waiting.ops.cancelBrowserLogin()
        }
    }
}
