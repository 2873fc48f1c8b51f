import QtQuick
import QtQuick.Controls.Basic as Basic
import Kestrivel.Theme

Basic.Dialog {
    id: control
    padding: 24
    font.family: Brand.fontFamily
    background: Rectangle {
        radius: Brand.light.dialogRadius
        color: Brand.light.dialogFill
    }
    header: Text {
        text: control.title
        visible: control.title !== ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        color: Brand.light.onSurface
        font.family: Brand.fontFamily
        font.pixelSize: 22
    }
    Basic.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }
}
