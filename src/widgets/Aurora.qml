import QtQuick
import Kestrivel.Widgets

// The home screen's slowly moving background: three soft glows drifting on an 18 s loop.
AuroraGlows {
    id: root

    NumberAnimation on phase {
        from: 0
        to: 1
        duration: 18000
        loops: Animation.Infinite
        paused: !root.ArtClock.running
    }
}
