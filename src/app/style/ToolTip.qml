import QtQuick
import QtQuick.Controls.Basic as Basic
import Kestrivel.Theme

Basic.ToolTip {
    id: control
    delay: Brand.light.tooltipDelay
    padding: 8
    horizontalPadding: 10
    font.family: Brand.fontFamily
    font.pixelSize: Brand.light.tooltipTextSize
    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        wrapMode: Text.Wrap
        color: Brand.light.tooltipText
    }
    background: Rectangle {
        radius: Brand.light.tooltipRadius
        color: Brand.light.tooltipFill
    }
}
