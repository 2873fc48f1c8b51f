import QtQuick
import Kestrivel.Widgets

Rectangle {
    anchors.fill: parent
    color: "#F6F7FB"
    property string text

    Row {
        x: 40
        y: 40
        spacing: 40
        QrCode { objectName: "qr.medium"; width: 300; height: 300; text: parent.parent.text }
        QrCode { objectName: "qr.high"; width: 300; height: 300; text: parent.parent.text; level: QrCode.High; margin: 4; color: "#E81235" }
        QrCode { objectName: "qr.empty"; width: 120; height: 120; text: "" }
    }
}
