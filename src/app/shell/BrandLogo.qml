import QtQuick
import Kestrivel.Shell
import Qt5Compat.GraphicalEffects
import Kestrivel.Theme

// The round product logo; with `glow` it casts one accent shadow shaped by a rounded square behind it.
Item {
    id: logo

    property real size: 40
    property bool glow: false

    objectName: "brandLogo"
    Accessible.name: "Kestrivel"
    Accessible.role: Accessible.Graphic
    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    Loader {
        active: logo.glow
        // The square casts the shadow only; it has no fill of its own.
        sourceComponent: RectangularGlow {
            objectName: "brandLogo.glow"
            x: 0
            y: 0.14 * logo.size
            width: logo.size
            height: logo.size
            glowRadius: 0.45 * logo.size
            spread: 0
            cornerRadius: 0.225 * logo.size + glowRadius
            color: Qt.rgba(Brand.accent.r, Brand.accent.g, Brand.accent.b, 0.32)
        }
    }

    Image {
        anchors.fill: parent
        source: "qrc:/qt/qml/Kestrivel/Shell/images/logo_round.png"
        sourceSize: Qt.size(Math.ceil(logo.size * 2), Math.ceil(logo.size * 2))
        smooth: true
        mipmap: true
        fillMode: Image.Stretch
        asynchronous: false
    }
}
