import QtQuick
import Kestrivel.Widgets

// The call layers' cross-fade, 300 ms: the new child fades in while growing from 0.92 about its bottom-right corner
// with an overshoot, the old one fades out. Children sit in the bottom-right corner unless `place` says "center".
CrossFade {
    duration: 300
    fromScale: 0.92
    scaleEasing: Easing.OutBack
    origin: Item.BottomRight
    place: "corner"
}
