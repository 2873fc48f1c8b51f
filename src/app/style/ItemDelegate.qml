import QtQuick
import QtQuick.Controls.Basic as Basic
import Kestrivel.Theme

// No ink: hovering tints black at 3 %, pressing at 4 %.
Basic.ItemDelegate {
    id: control
    font.family: Brand.fontFamily
    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 40
        color: control.down ? Brand.light.highlightColor
                            : (control.hovered || control.highlighted) ? Brand.light.hoverColor : "transparent"
    }
}
