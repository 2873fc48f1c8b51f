import QtQuick
import Kestrivel.Theme

// A tooltip drawn below the item it fills after the theme's hover delay; it lives and goes with the item.
Item {
    id: tip

    property string text

    anchors.fill: parent

    HoverHandler { id: hover }

    Timer {
        id: delay
        interval: Brand.light.tooltipDelay
        running: hover.hovered && tip.text !== ""
    }

    Rectangle {
        objectName: "chat.tip"
        visible: hover.hovered && !delay.running && tip.text !== ""
        z: 100
        x: (tip.width - width) / 2
        y: tip.height + 6
        width: label.implicitWidth + 20
        height: label.implicitHeight + 12
        radius: Brand.light.tooltipRadius
        color: Brand.light.tooltipFill
        Text {
            id: label
            anchors.centerIn: parent
            text: tip.text
            textFormat: Text.PlainText
            color: Brand.light.tooltipText
            font.family: Brand.fontFamily
            font.pixelSize: Brand.light.tooltipTextSize
        }
    }
}
