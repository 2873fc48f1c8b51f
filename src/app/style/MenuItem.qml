import QtQuick
import QtQuick.Controls.Basic as Basic
import Kestrivel.Theme

Basic.MenuItem {
    id: control
    padding: 12
    horizontalPadding: 16
    icon.color: Brand.light.menuText
    contentItem: Text {
        leftPadding: control.checkable && control.indicator ? control.indicator.width + control.spacing : 0
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: Brand.light.menuText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 44
        color: control.down ? Brand.light.highlightColor
                            : (control.hovered || control.highlighted) ? Brand.light.hoverColor : "transparent"
    }
}
