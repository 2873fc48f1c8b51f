import QtQuick
import Kestrivel.Shell
import QtQuick.Controls
import Kestrivel.Theme

// A tooltip for the item it fills, shown after the theme's hover delay.
Item {
    id: tip

    property string text

    anchors.fill: parent

    HoverHandler { id: hover }

    ToolTip.text: tip.text
    ToolTip.visible: hover.hovered && tip.text !== ""
    ToolTip.delay: Brand.light.tooltipDelay
}
