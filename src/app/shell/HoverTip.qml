import QtQuick
import Kestrivel.Shell
import QtQuick.Controls
import Kestrivel.Theme

// A tooltip for the item it fills, shown after `delay` ms of hovering (the theme's by default), above the item or,
// with `below`, under it. Its own tooltip rather than the window's shared one, so a row or panel that goes while
// its tip shows takes the tip with it.
Item {
    id: tip

    property string text
    property int delay: Brand.light.tooltipDelay
    property bool below: false

    anchors.fill: parent

    HoverHandler { id: hover }

    ToolTip {
        parent: tip
        text: tip.text
        visible: hover.hovered && tip.text !== ""
        delay: tip.delay
        y: tip.below ? tip.height + 6 : -implicitHeight - 3
    }
}
