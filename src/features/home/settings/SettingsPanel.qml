import QtQuick
import Kestrivel.Theme
import Kestrivel.Settings
import Kestrivel.App
import Kestrivel.Widgets
import Kestrivel.Shell

// The settings tab: the title, the profile card and five groups of rows, in one scrolling list on the
// grouped-list background. Holds nothing of its own; everything is read from the state.
Rectangle {
    id: panel

    required property AppState appState

    color: "#F2F2F7"
    Accessible.name: "Settings"

    AppStateOperations { id: ops; state: panel.appState }
    SettingsController { id: controller }

    // An account page, loading its own data.
    function openAccountPage(file, title) {
        ops.openPage({ source: Qt.resolvedUrl(file), properties: { appState: panel.appState, title: title } });
    }

    function askSignOut() {
        Shell.showAlert(panel, "Log out?", "You can log in again with your phone number, a QR or a link code.", [
            { text: "Cancel", value: false },
            { text: "Log out", value: true, destructive: true }
        ]).then(answer => {
            if (controller.confirmsSignOut(answer))
                ops.logout();
        });
    }

    Flickable {
        id: scroller
        objectName: "settings.list"
        anchors.fill: parent
        contentWidth: width
        contentHeight: list.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: list
            x: 16
            y: 8
            width: scroller.width - 32
            spacing: 22

            PanelTitle { objectName: "settings.title"; text: "Settings" }

            Rectangle {
                id: card
                objectName: "settings.profile"
                width: parent.width
                height: 84
                radius: 14
                color: Brand.card
                Accessible.role: Accessible.Button
                Accessible.name: "Edit profile"

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: panel.openAccountPage("EditProfilePage.qml", "Edit profile")
                }

                Avatar {
                    id: avatar
                    objectName: "settings.profile.avatar"
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    size: 56
                    name: controller.cardAvatarName(panel.appState.sessionState.me)
                    photoUrl: controller.cardPhoto(panel.appState.sessionState.me)
                }

                Column {
                    anchors.left: avatar.right
                    anchors.leftMargin: 14
                    anchors.right: qr.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "settings.profile.name"
                        width: parent.width
                        text: controller.cardName(panel.appState.sessionState.me)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Brand.fg
                        font.family: Brand.fontFamily
                        font.pixelSize: 19
                        font.weight: Font.Bold
                    }
                    Text {
                        objectName: "settings.profile.handle"
                        visible: text !== ""
                        width: parent.width
                        text: controller.cardHandle(panel.appState.sessionState.me)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Brand.sub
                        font.family: Brand.fontFamily
                        font.pixelSize: 14
                    }
                    Text {
                        objectName: "settings.profile.hint"
                        width: TextBalance.width(text, font, parent.width)
                        text: "Edit profile, photo and about"
                        textFormat: Text.PlainText
                        // Narrow panels take it onto a second line rather than cutting it, in lines of
                        // about equal length.
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Brand.sub
                        font.family: Brand.fontFamily
                        font.pixelSize: 14
                    }
                }

                Item {
                    id: qr
                    objectName: "settings.myQr"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 44
                    height: 44
                    Accessible.role: Accessible.Button
                    Accessible.name: "My QR"
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: Brand.accent
                        opacity: qrTap.containsMouse ? 0.08 : 0
                    }
                    Image {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        sourceSize: Qt.size(48, 48)
                        source: Qt.resolvedUrl("icons/qr.svg")
                    }
                    MouseArea {
                        id: qrTap
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: ops.openPage({ source: "qrc:/qt/qml/Kestrivel/People/MyQrDialog.qml",
                                                 properties: { appState: panel.appState } })
                    }
                    HoverTip { text: "My QR" }
                }
            }

            IosGroup {
                IosRow {
                    objectName: "settings.editProfile"
                    icon: "person"; tileColor: "#FF9500"; title: "Edit profile"
                    action: () => panel.openAccountPage("EditProfilePage.qml", "Edit profile")
                }
                IosRow {
                    objectName: "settings.starred"
                    icon: "star"; tileColor: "#FFCC00"; title: "Starred messages"
                    action: () => panel.openAccountPage("StarredPage.qml", "Starred messages")
                }
                IosRow {
                    objectName: "settings.devices"
                    icon: "laptop"; tileColor: "#34C759"; title: "Linked devices"
                    action: () => panel.openAccountPage("LinkedDevicesPage.qml", "Linked devices")
                }
            }

            IosGroup {
                IosRow {
                    objectName: "settings.whatsapp"
                    icon: "chats"; tileColor: "#25D366"; title: "WhatsApp connection"
                    value: controller.whatsAppValue(panel.appState.account.waOnline)
                    action: () => ops.openPage({ source: "qrc:/qt/qml/Kestrivel/WhatsApp/WaConnectPage.qml",
                                                 properties: { appState: panel.appState } })
                }
                IosRow {
                    objectName: "settings.lan"
                    icon: "antenna"; tileColor: "#007AFF"; title: "LAN chat"
                    value: controller.lanValue(panel.appState.store.lanRunning, panel.appState.store.lanPeerCount)
                }
            }

            IosGroup {
                IosRow {
                    objectName: "settings.blocked"
                    icon: "hand"; tileColor: Brand.destructive; title: "Blocked"
                    action: () => panel.openAccountPage("BlockedPage.qml", "Blocked")
                }
            }

            IosGroup {
                IosRow {
                    objectName: "settings.about"
                    icon: "info"; tileColor: Brand.neutral; title: "About"
                    value: controller.version
                    action: () => ops.openPage(aboutPage)
                }
                IosRow {
                    objectName: "settings.updates"
                    icon: "arrows"; tileColor: "#5856D6"; title: "Check for updates"
                    subtitle: controller.updateSubtitle(UpdateService.state, UpdateService.progress,
                                                        UpdateService.error)
                    action: () => controller.checkForUpdates()
                }
                IosRow {
                    objectName: "settings.website"
                    icon: "globe"; tileColor: "#007AFF"; title: "Open " + controller.webHost
                    action: () => controller.openSite("")
                }
                IosRow {
                    objectName: "settings.quit"
                    icon: "power"; tileColor: Brand.destructive; title: "Quit Kestrivel"
                    subtitle: "Closing the window keeps it running for messages and calls"
                    action: () => ops.quit()
                }
            }

            IosGroup {
                IosRow {
                    objectName: "settings.logout"
                    icon: "logout"; tileColor: Brand.destructive; title: "Log out"
                    destructive: true
                    action: () => panel.askSignOut()
                }
            }
        }
    }

    Component {
        id: aboutPage
        AboutPage { appState: panel.appState }
    }
}
