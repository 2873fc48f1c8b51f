import QtQuick
import Kestrivel.Widgets

// Placeholder bubbles while the first messages load, pulsing together.
Item {
    id: skeleton

    // 0 to 1 and back in 1100 ms, easing in and out.
    property real phase: 0
    readonly property real pulse: (1 - Math.cos(2 * Math.PI * phase)) / 2

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        spacing: 10
        opacity: 0.45 + 0.35 * skeleton.pulse

        Repeater {
            model: [{ w: 220, right: false }, { w: 160, right: true }, { w: 280, right: false },
                    { w: 240, right: true }, { w: 140, right: false }, { w: 200, right: true }]
            Item {
                required property var modelData
                width: parent.width
                height: 42
                Rectangle {
                    x: parent.modelData.right ? parent.width - width : 0
                    width: parent.modelData.w
                    height: parent.height
                    radius: 18
                    color: parent.modelData.right ? "#FAC3CC" : "white"
                }
            }
        }
    }

    ArtLoop on phase {
        duration: 1100
        rate: 8
    }
}
