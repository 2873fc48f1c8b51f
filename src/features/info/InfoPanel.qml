import QtQuick
import Kestrivel.Info
import Kestrivel.App
import Kestrivel.Shell
import Kestrivel.Theme
import Kestrivel.Widgets

// The details of the selected conversation beside the chat: the contact, or the group with its description
// and members. Made afresh for every conversation.
Rectangle {
    id: panel

    required property AppState appState

    readonly property alias controller: ctl

    objectName: "info"
    Accessible.name: ctl.isGroup ? "Group info" : "Contact info"
    color: "white"

    InfoPanelController {
        id: ctl
        state: panel.appState
    }
    AppStateOperations { id: ops; state: panel.appState }
    CallOperations { id: callOps; controller: panel.appState.calls }

    Item {
        id: header
        width: parent.width
        height: 60
        Item {
            id: closeButton
            objectName: "info.close"
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            x: 10
            width: 40
            height: parent.height
            Glyph { outlines: "info"; anchors.centerIn: parent; name: "close"; size: 22; color: Brand.fg }
            TapHandler { onTapped: panel.appState.navigation.closeInfo() }
        }
        Text {
            objectName: "info.heading"
            anchors.left: closeButton.right
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: ctl.isGroup ? "Group info" : "Contact info"
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 17
            font.bold: true
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Brand.light.divider
        }
    }

    Flickable {
        id: body
        objectName: "info.body"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: column.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 20
            y: 24
            width: body.width - 40
            spacing: 14

            Avatar {
                objectName: "info.avatar"
                anchors.horizontalCenter: parent.horizontalCenter
                size: 112
                name: ctl.title
                photoUrl: ctl.avatar
                dotColor: ctl.online ? Brand.online : "transparent"
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                Text {
                    id: titleText
                    objectName: "info.title"
                    width: Math.min(implicitWidth, column.width - (seal.visible ? seal.width + 6 : 0))
                    text: ctl.title
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Brand.fg
                    font.family: Brand.fontFamily
                    font.pixelSize: 20
                    font.bold: true
                }
                Glyph {
                    id: seal
                    outlines: "info"
                    objectName: "info.verified"
                    visible: ctl.verified
                    anchors.verticalCenter: titleText.verticalCenter
                    name: "seal"
                    filled: true
                    size: 18
                    color: "#1D9BF0"
                }
            }

            Text {
                objectName: "info.subtitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: ctl.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Brand.sub
                font.family: Brand.fontFamily
                font.pixelSize: 14
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                InfoAction {
                    objectName: "info.voice"
                    glyph: "phone"
                    label: "Voice"
                    enabled: ctl.voiceEnabled
                    onTapped: callOps.start(ctl.avatar, ctl.title, ctl.otherUserId, ctl.convId).then(function (error) {
                        if (error !== undefined && error !== null)
                            Shell.showSnack(panel, error);
                    })
                }
                InfoAction {
                    objectName: "info.video"
                    glyph: "video"
                    label: "Video"
                    enabled: false
                }
                InfoAction {
                    objectName: "info.share"
                    visible: ctl.shareShown
                    glyph: "share"
                    label: "Share"
                    onTapped: {
                        if (ctl.copyProfileLink())
                            Shell.showSnack(panel, "Profile link copied", { duration: 4000 });
                    }
                }
                InfoAction {
                    objectName: "info.search"
                    visible: ctl.isGroup
                    glyph: "search"
                    label: "Search"
                    onTapped: panel.toggleSearch()
                }
            }

            Rectangle {
                width: parent.width
                height: 1
                color: Brand.light.divider
            }

            // ---- A group: description and members ----
            Column {
                objectName: "info.group"
                visible: ctl.isGroup
                width: parent.width
                spacing: 8

                Text {
                    text: "Description"
                    color: Brand.sub
                    font.family: Brand.fontFamily
                    font.pixelSize: 13
                    font.bold: true
                }
                Text {
                    objectName: "info.description"
                    readonly property bool blank: ctl.description.trim() === ""
                    width: parent.width
                    text: blank ? "No group description" : ctl.description
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: blank ? Brand.sub : Brand.fg
                    font.family: Brand.fontFamily
                    font.pixelSize: 15
                }
                Item { width: 1; height: 6 }
                Item {
                    width: parent.width
                    height: 28
                    Text {
                        objectName: "info.memberCount"
                        anchors.verticalCenter: parent.verticalCenter
                        text: ctl.memberCount + " members"
                        color: Brand.sub
                        font.family: Brand.fontFamily
                        font.pixelSize: 13
                        font.bold: true
                    }
                    Item {
                        objectName: "info.memberSearch"
                        Accessible.role: Accessible.Button
                        Accessible.name: "Search members"
                        anchors.right: parent.right
                        width: 28
                        height: 28
                        Glyph { outlines: "info"; anchors.centerIn: parent; name: "search"; size: 18; color: Brand.sub }
                        TapHandler { onTapped: panel.toggleSearch() }
                    }
                }
                Rectangle {
                    visible: ctl.searchOpen
                    width: parent.width
                    height: 40
                    radius: 10
                    color: Brand.field
                    Glyph {
                        id: lens
                        outlines: "info"
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"
                        size: 16
                        color: Brand.sub
                    }
                    TextInput {
                        id: memberField
                        objectName: "info.memberQuery"
                        Accessible.name: "Search members"
                        cursorDelegate: Caret {}
                        anchors.left: lens.right
                        anchors.leftMargin: 8
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        clip: true
                        selectByMouse: true
                        color: Brand.fg
                        font.family: Brand.fontFamily
                        font.pixelSize: 14
                        onTextChanged: ctl.setQuery(text)
                        Text {
                            anchors.fill: parent
                            visible: memberField.text.length === 0
                            text: "Search members"
                            color: Brand.sub
                            font: memberField.font
                        }
                    }
                }
                IosSpinner {
                    objectName: "info.loading"
                    visible: ctl.loading
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 20
                    height: 20
                    strokeWidth: 2
                    color: Brand.sub
                }
                Repeater {
                    model: ctl.members
                    InfoMember {
                        width: column.width
                        controller: ctl
                        operations: ops
                    }
                }
            }

            // ---- A contact: about and phone ----
            Column {
                objectName: "info.contact"
                visible: !ctl.isGroup
                width: parent.width
                spacing: 8

                Text {
                    text: "About"
                    color: Brand.sub
                    font.family: Brand.fontFamily
                    font.pixelSize: 13
                    font.bold: true
                }
                TextEdit {
                    objectName: "info.about"
                    width: parent.width
                    text: ctl.aboutText
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: Brand.fg
                    font.family: Brand.fontFamily
                    font.pixelSize: 15
                }
                Item { width: 1; height: 6; visible: ctl.phone !== "" }
                Text {
                    visible: ctl.phone !== ""
                    text: "Phone"
                    color: Brand.sub
                    font.family: Brand.fontFamily
                    font.pixelSize: 13
                    font.bold: true
                }
                TextEdit {
                    objectName: "info.phone"
                    visible: ctl.phone !== ""
                    width: parent.width
                    text: ctl.phone
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    color: Brand.fg
                    font.family: Brand.fontFamily
                    font.pixelSize: 15
                }
            }
        }
    }

    function toggleSearch() {
        ctl.toggleSearch();
        if (ctl.searchOpen)
            memberField.forceActiveFocus();
    }
}
