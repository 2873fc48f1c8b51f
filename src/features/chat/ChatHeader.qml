import QtQuick
import Kestrivel.Chat
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Widgets

// The open conversation's header, frosted over the list: back, the face and title with the subtitle, the call,
// search and about buttons.
Item {
    id: header

    required property Item pane
    required property ChatPaneController ctl
    // What the header frosts.
    required property Item messageList

    // The search button: the pane opens or closes the in-chat search.
    signal searchToggled()

    height: 68

    CallOperations { id: callOps; controller: header.pane.appState.calls }
    WaCallOperations { id: waCallOps; controller: header.pane.appState.waCalls }

    ShaderEffectSource {
        id: under
        visible: false
        sourceItem: header.messageList
        sourceRect: Qt.rect(0, 0, header.width, header.height)
        // A quarter of the size, blurred and scaled up: under the tint a blur this wide looks the same for a
        // sixteenth of the work.
        textureSize: Qt.size(Math.max(1, header.width / 4), Math.max(1, header.height / 4))
        // Blurred again only when the list under it moved or changed, not on every frame of the window.
        live: false
        Connections {
            target: header.messageList
            function onContentYChanged() { under.scheduleUpdate(); }
            function onContentHeightChanged() { under.scheduleUpdate(); }
            function onCountChanged() { under.scheduleUpdate(); }
            function onWidthChanged() { under.scheduleUpdate(); }
        }
    }
    // The frost and its tint kept as one picture, drawn again only when the blur under it is: a frame of the
    // window then draws one texture, a texel to a pixel, instead of the blur scaled up and the tint over it.
    Item {
        anchors.fill: parent
        layer.enabled: true
        Blur {
            anchors.fill: parent
            source: under
            downscale: 4
            deviation: 2.5
            radius: 6
        }
        Rectangle {
            anchors.fill: parent
            color: "#D9FFFFFF"
        }
    }
    Rectangle {
        width: parent.width
        height: 1
        anchors.bottom: parent.bottom
        color: "#14000000"
    }

    Row {
        id: leftSide
        x: 12
        height: parent.height
        spacing: 8

        Item {
            objectName: "chat.back"
            Accessible.role: Accessible.Button
            Accessible.name: "Back"
            visible: pane.showBack
            width: 32
            height: parent.height
            Glyph { outlines: "chat"; anchors.centerIn: parent; name: "back"; size: 24; stroke: 2.2; color: pane.accent }
            TapHandler { onTapped: pane.appState.navigation.clearSelection() }
        }
    }

    Item {
        id: titleBlock
        objectName: "chat.title"
        Accessible.role: Accessible.Button
        Accessible.name: ctl.title
        anchors.left: leftSide.right
        anchors.leftMargin: pane.showBack ? 4 : 4
        anchors.right: buttons.left
        anchors.rightMargin: 8
        height: parent.height

        Avatar {
            id: face
            anchors.verticalCenter: parent.verticalCenter
            size: 42
            name: ctl.title
            photoUrl: ctl.avatar
            dotColor: ctl.live ? Brand.online : "transparent"
        }
        Column {
            anchors.left: face.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Row {
                width: parent.width
                spacing: 4
                Text {
                    id: titleText
                    objectName: "chat.title.text"
                    width: Math.min(implicitWidth, parent.width - (seal.visible ? seal.width + 4 : 0))
                    text: ctl.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Brand.fg
                    font.family: Brand.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                }
                Glyph {
                    id: seal
                    outlines: "chat"
                    objectName: "chat.title.verified"
                    visible: ctl.verified
                    anchors.verticalCenter: titleText.verticalCenter
                    name: "seal"
                    filled: true
                    size: 16
                    color: "#1D9BF0"
                }
            }
            Text {
                id: subtitleText
                objectName: "chat.subtitle"
                visible: text !== ""
                width: parent.width
                text: ctl.subtitle
                elide: Text.ElideRight
                color: ctl.live ? Brand.online : Brand.sub
                font.family: Brand.fontFamily
                font.pixelSize: 13
                Behavior on color { ColorAnimation { duration: 220 } }
            }
        }
        TapHandler { onTapped: pane.appState.navigation.toggleInfo() }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        HeaderButton {
            objectName: "chat.waCall"
            visible: ctl.showWaCall
            glyph: "phone"
            tip: "WhatsApp voice call"
            tint: "#2425D366"
            glyphColor: "#1DA851"
            onClicked: waCallOps.dial(ctl.waPhone, ctl.avatar, ctl.title).then(function (error) {
                if (error !== undefined && error !== null)
                    pane.snack(error);
            })
        }
        HeaderButton {
            objectName: "chat.call"
            visible: ctl.showVoiceCall
            glyph: "phone"
            tip: "Voice call"
            tint: Qt.rgba(pane.accent.r, pane.accent.g, pane.accent.b, 0.10)
            glyphColor: pane.accent
            onClicked: callOps.start(ctl.avatar, ctl.title, ctl.otherUserId,
                                     ctl.convId).then(function (error) {
                if (error !== undefined && error !== null)
                    pane.snack(error);
            })
        }
        HeaderButton {
            objectName: "chat.search"
            glyph: "search"
            tip: "Search in chat"
            tint: ctl.searchOpen ? Qt.rgba(pane.accent.r, pane.accent.g, pane.accent.b, 0.10) : "#F2F3F6"
            glyphColor: ctl.searchOpen ? pane.accent : Brand.sub
            onClicked: header.searchToggled()
        }
        HeaderButton {
            objectName: "chat.about"
            glyph: "info"
            tip: "About"
            filled: pane.appState.navigation.infoOpen
            tint: pane.appState.navigation.infoOpen ? Qt.rgba(pane.accent.r, pane.accent.g, pane.accent.b, 0.10) : "#F2F3F6"
            glyphColor: pane.appState.navigation.infoOpen ? pane.accent : Brand.sub
            onClicked: pane.appState.navigation.toggleInfo()
        }
    }
}
