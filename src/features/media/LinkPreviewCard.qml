import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrivel.Media
import Kestrivel.Shell
import Kestrivel.Theme
import Kestrivel.Widgets

// The preview of a web address built by the service: the placeholder while it loads, then the picture, site,
// title and description; nothing (no space) when the address has no preview.
Item {
    id: card

    required property string url
    property real cardWidth: 300
    property bool onDark: false

    readonly property alias controller: ctl
    readonly property color tint: onDark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.05)
    readonly property color ink: onDark ? "white" : Brand.fg

    visible: ctl.loading || ctl.shown
    implicitWidth: visible ? cardWidth : 0
    implicitHeight: ctl.loading ? placeholder.height : ctl.shown ? box.height : 0
    Accessible.role: Accessible.Link
    Accessible.name: ctl.loading ? "Loading preview…" : ctl.title !== "" ? ctl.title : ctl.site

    LinkPreviewController {
        id: ctl
        url: card.url
    }

    Rectangle {
        id: placeholder
        objectName: card.objectName + ".loading"
        visible: ctl.loading
        width: card.cardWidth
        height: 56
        radius: 12
        color: card.tint
        Row {
            anchors.centerIn: parent
            spacing: 8
            IosSpinner {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                strokeWidth: 2
                color: card.onDark ? "white" : Brand.sub
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Loading preview…"
                color: card.onDark ? Qt.rgba(1, 1, 1, 0.8) : Brand.sub
                font.family: Brand.fontFamily
                font.pixelSize: 13
            }
        }
    }

    Pressable {
        id: box
        visible: ctl.shown
        width: card.cardWidth
        height: column.height
        onTapped: ctl.open()

        Rectangle {
            width: box.width
            height: column.height
            radius: 12
            color: card.tint
            clip: true

            Column {
                id: column
                width: parent.width
                bottomPadding: 10

                Image {
                    id: picture
                    objectName: card.objectName + ".image"
                    readonly property string address: LinkRules.webAddress(ctl.image)
                    visible: address !== "" && status !== Image.Error
                    width: parent.width
                    height: visible ? 150 : 0
                    source: address
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    clip: true
                    sourceSize.width: 600
                    // Its top corners follow the card's; the clip above is square.
                    layer.enabled: visible
                    layer.effect: OpacityMask { maskSource: pictureMask }
                }
                Item {
                    id: pictureMask
                    visible: false
                    width: picture.width
                    height: picture.height
                    clip: true
                    Rectangle {
                        width: parent.width
                        height: parent.height + radius
                        radius: 12
                    }
                }
                Item { width: 1; height: 8 }
                Text {
                    objectName: card.objectName + ".site"
                    visible: text !== ""
                    x: 12
                    width: parent.width - 24
                    text: ctl.site
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: card.ink
                    opacity: 0.6
                    font.family: Brand.fontFamily
                    font.pixelSize: 11
                    font.bold: true
                }
                Text {
                    objectName: card.objectName + ".title"
                    visible: text !== ""
                    x: 12
                    width: parent.width - 24
                    text: ctl.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    color: card.ink
                    font.family: Brand.fontFamily
                    font.pixelSize: 14
                    font.bold: true
                }
                Text {
                    objectName: card.objectName + ".description"
                    visible: text !== ""
                    x: 12
                    width: parent.width - 24
                    text: ctl.description
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    color: card.ink
                    opacity: 0.7
                    font.family: Brand.fontFamily
                    font.pixelSize: 13
                }
            }
        }
    }
}
