import QtQuick
import Kestrivel.Widgets
import Kestrivel.Theme

// The animated picture of empty states, one per kind ("status", "calls", "contacts"; anything else: chat).
Item {
    id: root

    property string kind: "chat"
    property real size: 190

    readonly property real s: size
    readonly property color accent: Brand.accent
    property real v: 0
    readonly property real a: 2 * Math.PI * v
    readonly property real b: 5 * Math.sin(a)

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    Accessible.role: Accessible.Graphic
    Accessible.name: kind

    // Its parts move a few pixels a second: four steps a second suffice, on the background's ticks.
    ArtLoop on v {
        duration: 4000
        rate: 4
        // The status picture does not move.
        running: root.kind !== "status"
    }

    Rectangle {
        anchors.centerIn: parent
        width: 0.9 * root.s
        height: width
        radius: width / 2
        color: Qt.rgba(0xE8 / 255, 0x12 / 255, 0x35 / 255, 0.07)
    }
    Rectangle {
        anchors.centerIn: parent
        width: 0.62 * root.s
        height: width
        radius: width / 2
        color: Qt.rgba(0xE8 / 255, 0x12 / 255, 0x35 / 255, 0.06)
    }

    Loader {
        anchors.fill: parent
        sourceComponent: root.kind === "status" ? statusArt
                       : root.kind === "calls" ? callsArt
                       : root.kind === "contacts" ? contactsArt : chatArt
    }

    component BrandGradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Brand.accentLight }
        GradientStop { position: 1; color: "#D01030" }
    }

    component Icon: Image {
        property real side
        width: side
        height: side
        sourceSize: Qt.size(Math.ceil(side), Math.ceil(side))
        smooth: true
    }

    // A disc that casts a soft shadow, baked once for its size.
    component ShadowDisc: Rectangle {
        id: disc
        property color shadowColor
        property real shadowY
        property real blur
        radius: width / 2
        SoftShadow {
            anchors.fill: parent
            z: -1
            radius: disc.radius
            color: disc.shadowColor
            offsetY: disc.shadowY
            blur: disc.blur
        }
    }

    Component {
        id: statusArt
        Item {
            Repeater {
                model: [[0.78, Brand.accentLight], [0.62, "#FF9F0A"], [0.46, Brand.accent]]
                delegate: Rectangle {
                    required property var modelData
                    anchors.centerIn: parent
                    width: modelData[0] * root.s
                    height: width
                    radius: width / 2
                    color: "transparent"
                    border.width: 3
                    border.color: modelData[1]
                    opacity: 0.55
                }
            }
            Rectangle {
                anchors.centerIn: parent
                width: 0.3 * root.s
                height: width
                radius: width / 2
                gradient: BrandGradient {}
                Icon {
                    anchors.centerIn: parent
                    side: 0.15 * root.s
                    source: "icons/sparkle.svg"
                }
            }
        }
    }

    Component {
        id: callsArt
        Item {
            Repeater {
                model: 3
                delegate: Rectangle {
                    required property int index
                    readonly property real q: (root.v + index / 3) % 1
                    anchors.centerIn: parent
                    width: (0.3 + 0.55 * q) * root.s
                    height: width
                    radius: width / 2
                    color: "transparent"
                    border.width: 2
                    border.color: root.accent
                    opacity: 0.55 * (1 - q)
                }
            }
            ShadowDisc {
                anchors.centerIn: parent
                width: 0.34 * root.s
                height: width
                color: root.accent
                shadowColor: Qt.rgba(0xE8 / 255, 0x12 / 255, 0x35 / 255, 0.4)
                shadowY: 8
                blur: 18
            }
            Icon {
                anchors.centerIn: parent
                side: 0.17 * root.s
                source: "icons/phone.svg"
                rotation: 0.18 * Math.sin(3 * root.a) * 180 / Math.PI
            }
        }
    }

    Component {
        id: contactsArt
        Item {
            component Badge: Item {
                property color tone
                property real diameter
                width: diameter
                height: diameter
                ShadowDisc {
                    anchors.fill: parent
                    color: parent.tone
                    shadowColor: Qt.rgba(parent.tone.r, parent.tone.g, parent.tone.b, 0.35)
                    shadowY: 6
                    blur: 14
                }
                Icon {
                    anchors.centerIn: parent
                    side: 0.58 * parent.diameter
                    source: "icons/person.svg"
                }
            }
            Badge {
                tone: "#0A84FF"
                diameter: 0.26 * root.s
                x: 0.14 * root.s
                y: 0.34 * root.s + root.b
            }
            Badge {
                tone: "#34C759"
                diameter: 0.26 * root.s
                x: root.s - 0.14 * root.s - diameter
                y: 0.34 * root.s - root.b
            }
            Badge {
                tone: root.accent
                diameter: 0.34 * root.s
                x: (root.s - diameter) / 2
                y: 0.16 * root.s + root.b / 2
            }
        }
    }

    Component {
        id: chatArt
        Item {
            Rectangle {
                id: card
                anchors.centerIn: parent
                width: 0.72 * root.s
                height: 0.62 * root.s
                radius: 0.09 * root.s
                color: "white"
                rotation: (0.01 * Math.sin(root.a) - 0.05) * 180 / Math.PI
                antialiasing: true
                SoftShadow {
                    anchors.fill: parent
                    z: -1
                    radius: card.radius
                    color: Qt.rgba(0, 0, 0, 0.14)
                    offsetY: 14
                    blur: 28
                }

                Column {
                    x: 0.05 * root.s
                    y: 0.05 * root.s
                    width: card.width - 0.1 * root.s
                    Row {
                        spacing: 0.03 * root.s
                        Rectangle {
                            width: 0.09 * root.s
                            height: width
                            radius: width / 2
                            gradient: BrandGradient {}
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 0.22 * root.s
                            height: 6
                            radius: 4
                            color: Qt.rgba(0xE8 / 255, 0x12 / 255, 0x35 / 255, 0.25)
                        }
                    }
                    Item { width: 1; height: 0.05 * root.s }
                    Rectangle { width: 0.34 * root.s; height: 0.07 * root.s; radius: 0.035 * root.s; color: Brand.field }
                    Item { width: 1; height: 0.025 * root.s }
                    Rectangle {
                        anchors.right: parent.right
                        width: 0.3 * root.s
                        height: 0.07 * root.s
                        radius: 0.035 * root.s
                        color: root.accent
                    }
                    Item { width: 1; height: 0.025 * root.s }
                    Rectangle { width: 0.26 * root.s; height: 0.07 * root.s; radius: 0.035 * root.s; color: Brand.field }
                }
            }

            Item {
                id: bubble
                width: 0.12 * root.s + 3 * 0.051 * root.s
                height: 0.09 * root.s + 0.051 * root.s
                x: root.s - 0.02 * root.s - width
                y: root.s - (0.12 * root.s - root.b) - height
                Rectangle {
                    id: bubbleFill
                    anchors.fill: parent
                    radius: 0.08 * root.s
                    color: root.accent
                    SoftShadow {
                        anchors.fill: parent
                        z: -1
                        radius: bubbleFill.radius
                        color: Qt.rgba(0xE8 / 255, 0x12 / 255, 0x35 / 255, 0.4)
                        offsetY: 8
                        blur: 18
                    }
                }
                Row {
                    x: 0.06 * root.s
                    y: 0.045 * root.s
                    Repeater {
                        model: 3
                        delegate: Item {
                            required property int index
                            width: 0.051 * root.s
                            height: width
                            Rectangle {
                                anchors.centerIn: parent
                                width: 0.035 * root.s
                                height: width
                                radius: width / 2
                                color: "white"
                                opacity: 0.55 + 0.45 * Math.max(0, Math.sin(2 * root.a - 0.9 * index))
                            }
                        }
                    }
                }
            }

            Icon {
                side: 0.12 * root.s
                x: root.s - 0.08 * root.s - side
                y: 0.04 * root.s + root.b
                source: "icons/sparkle_accent.svg"
                opacity: 0.75
            }
            Icon {
                side: 0.09 * root.s
                x: 0.02 * root.s
                y: root.s - (0.1 * root.s - root.b) - side
                source: "icons/heart.svg"
                opacity: 0.5
            }
        }
    }
}
