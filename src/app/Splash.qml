import QtQuick
import Kestrivel.Theme
import Kestrivel.Shell

// Shown while the stored sign-in is read: the logo springs in once; no timer, it stays until the stage moves on.
Rectangle {
    id: splash

    property real v: 0.8

    objectName: "splash"
    color: Brand.light.pageBackground

    BrandLogo {
        objectName: "splash.logo"
        anchors.centerIn: parent
        size: 96
        glow: true
        scale: splash.v
        opacity: Math.max(0, Math.min(1, splash.v))
    }

    NumberAnimation on v {
        from: 0.8
        to: 1.0
        duration: 600
        easing.type: Easing.OutBack
    }
}
