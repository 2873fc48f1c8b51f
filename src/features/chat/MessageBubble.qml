import QtQuick
import Kestrivel.Widgets
import Kestrivel.Chat
import Kestrivel.Media
import Kestrivel.Shell
import Kestrivel.Theme

// One message of the open conversation: a centred line for a system message, else a bubble on its sender's side
// with its parts, the footer, the reactions below and the hover actions beside it. Every change goes through
// the pane.
Item {
    id: row

    required property ChatPaneController controller
    required property color accent
    required property bool whatsApp
    required property bool isGroupChat

    // Local ids are below -2^31 (minus the time in microseconds): a JavaScript number holds them exactly.
    required property real msgId
    required property int senderId
    required property string type
    required property date createdAt
    required property string content
    required property string fileUrl
    required property string fileName
    required property string senderName
    required property string status
    required property bool deleted
    required property bool viaLan
    // 0: not a reply.
    required property real replyToId
    required property string replyContent
    required property string replySenderName
    required property string replyType
    // [{emoji, users: [user id]}] in first-seen order.
    required property var reactions
    required property int duration
    required property bool edited
    required property bool starred
    required property bool isAudio
    required property bool isCall
    required property bool isSystem

    signal replyRequested(real msgId)
    signal reactRequested(real msgId, string emoji)
    signal photoOpened(string url, string title)

    readonly property bool mine: senderId === controller.myId
    readonly property var actions: ChatRules.actionsOf(msgId, mine, type, deleted)
    readonly property string body: ChatRules.bubbleBody(type, deleted, content)
    readonly property var mediaMark: ChatRules.placeholderOf(body)
    readonly property var chips: ChatRules.chipsOf(reactions, controller.myId)
    readonly property bool hovered: line.hovered
    readonly property bool hasFile: fileUrl !== ""
    readonly property bool linked: body !== "" && !mediaMark.shown && LinkRules.hasLinks(body)
    readonly property string previewUrl: type === "text" && !deleted ? LinkRules.firstUrlOf(body) : ""
    readonly property real maxBubble: Math.min(520, width - 120)
    readonly property real innerMax: maxBubble - 24

    objectName: "chat.message." + msgId
    Accessible.name: body !== "" ? body : ChatRules.footerTime(createdAt)
    Accessible.role: Accessible.ListItem
    implicitHeight: isSystem ? systemLine.height + 12 : frame.height + (chips.length > 0 ? 18 : 0) + 6

    // The line of the message, the full width: hovering anywhere over it shows the actions.
    HoverHandler {
        id: line
        enabled: !row.isSystem
    }

    Loader {
        id: systemLine
        active: row.isSystem
        anchors.centerIn: parent
        sourceComponent: Text {
            objectName: "chat.message.system"
            width: Math.min(implicitWidth, row.width - 40)
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: row.content
            textFormat: Text.PlainText
            color: Brand.sub
            font.family: Brand.fontFamily
            font.pixelSize: 13
        }
    }

    Item {
        id: frame
        visible: !row.isSystem
        width: bubble.width
        height: bubble.height
        x: row.mine ? row.width - width - 16 : 16
        y: 3
        opacity: 0
        transformOrigin: row.mine ? Item.BottomRight : Item.BottomLeft
        transform: Translate { id: slide }

        // The bubble: the corner on the sender's side at the bottom is barely rounded.
        Item {
            id: bubble
            objectName: "chat.message." + row.msgId + ".bubble"
            width: Math.min(row.maxBubble, parts.width + 24)
            height: parts.height + 16
            // Marks stacked far above or below a letter stay inside the bubble.
            clip: true

            BubbleShape {
                anchors.fill: parent
                radius: 18
                tailRadius: 4
                tailRight: row.mine
                color: !row.mine ? "white" : row.whatsApp ? "#C6F3D3" : "#FAC3CC"
                endColor: !row.mine ? "white" : row.whatsApp ? "#E3FBEA" : "#FCE0E5"
            }

            // Each optional part is made only for a message that shows it; a plain text without an address is
            // one plain text until the line is first hovered, when it becomes selectable.
            Column {
                id: parts
                x: 12
                y: 8
                spacing: 6
                width: Math.min(row.innerMax, Math.max(footer.width, childrenWidth()))

                function childrenWidth() {
                    var w = 0;
                    for (var i = 0; i < children.length; ++i) {
                        var c = children[i];
                        if (c.visible && c !== footerBox && c.naturalWidth !== undefined)
                            w = Math.max(w, c.naturalWidth);
                    }
                    return w;
                }

                Loader {
                    readonly property real naturalWidth: item ? item.implicitWidth : 0
                    active: row.isGroupChat && !row.mine && row.senderName !== ""
                    visible: active
                    sourceComponent: Text {
                        objectName: "chat.message." + row.msgId + ".sender"
                        width: Math.min(implicitWidth, row.innerMax)
                        elide: Text.ElideRight
                        text: row.senderName
                        textFormat: Text.PlainText
                        color: row.accent
                        font.family: Brand.fontFamily
                        font.pixelSize: 13
                        font.bold: true
                    }
                }

                // The loader's width is the column's, so the quote's wrapped text follows the column and never
                // the other way round; its natural width is the unwrapped one.
                Loader {
                    readonly property real naturalWidth: item ? Math.min(row.innerMax, item.implicitWidth) : 0
                    active: row.replyToId !== 0 && !row.deleted
                    visible: active
                    width: parts.width
                    sourceComponent: QuoteBox {
                        objectName: "chat.message." + row.msgId + ".quote"
                        accent: row.accent
                        name: row.replySenderName === "" ? "Message" : row.replySenderName
                        text: ChatRules.replyQuote(row.replyType, row.replyContent)
                    }
                }

                Loader {
                    readonly property real naturalWidth: item ? item.implicitWidth : 0
                    active: row.deleted
                    visible: active
                    sourceComponent: Row {
                        objectName: "chat.message." + row.msgId + ".deleted"
                        spacing: 6
                        Glyph { outlines: "chat"; name: "noEntry"; size: 16; color: Brand.sub; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: "This message was deleted"
                            font.italic: true
                            color: Brand.sub
                            font.family: Brand.fontFamily
                            font.pixelSize: 14
                        }
                    }
                }

                Loader {
                    readonly property real naturalWidth: item ? item.implicitWidth : 0
                    active: !row.deleted && row.isCall
                    visible: active
                    sourceComponent: CallCard {
                        objectName: "chat.message." + row.msgId + ".call"
                        card: ChatRules.callCardOf(row.content, row.mine)
                        accent: row.accent
                    }
                }

                Loader {
                    readonly property real naturalWidth: Math.min(300, row.innerMax)
                    active: !row.deleted && row.type === "image" && row.hasFile
                    visible: active
                    sourceComponent: BubblePhoto {
                        message: row
                    }
                }

                Loader {
                    readonly property real naturalWidth: 260
                    active: !row.deleted && row.isAudio && row.hasFile
                    visible: active
                    sourceComponent: VoicePlayer {
                        objectName: "chat.message." + row.msgId + ".voice"
                        Accessible.name: "Voice message"
                        width: 260
                        url: row.fileUrl
                        seconds: row.duration
                        accent: row.accent
                    }
                }

                Loader {
                    readonly property real naturalWidth: item ? Math.min(row.innerMax, item.implicitWidth) : 0
                    active: !row.deleted && (row.type === "video" || row.type === "file") && row.hasFile
                    visible: active
                    sourceComponent: FileChip {
                        readonly property bool video: row.type === "video"
                        objectName: "chat.message." + row.msgId + (video ? ".video" : ".file")
                        width: Math.min(parts.width, implicitWidth)
                        glyph: video ? "video" : "doc"
                        label: row.fileName ? row.fileName : video ? "Video" : "File"
                        accent: row.accent
                        onOpened: row.controller.openExternally(row.fileUrl)
                    }
                }

                Loader {
                    readonly property real naturalWidth: item ? Math.min(row.innerMax, item.implicitWidth) : 0
                    active: row.mediaMark.shown
                    visible: active
                    sourceComponent: MediaMark {
                        message: row
                    }
                }

                // The text with its web and e-mail addresses as links; everything else stays plain text.
                Loader {
                    id: textBody
                    readonly property real naturalWidth: item ? item.naturalWidth : 0
                    active: row.body !== "" && !row.mediaMark.shown
                    visible: active
                    sourceComponent: row.linked || row.actionsWanted ? linkedText : plainText
                }

                // The preview of the first web address of a text message.
                Loader {
                    // The card holds no place while the address has no preview.
                    readonly property bool shown: item !== null && (item.controller.loading || item.controller.shown)
                    readonly property real naturalWidth: shown ? 300 : 0
                    active: row.previewUrl !== ""
                    visible: shown
                    sourceComponent: LinkPreviewCard {
                        objectName: "chat.message." + row.msgId + ".linkPreview"
                        url: row.previewUrl
                        cardWidth: Math.min(300, row.innerMax)
                        width: implicitWidth
                        height: implicitHeight
                        onDark: false
                    }
                }

                Item {
                    id: footerBox
                    width: parent.width
                    height: footer.height
                    BubbleFooter {
                        id: footer
                        anchors.right: parent.right
                        message: row
                    }
                }
            }
        }

        // Reactions hang over the lower edge, near the end on the sender's side.
        Loader {
            active: row.chips.length > 0
            y: bubble.height - 6
            x: row.mine ? Math.max(0, bubble.width - width - 12) : 12
            sourceComponent: ReactionChips {
                message: row
            }
        }
    }

    // Hover actions on the inner side of the bubble, made when the line is first hovered: most bubbles of a long
    // conversation are never hovered, and these with their menu would double what each one costs to make.
    property bool actionsWanted: false
    onHoveredChanged: if (hovered) actionsWanted = true
    Loader {
        id: actionsLoader
        anchors.fill: parent
        active: !row.isSystem && row.actionsWanted
        sourceComponent: BubbleActions {
            message: row
            frameItem: frame
            bubbleItem: bubble
        }
    }

    function openMore() {
        const entries = ChatRules.moreOf(msgId, type, content, starred, mine, deleted, status);
        if (entries.length === 0)
            return;
        const moreButton = actionsLoader.item.more;
        const p = moreButton.mapToItem(null, mine ? moreButton.width : 0, moreButton.height + 4);
        const width = 220;
        Shell.showGlassMenuAt(row, mine ? p.x - width : p.x, p.y, entries, width).then(function (value) {
            if (value !== undefined)
                controller.choose(msgId, value);
        });
    }

    // The failed mark's own menu: send again or drop.
    function openFailed(mark) {
        const p = mark.mapToItem(null, mark.width, mark.height + 4);
        const width = 160;
        Shell.showGlassMenuAt(row, mine ? p.x - width : p.x, p.y, ChatRules.failedMenu(), width).then(function (value) {
            if (value !== undefined)
                controller.choose(msgId, value);
        });
    }

    // The entry, once per message: fades in, slides from its side and grows about the corner on that side. Made
    // only for a message shown for the first time.
    Component {
        id: entry
        ParallelAnimation {
            running: true
            NumberAnimation { target: frame; property: "opacity"; from: 0; to: 1; duration: 460; easing.type: Easing.OutElastic }
            NumberAnimation { target: frame; property: "scale"; from: 0.86; to: 1; duration: 460; easing.type: Easing.OutElastic }
            NumberAnimation { target: slide; property: "x"; from: row.mine ? 26 : -26; to: 0; duration: 460; easing.type: Easing.OutElastic }
            NumberAnimation { target: slide; property: "y"; from: 10; to: 0; duration: 460; easing.type: Easing.OutElastic }
            onFinished: destroy()
        }
    }

    Component {
        id: plainText
        Text {
            id: plain
            // Measured unwrapped apart: a wrapped text's own implicit width follows its width.
            readonly property real naturalWidth: measure.implicitWidth + 2
            objectName: "chat.message." + row.msgId + ".text"
            width: Math.min(parts.width, naturalWidth)
            text: row.body
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 15
            Text {
                id: measure
                visible: false
                text: plain.text
                textFormat: Text.PlainText
                font: plain.font
            }
        }
    }
    Component {
        id: linkedText
        RichLinkText {
            objectName: "chat.message." + row.msgId + ".text"
            width: Math.min(parts.width, naturalWidth)
            text: row.body
            selectable: true
            color: Brand.fg
            selectionColor: Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.3)
            font.family: Brand.fontFamily
            font.pixelSize: 15
        }
    }

    Component.onCompleted: {
        if (!isSystem && controller.firstShow(msgId))
            entry.createObject(row);
        else
            frame.opacity = 1;
    }
}
