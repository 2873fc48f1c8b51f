import QtQuick
import Kestrivel.Shell
import Kestrivel.Widgets

// The layer of a ringing or running call: the window blurred under a dark tint, the card over it at 1.18 times
// its size. It fades in and the card grows into place each time the layer is built; it takes every pointer
// event, so the page beneath cannot be used.
Item {
    id: fullCall

    // The card, centred.
    default property alias content: holder.data
    property real grow: 0.9

    anchors.fill: parent
    opacity: 0

    Component.onCompleted: {
        fadeIn.start();
        growIn.start();
    }

    NumberAnimation {
        id: fadeIn
        target: fullCall; property: "opacity"; from: 0; to: 1; duration: 320
        easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: growIn
        target: fullCall; property: "grow"; from: 0.9; to: 1; duration: 420
        easing.type: Easing.OutBack
    }

    MouseArea {
        objectName: "call.blocker"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    // Half size and scaled up: the same blur for a quarter of the work.
    ShaderEffectSource {
        id: under
        visible: false
        sourceItem: Shell.blurSource(fullCall)
        textureSize: Qt.size(Math.max(1, fullCall.width / 2), Math.max(1, fullCall.height / 2))
    }
    Blur {
        anchors.fill: parent
        visible: under.sourceItem !== null
        source: under
        downscale: 2
        deviation: 9
        radius: 18
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.45)
    }

    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
        scale: 1.18 * fullCall.grow
    }
}
