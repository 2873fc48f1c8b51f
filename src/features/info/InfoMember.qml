import QtQuick
import Kestrivel.Info
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Widgets

// One member of a group in the information panel: avatar, name and status line, the admin tag; a tap opens the
// direct chat with the member.
Item {
    id: member

    required property var modelData
    required property int index
    // The panel's controller and operations.
    required property InfoPanelController controller
    required property AppStateOperations operations

    objectName: "info.member" + index
    Accessible.role: Accessible.ListItem
    Accessible.name: modelData.name
    height: 56

    Avatar {
        id: face
        anchors.verticalCenter: parent.verticalCenter
        size: 40
        name: member.modelData.avatarName
        photoUrl: member.modelData.avatar
    }
    Column {
        anchors.left: face.right
        anchors.leftMargin: 12
        anchors.right: adminTag.visible ? adminTag.left : parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "info.member" + member.index + ".name"
            width: parent.width
            text: member.modelData.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Brand.fg
            font.family: Brand.fontFamily
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Text {
            visible: text !== ""
            width: parent.width
            text: member.modelData.status
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "#8A8F98"
            font.family: Brand.fontFamily
            font.pixelSize: 13
        }
    }
    Rectangle {
        id: adminTag
        objectName: "info.member" + member.index + ".admin"
        visible: member.modelData.admin
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: adminText.implicitWidth + 12
        height: 20
        radius: 6
        color: "transparent"
        border.width: 1
        border.color: "#B8BCC4"
        Text {
            id: adminText
            anchors.centerIn: parent
            text: "Group admin"
            color: "#8A8F98"
            font.family: Brand.fontFamily
            font.pixelSize: 11
        }
    }
    TapHandler {
        onTapped: {
            const id = member.controller.memberToOpen(member.modelData.userId, member.modelData.hasId);
            if (id !== 0)
                member.operations.openDirect(id);
        }
    }
}
