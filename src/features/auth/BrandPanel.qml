import QtQuick
import Kestrivel.Theme
import Kestrivel.Shell
import Kestrivel.Widgets

// The red panel beside the sign-in card in the wide layout: drifting discs and chat bubbles around the logo, the
// product name, a tagline and four chips.
Item {
    id: panel

    // One turn of every drifting thing, 0 to 1 in 9 s, for as long as the panel exists.
    property real t: 0
    readonly property real a: 2 * Math.PI * t

    function driftX(phase, amplitude) { return 0.5 * amplitude * Math.sin(2 * Math.PI * (t + phase)) }
    function driftY(phase, amplitude) { return amplitude * Math.cos(2 * Math.PI * (t + phase)) }

    clip: true

    // The discs and bubbles drift a few pixels a second.
    ArtLoop on t {
        duration: 9000
        rate: 8
    }

    Rectangle {
        // The diagonal gradient: a vertical one turned about the centre and grown to cover the corners.
        readonly property real diagonal: Math.sqrt(panel.width * panel.width + panel.height * panel.height)
        anchors.centerIn: parent
        width: diagonal
        height: diagonal
        rotation: -Math.atan2(panel.width, panel.height) * 180 / Math.PI
        gradient: Gradient {
            GradientStop { position: 0; color: Brand.accentLight }
            GradientStop { position: 1; color: "#D01030" }
        }
    }

    Disc { size: 320; color: Qt.rgba(1, 1, 1, 0.09)
           y: 14 * Math.cos(panel.a) - 70; x: panel.width - size - (18 * Math.sin(panel.a) - 90) }
    Disc { size: 300; color: Qt.rgba(0, 0, 0, 0.07)
           x: 16 * Math.cos(panel.a) - 70; y: panel.height - size - (18 * Math.sin(panel.a) - 90) }
    Disc { size: 90; color: Qt.rgba(1, 1, 1, 0.10)
           x: 12 * Math.sin(1.3 * panel.a) + 40; y: 12 * Math.cos(1.3 * panel.a) + 90 }
    Disc { size: 60; color: Qt.rgba(1, 1, 1, 0.12)
           x: panel.width - size - (10 * Math.cos(1.1 * panel.a) + 70)
           y: panel.height - size - (12 * Math.sin(1.1 * panel.a) + 120) }

    ChatBubbleArt {
        outgoing: false
        bars: [110, 80]
        width: 150
        x: 56 + panel.driftX(0, 10)
        y: 150 + panel.driftY(0, 10)
    }
    ChatBubbleArt {
        outgoing: true
        bars: [118, 92, 60]
        width: 160
        x: panel.width - 54 - width + panel.driftX(0.35, 12)
        y: 210 + panel.driftY(0.35, 12)
    }
    ChatBubbleArt {
        id: third
        outgoing: true
        bars: [96, 70]
        width: 140
        x: 70 + panel.driftX(0.62, 9)
        y: panel.height - 150 - height + panel.driftY(0.62, 9)
    }
    Rectangle {
        width: 58
        height: 58
        radius: 16
        color: "white"
        x: panel.width - 64 - width + panel.driftX(0.15, 11)
        y: panel.height - 118 - height + panel.driftY(0.15, 11)
        Image {
            anchors.centerIn: parent
            width: 34
            height: 34
            source: "qrc:/qt/qml/Kestrivel/Widgets/images/whatsapp_logo.png"
            sourceSize: Qt.size(68, 68)
            smooth: true
        }
    }

    Column {
        id: centre
        objectName: "login.brand"
        property real rise: 24
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: rise
        width: Math.min(parent.width - 48, 460)
        spacing: 16
        opacity: 0

        BrandLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 112
            glow: true
            transform: Translate { x: panel.driftX(0, 6); y: panel.driftY(0, 6) }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Kestrivel"
            textFormat: Text.PlainText
            color: "white"
            font.family: Brand.fontFamily
            font.pixelSize: 46
            font.weight: Font.Black
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Your chats, calls and friends, on every screen."
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.88)
            font.family: Brand.fontFamily
            font.pixelSize: 17
        }
        Flow {
            id: chips
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, chipWidth)
            readonly property real chipWidth: fast.implicitWidth + ai.implicitWidth + lan.implicitWidth
                                             + secure.implicitWidth + 3 * spacing
            spacing: 8
            BrandChip { id: fast; label: "Fast"; icon: "bolt" }
            BrandChip { id: ai; label: "AI"; icon: "sparkles" }
            BrandChip { id: lan; label: "Works on LAN"; icon: "waves" }
            BrandChip { id: secure; label: "Secure"; icon: "lock" }
        }

        ParallelAnimation {
            running: true
            NumberAnimation { target: centre; property: "opacity"; from: 0; to: 1; duration: 800; easing.type: Easing.OutCubic }
            NumberAnimation { target: centre; property: "rise"; from: 24; to: 0; duration: 800; easing.type: Easing.OutCubic }
        }
    }

    component Disc: Rectangle {
        property real size
        width: size
        height: size
        radius: size / 2
    }
}
