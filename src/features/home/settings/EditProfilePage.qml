import QtQuick
import QtQuick.Dialogs
import Kestrivel.Theme
import Kestrivel.Settings
import Kestrivel.App
import Kestrivel.Widgets
import Kestrivel.Shell

// The user's name, user name, about text and photo; Save sends the three texts and closes the page.
IosPage {
    id: page
    objectName: "editProfile"
    title: "Edit profile"

    // The picture dialog, for the screen tests to reach its folder.
    readonly property alias fileDialog: picker

    EditProfileController {
        id: controller
        objectName: "editProfile.controller"
        state: page.appState
        onToast: text => Shell.showSnack(page, text)
    }

    action: Component {
        Item {
            objectName: "editProfile.save"
            Accessible.role: Accessible.Button
            Accessible.name: "Save"
            implicitWidth: Math.max(saveLabel.implicitWidth, 28)
            implicitHeight: 28
            enabled: !controller.saving
            Text {
                id: saveLabel
                anchors.centerIn: parent
                visible: !controller.saving
                text: "Save"
                color: Brand.accent
                font.family: Brand.fontFamily
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            IosSpinner {
                anchors.centerIn: parent
                visible: controller.saving
                strokeWidth: 2
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: controller.save()
            }
        }
    }

    function pickPhoto() {
        if (!controller.uploading)
            picker.open();
    }

    FileDialog {
        id: picker
        title: "Choose a photo"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"]
        onAccepted: controller.uploadPhoto(selectedFile)
    }

    Item {
        width: parent.width
        height: 112
        Item {
            id: photo
            objectName: "editProfile.photo"
            Accessible.role: Accessible.Button
            Accessible.name: "Change photo"
            anchors.centerIn: parent
            width: 104
            height: 104
            Avatar {
                anchors.fill: parent
                size: 104
                name: page.appState ? page.appState.sessionState.displayName : ""
                photoUrl: page.appState ? (page.appState.sessionState.me.avatar || "") : ""
            }
            Rectangle {
                objectName: "editProfile.photo.badge"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 32
                height: 32
                radius: 16
                color: Brand.accent
                border.color: "#FFFFFF"
                border.width: 2
                Image {
                    anchors.centerIn: parent
                    visible: !controller.uploading
                    width: 18
                    height: 18
                    sourceSize: Qt.size(36, 36)
                    source: Qt.resolvedUrl("icons/camera.svg")
                }
                IosSpinner {
                    objectName: "editProfile.uploading"
                    anchors.centerIn: parent
                    visible: controller.uploading
                    color: "white"
                    strokeWidth: 2
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: !controller.uploading
                cursorShape: Qt.PointingHandCursor
                onClicked: page.pickPhoto()
            }
        }
    }

    Item {
        width: parent.width
        height: 24
        Text {
            objectName: "editProfile.changePhoto"
            Accessible.role: Accessible.Button
            Accessible.name: text
            anchors.centerIn: parent
            text: "Change photo"
            color: Brand.accent
            opacity: controller.uploading ? 0.4 : 1
            font.family: Brand.fontFamily
            font.pixelSize: 16
            MouseArea {
                anchors.fill: parent
                enabled: !controller.uploading
                cursorShape: Qt.PointingHandCursor
                onClicked: page.pickPhoto()
            }
        }
    }

    IosGroup {
        header: "Name"
        ProfileField {
            objectName: "editProfile.name"
            hint: "Your name"
            text: controller.name
            onEdited: value => controller.name = value
        }
    }

    IosGroup {
        header: "Username"
        footer: controller.usernameFooter
        ProfileField {
            objectName: "editProfile.username"
            prefix: "@"
            hint: "username"
            text: controller.username
            onEdited: value => controller.username = value
        }
    }

    IosGroup {
        header: "About"
        ProfileField {
            objectName: "editProfile.about"
            hint: "Hey there! I am using Kestrivel."
            multiLine: true
            text: controller.about
            onEdited: value => controller.about = value
        }
    }
}
