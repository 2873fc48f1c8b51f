import QtQuick
import Kestrivel.Widgets

// The home screen's slowly moving background: three soft glows drifting on an 18 s loop. They move a few
// pixels a second, so four steps a second look as smooth as every frame.
AuroraGlows {
    ArtLoop on phase {
        duration: 18000
        rate: 4
    }
}
