import QtQuick
import Kestrivel.Widgets

// The home screen's slowly moving background: three soft glows drifting on an 18 s loop. Their ramps are a few
// hundred pixels wide, so a step of half a second changes no pixel by more than 2 of 255: two steps a second
// look as smooth as every frame, and where nothing else moves the window draws only those two.
AuroraGlows {
    ArtLoop on phase {
        duration: 18000
        rate: 2
    }
}
