import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrivel.App
import Kestrivel.Media
import Kestrivel.Theme
import Kestrivel.Widgets
import Kestrivel.Status

// Plays one poster's statuses on a card in the middle of the black page: a bar per status at the top, taps on
// the left and right halves for back and forth (links and the preview card take their own); it closes after the
// last one.
Item {
    id: viewer

    required property AppState appState
    required property statusGroup group
    required property var statuses
    // The page stack, handed over by the pane.
    property var pane: null
    readonly property alias controller: ctl

    objectName: "statusViewer"
    Accessible.name: "Status"

    StatusViewerController {
        id: ctl
        state: viewer.appState
        group: viewer.group
        statuses: viewer.statuses
        onFinished: {
            if (viewer.pane)
                viewer.pane.closeTop(undefined);
        }
    }

    Item {
        id: card
        objectName: "statusViewer.card"
        anchors.centerIn: parent
        width: 420
        height: 700
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: card.width; height: card.height; radius: 24 }
        }

        // Back and forth lie under the status: its text takes presses only on links and its preview card takes
        // its own, so taps on plain text and empty parts reach these.
        MouseArea {
            objectName: "statusViewer.previous"
            Accessible.name: "Previous"
            Accessible.role: Accessible.Button
            width: parent.width / 2
            height: parent.height
            onClicked: ctl.previous()
        }
        MouseArea {
            objectName: "statusViewer.next"
            Accessible.name: "Next"
            Accessible.role: Accessible.Button
            x: parent.width / 2
            width: parent.width / 2
            height: parent.height
            onClicked: ctl.next()
        }

        Repeater {
            model: ctl.statuses
            Item {
                id: slide
                required property int index
                required property var modelData
                readonly property bool current: index === ctl.index
                readonly property bool photo: StatusRules.showsPhoto(modelData)
                readonly property string content: modelData.content || ""
                objectName: "statusViewer.status." + index
                anchors.fill: parent
                opacity: current ? 1 : 0
                visible: opacity > 0
                // The status fading out takes no taps.
                enabled: current
                Behavior on opacity { NumberAnimation { duration: 250 } }

                Rectangle {
                    anchors.fill: parent
                    color: StatusRules.cardColor(slide.modelData)
                }

                Column {
                    visible: slide.photo
                    anchors.centerIn: parent
                    width: parent.width
                    spacing: 14
                    Item {
                        width: parent.width
                        height: picture.status === Image.Ready
                                ? Math.min(card.height - 180, width * picture.implicitHeight / Math.max(1, picture.implicitWidth))
                                : 120
                        Image {
                            id: picture
                            objectName: "statusViewer.photo." + slide.index
                            anchors.fill: parent
                            visible: status === Image.Ready
                            source: slide.photo ? slide.modelData.mediaUrl : ""
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                            sourceSize.width: 840
                        }
                        Glyph {
                            outlines: "status"
                            objectName: "statusViewer.broken." + slide.index
                            anchors.centerIn: parent
                            visible: picture.status === Image.Error
                            name: "broken"
                            size: 56
                            stroke: 1.6
                            color: Qt.rgba(1, 1, 1, 0.54)
                        }
                    }
                    RichLinkText {
                        objectName: "statusViewer.caption." + slide.index
                        visible: slide.content.trim().length > 0
                        x: 24
                        width: parent.width - 48
                        horizontalAlignment: Text.AlignHCenter
                        text: slide.photo ? slide.content : ""
                        selectable: false
                        color: "white"
                        linkColor: "#BFE0FF"
                        font.family: Brand.fontFamily
                        font.pixelSize: 16
                    }
                }

                Column {
                    visible: !slide.photo
                    anchors.centerIn: parent
                    width: parent.width
                    spacing: 18
                    RichLinkText {
                        objectName: "statusViewer.text." + slide.index
                        x: 28
                        width: parent.width - 56
                        horizontalAlignment: Text.AlignHCenter
                        text: slide.photo ? "" : slide.content
                        selectable: false
                        color: "white"
                        linkColor: "#BFE0FF"
                        font.family: Brand.fontFamily
                        font.pixelSize: 28
                        font.weight: Font.Bold
                    }
                    // The preview of the text's first web address.
                    LinkPreviewCard {
                        objectName: "statusViewer.linkPreview." + slide.index
                        anchors.horizontalCenter: parent.horizontalCenter
                        url: slide.photo ? "" : LinkRules.firstUrlOf(slide.content)
                        cardWidth: 320
                        width: implicitWidth
                        height: implicitHeight
                        onDark: true

                        // Under the card: a tap on it opens the address and does not also reach back and
                        // forth. The placeholder lets taps through.
                        MouseArea {
                            z: -1
                            anchors.fill: parent
                            enabled: parent.controller.shown
                        }
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 110
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.35) }
                GradientStop { position: 1; color: "transparent" }
            }
        }

        Row {
            id: bars
            objectName: "statusViewer.bars"
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 4
            Repeater {
                model: ctl.count
                Rectangle {
                    required property int index
                    objectName: "statusViewer.bar." + index
                    width: (bars.width - bars.spacing * (ctl.count - 1)) / ctl.count
                    height: 3
                    radius: 1.5
                    color: Qt.rgba(1, 1, 1, 0.3)
                    Rectangle {
                        objectName: "statusViewer.barFill." + parent.index
                        width: parent.width * (ctl.fills[parent.index] || 0)
                        height: parent.height
                        radius: 1.5
                        color: "white"
                    }
                }
            }
        }

        Item {
            x: 12
            y: 26
            width: parent.width - 24
            height: 44
            Avatar {
                id: avatar
                objectName: "statusViewer.avatar"
                anchors.verticalCenter: parent.verticalCenter
                size: 36
                name: ctl.avatarName
                photoUrl: ctl.avatar
            }
            Text {
                objectName: "statusViewer.name"
                anchors.left: avatar.right
                anchors.leftMargin: 10
                anchors.right: closeButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: ctl.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.family: Brand.fontFamily
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            Rectangle {
                id: closeButton
                objectName: "statusViewer.close"
                Accessible.name: "Close"
                Accessible.role: Accessible.Button
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 38
                height: 38
                radius: 19
                color: closeArea.containsMouse ? Qt.rgba(1, 1, 1, 0.16) : "transparent"
                Glyph { outlines: "status"; color: "white"; stroke: 2; anchors.centerIn: parent; name: "close"; size: 22 }
                MouseArea {
                    id: closeArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: ctl.close()
                }
            }
        }
    }
}
