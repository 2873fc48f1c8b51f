import QtQuick
import Kestrivel.Shell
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
        sourceComponent: LogoGlow {
            objectName: "brandLogo.glow"
            x: -glowRadius
            y: 0.14 * logo.size - glowRadius
            width: logo.size + 2 * glowRadius
            height: logo.size + 2 * glowRadius
            glowRadius: 0.45 * logo.size
            cornerRadius: 0.225 * logo.size
            color: Qt.rgba(Brand.accent.r, Brand.accent.g, Brand.accent.b, 0.32)
        }
    }

    Image {
        anchors.fill: parent
        source: "qrc:/qt/qml/Kestrivel/Shell/images/logo_round.png"
        // Twice the size, drawn smoothed: as sharp as mipmaps, without making them on the first frame.
        sourceSize: Qt.size(Math.ceil(logo.size * 2), Math.ceil(logo.size * 2))
        smooth: true
        fillMode: Image.Stretch
        asynchronous: false
    }
}
