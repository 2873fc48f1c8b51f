import QtQuick
import Kestrivel.Auth
import Kestrivel.Theme
import Kestrivel.Widgets

// The link page's QR tab: the QR code to scan with its loading and failure states, "New QR", the time left and
// the hint.
Column {
    id: view

    required property LinkLoginController controller

    objectName: "link.qrView"
    spacing: 16

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 230
        height: 230
        radius: 20
        color: "white"
        border.width: 1
        border.color: Brand.light.divider

        IosSpinner {
            objectName: "link.qrLoading"
            anchors.centerIn: parent
            visible: view.controller.qrLoading
        }
        Text {
            objectName: "link.qrFailed"
            Accessible.name: text
            anchors.centerIn: parent
            visible: !view.controller.qrLoading && (view.controller.qrFailed || !view.controller.hasQr)
            horizontalAlignment: Text.AlignHCenter
            text: "Could not load the QR.\nCheck your internet."
            textFormat: Text.PlainText
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 14
        }
        QrCode {
            objectName: "link.qr"
            anchors.centerIn: parent
            visible: !view.controller.qrLoading && !view.controller.qrFailed && view.controller.hasQr
            width: 200
            height: 200
            text: view.controller.qrValue
            color: Brand.fg
            opacity: view.controller.qrExpired ? 0.12 : 1
        }
    }

    Rectangle {
        objectName: "link.newQr"
        Accessible.role: Accessible.Button
        Accessible.name: "New QR"
        visible: !view.controller.qrLoading && (view.controller.qrExpired || view.controller.qrFailed)
        anchors.horizontalCenter: parent.horizontalCenter
        width: newQrRow.implicitWidth + 36
        height: 44
        radius: 22
        color: Brand.accent
        Row {
            id: newQrRow
            anchors.centerIn: parent
            spacing: 8
            Glyph {
                anchors.verticalCenter: parent.verticalCenter
                source: "icons/refresh.svg"
                size: 18
                color: "white"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "New QR"
                textFormat: Text.PlainText
                color: "white"
                font.family: Brand.fontFamily
                font.pixelSize: 15
                font.weight: Font.Bold
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: view.controller.newQr()
        }
    }

    Text {
        objectName: "link.expires"
        Accessible.name: text
        visible: !(view.controller.qrExpired || view.controller.qrFailed) || view.controller.qrLoading
        width: parent.width
        height: 20
        horizontalAlignment: Text.AlignHCenter
        text: view.controller.hasQr ? "Expires in " + view.controller.qrSeconds + "s" : ""
        textFormat: Text.PlainText
        color: Brand.sub
        font.family: Brand.fontFamily
        font.pixelSize: 14
        font.weight: Font.Medium
    }

    Text {
        objectName: "link.qrHint"
        anchors.horizontalCenter: parent.horizontalCenter
        width: TextBalance.width(text, font, parent.width)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "On your phone open Kestrivel > Settings > Linked devices > Link by QR code, then scan this."
        textFormat: Text.PlainText
        color: Brand.sub
        font.family: Brand.fontFamily
        font.pixelSize: 14
    }
}
