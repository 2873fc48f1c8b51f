import QtQuick
import QtQuick.Controls.Basic as Basic
import Kestrivel.Theme

Basic.ToolButton {
    id: control
    font.family: Brand.fontFamily
    icon.color: Brand.fg
    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        radius: height / 2
        color: control.down ? Brand.light.highlightColor : control.hovered ? Brand.light.hoverColor : "transparent"
    }
}
