import QtQuick
import Kestrivel.Theme

// A ring around an avatar: the warm gradient while there is something to see, else a thin divider line.
Item {
    id: ring

    property bool lit: true
    property real thickness: 2.5
    // The gap between ring and avatar.
    property color gapColor: Brand.panel
    property real gap: 2
    default property alias content: holder.data

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: ring.lit
        rotation: 45
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Brand.accentLight }
            GradientStop { position: 1; color: "#FF9F0A" }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: !ring.lit
        color: "transparent"
        border.width: 1
        border.color: Brand.light.divider
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: ring.lit ? ring.thickness : 1
        radius: width / 2
        color: ring.gapColor
        visible: ring.gap > 0
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: (ring.lit ? ring.thickness : 1) + ring.gap
    }
}
