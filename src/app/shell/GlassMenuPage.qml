import QtQuick
import Kestrivel.Shell
import Qt5Compat.GraphicalEffects
import Kestrivel.Theme

// The open frosted menu: a barrier over the window and the card, placed by the anchor and sprung open from the
// corner nearest it.
ShellRoute {
    id: route

    required property rect anchor
    // The menu's own copy of the entries (Shell makes it), kept while the menu closes.
    required property var entries
    required property bool alignRight
    required property real menuWidth
    // GlassMenuButton dims the window behind its menu; a menu opened at a point does not.
    required property bool dimmed
    required property int duration

    readonly property point anchorTopLeft: route.mapFromItem(null, anchor.x, anchor.y)
    readonly property var placement: Shell.placeGlassMenu(Qt.rect(anchorTopLeft.x, anchorTopLeft.y, anchor.width,
                                                                  anchor.height),
                                                          entries, alignRight, menuWidth,
                                                          Qt.size(route.width, route.height))
    readonly property color textColor: Brand.fg

    objectName: "glassMenu"
    anchors.fill: parent

    // The toolkit's plain fade of the whole route follows the route's animation.
    opacity: 0

    // The barrier takes the hover too: nothing under an open menu stays hovered or keeps its tooltip.
    MouseArea {
        objectName: "glassMenu.barrier"
        anchors.fill: parent
        hoverEnabled: true
        Accessible.name: "Dismiss"
        Accessible.role: Accessible.Button
        onClicked: route.dismiss()
        Rectangle {
            anchors.fill: parent
            color: route.dimmed ? Qt.rgba(0, 0, 0, 0.10) : "transparent"
        }
    }

    Item {
        id: card
        objectName: "glassMenu.card"
        x: route.placement.left
        y: route.placement.upwards ? route.placement.edge - height : route.placement.edge
        width: route.menuWidth
        height: rows.implicitHeight
        scale: 0.55
        opacity: 0
        transformOrigin: route.placement.upwards
                         ? (route.alignRight ? Item.BottomRight : Item.BottomLeft)
                         : (route.alignRight ? Item.TopRight : Item.TopLeft)

        RectangularGlow {
            x: 0
            y: 12
            width: card.width
            height: card.height
            glowRadius: 30
            spread: 0
            cornerRadius: 22 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.20)
        }

        Item {
            id: glass
            anchors.fill: parent
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: card.width; height: card.height; radius: 22 }
            }

            // Whatever the page stack shows under the card, blurred (about sigma 24, sampled at half the size).
            ShaderEffectSource {
                id: under
                // The card's unscaled place; the blurred picture scales with the card while it springs open.
                readonly property point origin: Shell.blurSource(route)
                                                ? route.mapToItem(Shell.blurSource(route), card.x, card.y)
                                                : Qt.point(0, 0)
                visible: false
                sourceItem: Shell.blurSource(route)
                sourceRect: Qt.rect(origin.x, origin.y, card.width, card.height)
                textureSize: Qt.size(Math.max(1, card.width / 2), Math.max(1, card.height / 2))
                live: true
            }
            FastBlur {
                visible: under.sourceItem !== null
                anchors.fill: parent
                source: under
                radius: 56
            }

            LinearGradient {
                anchors.fill: parent
                start: Qt.point(0, 0)
                end: Qt.point(width, height)
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.84) }
                    GradientStop { position: 1; color: Qt.rgba(0xF2 / 255, 0xF2 / 255, 0xF7 / 255, 0.80) }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 22
                color: "transparent"
                border.width: 0.8
                border.color: Qt.rgba(1, 1, 1, 0.85)
            }

            Column {
                id: rows
                width: card.width
                Repeater {
                    model: route.entries
                    delegate: Column {
                        id: slot
                        required property var modelData
                        required property int index
                        width: rows.width
                        // The 0.6 divider keeps its place; its line is at least one device pixel, which a
                        // thinner one between two pixel centres would not get.
                        Item {
                            visible: slot.index > 0
                            width: parent.width
                            height: 0.6
                            Rectangle {
                                objectName: "glassMenu.divider" + slot.index
                                x: 16
                                width: parent.width - 16
                                height: Math.max(0.6, 1 / Screen.devicePixelRatio)
                                color: route.textColor
                                opacity: 0.10
                            }
                        }
                        GlassMenuRow {
                            objectName: "glassMenu.entry" + slot.index
                            width: slot.width
                            entry: slot.modelData
                            textColor: route.textColor
                            onTapped: route.close(slot.modelData.value)
                        }
                    }
                }
            }
        }
    }

    ParallelAnimation {
        id: opening
        running: true
        NumberAnimation { target: route; property: "opacity"; from: 0; to: 1; duration: route.duration }
        NumberAnimation {
            target: card; property: "scale"; from: 0.55; to: 1; duration: route.duration
            easing.type: Easing.BezierSpline; easing.bezierCurve: [0.18, 1.12, 0.32, 1.0, 1, 1]
        }
        NumberAnimation {
            target: card; property: "opacity"; from: 0; to: 1; duration: route.duration * 0.55
            easing.type: Easing.OutQuad
        }
    }

    // Closing runs the opening's curves backwards: ease-in-cubic for the scale, ease-in for the fade.
    ParallelAnimation {
        id: closingAnimation
        NumberAnimation { target: route; property: "opacity"; to: 0; duration: route.duration }
        NumberAnimation { target: card; property: "scale"; to: 0.55; duration: route.duration; easing.type: Easing.OutCubic }
        NumberAnimation { target: card; property: "opacity"; to: 0; duration: route.duration; easing.type: Easing.OutQuad }
        onFinished: route.finish()
    }

    onClosingChanged: {
        opening.stop();
        closingAnimation.start();
    }
}
