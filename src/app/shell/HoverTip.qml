import QtQuick
import Kestrivel.Shell
import QtQuick.Controls
import Kestrivel.Theme

// A tooltip for the item it fills, shown after the theme's hover delay. Its own tooltip rather than the window's
// shared one, so a panel that goes while its tip shows takes the tip with it.
Item {
    id: tip

    property string text

    anchors.fill: parent

    HoverHandler { id: hover }

    ToolTip {
        parent: tip
        text: tip.text
        visible: hover.hovered && tip.text !== ""
        delay: Brand.light.tooltipDelay
    }
}
