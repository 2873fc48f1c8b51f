import QtQuick
import Kestrivel.Shell

// Press feedback: the content shrinks to 0.96 while pressed and springs back on release. `tapped` fires on a tap
// anywhere in the box, transparent parts included; without a handler the feedback runs all the same.
Item {
    id: root

    default property alias content: holder.data
    readonly property bool pressed: point.active

    signal tapped()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    // Passive: it sees the press even when a child takes the pointer.
    PointHandler {
        id: point
        acceptedButtons: Qt.LeftButton
    }

    TapHandler {
        onTapped: root.tapped()
    }

    Item {
        id: holder
        width: root.width
        height: root.height

        states: State {
            name: "pressed"
            when: root.pressed
            PropertyChanges { target: holder; scale: 0.96 }
        }
        // The curve and duration are those of the state being entered: a quick press, a springy release.
        transitions: [
            Transition {
                to: "pressed"
                NumberAnimation { property: "scale"; duration: 90; easing.type: Easing.OutQuad }
            },
            Transition {
                to: ""
                NumberAnimation { property: "scale"; duration: 320; easing.type: Easing.OutElastic; easing.period: 0.4 }
            }
        ]
    }
}
