import QtQuick
import Kestrivel.Chat
import Kestrivel.Composer
import Kestrivel.App
import Kestrivel.Shell
import Kestrivel.Theme
import Kestrivel.Widgets

// The open conversation: the frosted header, the in-chat search, the messages with the newest at the bottom,
// the reply or edit bar and, at the bottom, the composer's place. Made afresh for every conversation.
Item {
    id: pane

    required property AppState appState
    // The narrow layout: the pane stands in for the list and has a way back.
    property bool showBack: false
    // The messages shown; the state's selected messages unless given.
    property MessageListModel messages: appState.store.selectedMessages
    // Drawn once over sample messages, never seen (ChatPaneWarmup).
    property bool warmup: false

    readonly property bool whatsApp: UiFlags.whatsAppAccent
    readonly property color accent: Brand.accentFor(whatsApp)
    readonly property alias controller: ctl
    readonly property alias list: list
    // The composer fills this slot; it reads the edit in progress from the ctl.
    readonly property alias composerSlot: composerSlot
    readonly property alias composer: composer
    readonly property alias smartReplies: smart

    // The composer asks for these: the snack bar, the list scrolled to its newest end.
    function snack(text) {
        Shell.showSnack(pane, text);
    }
    function toBottom() {
        list.atNewest = true;
        if (!list.visible || list.count === 0)
            return;
        const from = list.contentY;
        list.positionViewAtBeginning();
        const to = list.contentY;
        if (Math.abs(to - from) < 1)
            return;
        list.contentY = from;
        scroll.from = from;
        scroll.to = to;
        scroll.restart();
    }
    // The composer's text and focus are the composer's own; these tell it what the pane's actions want.
    signal composerTextRequested(string text)
    signal composerFocusRequested()

    objectName: warmup ? "chat.warmup" : "chat"
    Accessible.name: ctl.title

    ChatPaneController {
        id: ctl
        state: pane.appState
        messages: pane.messages
        warmup: pane.warmup
        onNotSent: (text, connect) => pane.showNotSent(text, connect)
        onEditStarted: text => {
            pane.composerTextRequested(text);
            pane.composerFocusRequested();
        }
        onTranslateAsked: text => pane.translate(text)
        onTranscribeAsked: id => pane.openSheet("Transcript", ops.aiTranscribe(id))
        onForwardAsked: (text, targets) => pane.forward(text, targets)
        onNotice: text => pane.snack(text)
    }
    AppStateOperations { id: ops; state: pane.appState }
    SmartReplyController {
        id: smart
        state: pane.appState
        convId: ctl.convId
        messages: pane.messages
        editing: ctl.editingId !== 0
        recording: composer.controller.recording
        onToBottom: pane.toBottom()
    }

    function showNotSent(text, connect) {
        const options = { duration: 8000, color: "#B91C1C" };
        if (connect) {
            options.persistent = true;
            options.actionText = "Connect";
            options.actionColor = "white";
            options.onAction = function () { ops.openPage(waConnectPage); };
        }
        Shell.showSnack(pane, text, options);
    }
    readonly property var waConnectPage: ({ source: "qrc:/qt/qml/Kestrivel/WhatsApp/WaConnectPage.qml",
                                            properties: { appState: pane.appState } })

    // The wallpaper and the messages, shown from a picture kept of them while they stand still (see Stillness):
    // on a software renderer, drawing them for every step of the background costs more than the rest of the frame.
    Item {
        id: still
        anchors.fill: parent

        Stillness {
            id: calm
            objectName: "chat.calm"
            watched: list
            moving: scroll.running
        }

        DoodleWallpaper {
            anchors.fill: parent
        }

        // ---- The message list, under the header so the header can frost it ----
        ListView {
            id: list
            objectName: "chat.list"
            Accessible.name: "Messages"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            // The gap above the composer is outside the list, so that its newest end is where the list ends.
            height: Math.max(0, bottomArea.y - 8)
            topMargin: header.height + searchBox.height + 8
            // Nothing shows through the bars and the composer below; the header frosts what is inside.
            clip: true
            visible: count > 0
            model: ctl.listModel
            verticalLayoutDirection: ListView.BottomToTop
            reuseItems: false
            cacheBuffer: 600
            boundsBehavior: Flickable.StopAtBounds

            delegate: Column {
                id: slot
                required property bool dayChip
                required property string dayText
                required property var model
                width: list.width

                // Made only above the first message of a day.
                Loader {
                    active: slot.dayChip
                    visible: active
                    width: parent.width
                    sourceComponent: DayChip {
                        objectName: "chat.day." + slot.dayText
                        text: slot.dayText
                    }
                }
                MessageBubble {
                    width: slot.width
                    controller: ctl
                    accent: pane.accent
                    whatsApp: pane.whatsApp
                    isGroupChat: ctl.isGroup
                    msgId: slot.model.msgId
                    senderId: slot.model.senderId
                    type: slot.model.type
                    createdAt: slot.model.createdAt
                    content: slot.model.content ?? ""
                    fileUrl: slot.model.fileUrl ?? ""
                    fileName: slot.model.fileName ?? ""
                    senderName: slot.model.senderName ?? ""
                    status: slot.model.status
                    deleted: slot.model.deleted
                    viaLan: slot.model.viaLan
                    replyToId: slot.model.replyToId ?? 0
                    replyContent: slot.model.replyContent ?? ""
                    replySenderName: slot.model.replySenderName ?? ""
                    replyType: slot.model.replyType ?? ""
                    reactions: slot.model.reactions
                    duration: slot.model.duration
                    edited: slot.model.edited
                    starred: slot.model.starred
                    isAudio: slot.model.isAudio
                    isCall: slot.model.isCall
                    isSystem: slot.model.isSystem
                    height: implicitHeight

                    onReplyRequested: id => {
                        ctl.reply(id);
                        pane.composerFocusRequested();
                    }
                    onReactRequested: (id, emoji) => ops.react(ctl.convId, id, emoji)
                    onPhotoOpened: (url, title) => pane.openPhoto(url, title)
                }
            }

            NumberAnimation {
                id: scroll
                target: list
                property: "contentY"
                duration: 260
                easing.type: Easing.OutCubic
                onFinished: list.pinNewest()
            }

            // The list stays at its newest end until the person scrolls away from it: as it opens and its rows
            // load or grow, the end is held; a message that arrives or is sent meanwhile scrolls into view.
            property bool atNewest: true
            property int shownCount: 0
            onMovementEnded: atNewest = atYEnd
            onContentHeightChanged: settle.restart()
            onHeightChanged: settle.restart()
            onCountChanged: settle.restart()
            function pinNewest() {
                if (atNewest && count > 0 && !scroll.running && !moving)
                    positionViewAtBeginning();
            }
            // Once the rows of this turn are laid out: more rows while at the end scroll to it, else the end is held.
            Timer {
                id: settle
                interval: 0
                onTriggered: {
                    const grew = list.count > list.shownCount && list.shownCount > 0;
                    list.shownCount = list.count;
                    if (list.atNewest && grew)
                        pane.toBottom();
                    else
                        list.pinNewest();
                }
            }
        }
    }

    StillPicture {
        objectName: "chat.stillPicture"
        source: still
        still: calm.still
    }

    // Without messages: the skeleton while the first ones load, else the empty line.
    BubbleSkeleton {
        objectName: "chat.skeleton"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomArea.top
        height: 320
        visible: list.count === 0 && ctl.loading
    }
    Text {
        objectName: "chat.empty"
        anchors.centerIn: parent
        visible: list.count === 0 && !ctl.loading
        text: "No messages yet — say hi"
        color: Brand.sub
        font.family: Brand.fontFamily
        font.pixelSize: 14
    }

    // ---- Header, frosted over the list ----
    ChatHeader {
        id: header
        objectName: "chat.header"
        width: parent.width
        pane: pane
        ctl: ctl
        messageList: list
        onSearchToggled: searchBox.toggle()
    }

    // ---- In-chat search ----
    ChatSearchBar {
        id: searchBox
        anchors.top: header.bottom
        width: parent.width
        ctl: ctl
    }

    // ---- The bottom: reply or edit bar, then the composer's place ----
    Column {
        id: bottomArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10

        // Suggested answers in a conversation with the assistant.
        // A collapsed bar is hidden, so that nothing of it is reported as showing.
        Item {
            width: parent.width
            height: smart.shown ? smartBar.implicitHeight : 0
            visible: height > 0
            clip: true
            Behavior on height { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
            SmartReplyBar {
                id: smartBar
                objectName: "chat.smartReplies"
                Accessible.name: "Suggested replies"
                anchors.bottom: parent.bottom
                width: parent.width
                controller: smart
                accent: pane.accent
            }
        }

        Item {
            id: barBox
            width: parent.width
            height: ctl.barShown ? replyBar.implicitHeight + 4 : 0
            visible: height > 0
            clip: true
            Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            ReplyBar {
                id: replyBar
                objectName: "chat.bar"
                Accessible.name: ctl.barTitle
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                width: parent.width
                accent: pane.accent
                title: ctl.barTitle
                text: ctl.barText
                onCloseRequested: {
                    if (ctl.closeBar())
                        pane.composerTextRequested("");
                }
            }
        }

        // The composer's place: the composer, or the recording bar while a voice note is recorded.
        Item {
            id: composerSlot
            objectName: "chat.composer"
            Accessible.name: "Composer"
            width: parent.width
            height: composer.implicitHeight
            Composer {
                id: composer
                anchors.fill: parent
                appState: pane.appState
                pane: pane
                whatsApp: pane.whatsApp
            }
        }
    }

    // The photo viewer opens over the whole window, above the home pane's own pages.
    function openPhoto(url, title) {
        Shell.openRoute(pane, "qrc:/qt/qml/Kestrivel/Media/ImageViewer.qml",
                        { url: url, title: title === null || title === undefined ? "" : title });
    }

    // ---- What a row's menu leaves to the pane ----
    function translate(text) {
        Shell.showGlassMenuAt(pane, pane.Window.width / 2 - 110, pane.Window.height / 2 - 200,
                              ChatRules.translateMenu(), 220).then(function (language) {
            if (language !== undefined)
                openSheet("Translation · " + language, ops.aiTranslate(text, language));
        });
    }
    function forward(text, targets) {
        Shell.showGlassMenuAt(pane, pane.Window.width / 2 - 140, pane.Window.height / 2 - 200, targets,
                              280).then(function (target) {
            if (target !== undefined)
                ctl.forward(target, text);
        });
    }

    property int sheetSerial: 0
    function openSheet(title, operation) {
        const serial = ++sheetSerial;
        sheet.title = title;
        sheet.result = "";
        sheet.running = true;
        sheet.open();
        operation.then(function (text) {
            if (serial !== pane.sheetSerial)
                return;
            sheet.result = text === undefined || text === null ? "" : String(text);
            sheet.running = false;
        });
    }

    ResultSheet {
        id: sheet
        controller: ctl
        accent: pane.accent
        onClosed: pane.sheetSerial++
    }
}
