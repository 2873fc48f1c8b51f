import QtQuick
import Kestrivel.Theme
import Kestrivel.Widgets

// An activity indicator, or a progress ring when a value is given.
Item {
    id: root

    // Transparent: the indicator's own grey (the ring takes the accent).
    property color color: "transparent"
    // NaN: no value, the turning indicator.
    property real value: NaN
    // Negative: not given (the large indicator, a ring of 4).
    property real strokeWidth: -1
    // Transparent: no track under the ring.
    property color trackColor: "transparent"

    readonly property bool determinate: !isNaN(value)
    readonly property real radius: strokeWidth >= 0 && strokeWidth <= 2.5 ? 7 : 12

    implicitWidth: determinate ? 36 : 2 * radius
    implicitHeight: implicitWidth

    Accessible.role: determinate ? Accessible.ProgressBar : Accessible.Animation
    Accessible.name: "Loading"

    SpinnerTicks {
        id: ticks
        property int step: 0
        visible: !root.determinate
        anchors.centerIn: parent
        width: 2 * root.radius
        height: width
        color: root.color.a > 0 ? root.color : Brand.neutral
        rotation: step * 360 / 8

        // One tick further eight times a second.
        ArtLoop on step {
            to: 8
            duration: 1000
            rate: 8
        }
    }

    ProgressRing {
        visible: root.determinate
        anchors.fill: parent
        value: root.determinate ? root.value : 0
        strokeWidth: root.strokeWidth >= 0 ? root.strokeWidth : 4
        color: root.color.a > 0 ? root.color : Brand.accent
        trackColor: root.trackColor
    }
}
