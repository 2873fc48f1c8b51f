import QtQuick
import Kestrivel.Chat
import Kestrivel.Theme
import Kestrivel.Widgets

// The in-chat search under the header: the field filters the open conversation's messages.
Item {
    id: searchBox

    required property ChatPaneController ctl

    // Opens or closes the search, always with an empty field; an opened one takes the focus.
    function toggle() {
        ctl.toggleSearch();
        searchField.text = "";
        if (ctl.searchOpen)
            searchField.forceActiveFocus();
    }

    height: ctl.searchOpen ? 56 : 0
    clip: true
    Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

    Rectangle {
        anchors.fill: parent
        color: "#D9FFFFFF"
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 10
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        radius: 12
        color: Brand.field

        Glyph {
            id: lens
            outlines: "chat"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 18
            color: Brand.sub
        }
        TextInput {
            id: searchField
            objectName: "chat.searchField"
            Accessible.name: "Search in this chat"
            cursorDelegate: Caret {}
            anchors.left: lens.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            enabled: ctl.searchOpen
            clip: true
            selectByMouse: true
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 14
            Text {
                anchors.fill: parent
                visible: searchField.text.length === 0
                text: "Search in this chat"
                color: Brand.sub
                font: searchField.font
                elide: Text.ElideRight
            }
            onTextChanged: ctl.setSearchText(text)
        }
    }
}
