import QtQuick
import Kestrivel.Home
import QtQuick.Controls
import Kestrivel.App
import Kestrivel.Theme
import Kestrivel.Widgets
import Kestrivel.Chat
import Kestrivel.Info
import Kestrivel.Calls

// What a signed-in user sees: the rail, the tab's panel, the pane with its own page stack and, wide, the
// information panel. In the compact call window only the call's overlay.
Item {
    id: home

    required property AppState appState

    readonly property bool wide: HomeRules.isWide(width)
    readonly property bool hasSelected: appState.store.selected !== null && appState.store.selected !== undefined
    readonly property string paneContent: HomeRules.paneContent(appState.navigation.tab, hasSelected, wide)
    readonly property bool infoShown: HomeRules.infoShown(wide, appState.navigation.infoOpen, hasSelected, appState.navigation.tab)
    readonly property bool callMode: WindowService.inCallMode

    objectName: "home"
    Accessible.name: "Home"

    // The compact call window: the WhatsApp call's overlay first, else the peer call's.
    Rectangle {
        objectName: "home.callWindow"
        anchors.fill: parent
        visible: home.callMode
        color: "#14151F"
        Loader {
            anchors.fill: parent
            active: home.callMode
            sourceComponent: CallRules.compactShowsWa(home.appState.waCalls.phase) ? waCallWindow : callWindow
        }
        Component {
            id: waCallWindow
            WaCallOverlay { waCalls: home.appState.waCalls; fill: true }
        }
        Component {
            id: callWindow
            CallOverlay { calls: home.appState.calls; fill: true }
        }
    }

    // The normal layout, the picture the dust transition captures.
    Item {
        id: layout
        objectName: "home.layout"
        anchors.fill: parent
        visible: !home.callMode

        // The shown home screen's layout is what the channel switch crumbles.
        Component.onCompleted: DustKey.target = layout

        // The chat pane is opaque: the background is not drawn under it.
        Aurora {
            anchors.fill: parent
            covered: home.paneContent === "chat" ? Qt.rect(pane.x, 0, pane.width, pane.height) : Qt.rect(0, 0, 0, 0)
        }

        // The rail and the tab's panel, shown from a picture kept of them while they stand still: a step of
        // the background under them draws only it and that picture. The panel's rounded edge reaches under the
        // pane, so the picture does too.
        Item {
            id: left
            objectName: "home.left"
            width: rail.width + (home.wide ? leftBox.width + 28 : 1)
            height: parent.height

            NavRail {
                id: rail
                appState: home.appState
                height: parent.height
            }

            Rectangle {
                objectName: "home.railDivider"
                visible: !home.wide
                x: rail.width
                width: 1
                height: parent.height
                color: Brand.light.divider
            }

            Item {
                id: leftBox
                objectName: "home.leftPanel"
                visible: home.wide
                x: rail.width
                width: 372
                height: parent.height

                Rectangle {
                    anchors.fill: parent
                    anchors.rightMargin: -28
                    radius: 28
                    color: Brand.panel
                }
                Loader {
                    anchors.fill: parent
                    active: home.wide
                    sourceComponent: TabPanel { appState: home.appState }
                }
            }

            // A move of the pointer over them (a row's hover, a tip) draws them live until it settles.
            HoverHandler { id: leftPointer }
        }
        Stillness {
            id: leftCalm
            objectName: "home.left.calm"
            part: left
            pointer: leftPointer.point.position
        }
        StillPicture {
            objectName: "home.left.stillPicture"
            source: left
            still: leftCalm.still
        }
        // The story rings turning over that picture.
        LiftHost {
            objectName: "home.lifted"
            over: left
            anchors.fill: parent
        }

        Item {
            id: pane
            objectName: "home.pane"
            x: home.wide ? rail.width + leftBox.width : rail.width + 1
            width: parent.width - x - (home.infoShown ? 360 + 1 : 0)
            height: parent.height
            clip: true

            // Builds the chat pane's shaders and glyphs at idle, before the first conversation opens.
            ChatPaneWarmup {
                state: home.appState
                slot: pane
            }

            PaneHost {
                id: host
                state: home.appState
                onPagePushed: (page, background, duration, slide) => {
                    stack.enterDuration = duration;
                    stack.enterSlide = slide;
                    stack.push(pageFrame, { page: page, background: background });
                }
                onPagePopped: duration => {
                    stack.exitDuration = duration;
                    stack.pop();
                }
                onPoppedToFirst: stack.pop(null)
            }

            StackView {
                id: stack
                objectName: "home.pages"
                anchors.fill: parent

                property int enterDuration: 340
                property real enterSlide: 0.05
                property int exitDuration: 240

                initialItem: firstPage

                pushEnter: Transition {
                    ParallelAnimation {
                        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: stack.enterDuration; easing.type: Easing.OutCubic }
                        NumberAnimation { property: "x"; from: stack.width * stack.enterSlide; to: 0; duration: stack.enterDuration; easing.type: Easing.OutCubic }
                    }
                }
                pushExit: Transition { }
                popEnter: Transition { }
                popExit: Transition {
                    ParallelAnimation {
                        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: stack.exitDuration; easing.type: Easing.InCubic }
                        NumberAnimation { property: "x"; from: 0; to: stack.width * stack.enterSlide; duration: stack.exitDuration; easing.type: Easing.InCubic }
                    }
                }
            }
        }

        Rectangle {
            objectName: "home.infoDivider"
            visible: home.infoShown
            x: pane.x + pane.width
            width: 1
            height: parent.height
            color: Brand.light.divider
        }

        Loader {
            id: info
            objectName: "home.infoSlot"
            active: home.infoShown
            visible: active
            x: pane.x + pane.width + 1
            width: 360
            height: parent.height
            // A fresh panel for every conversation: its members and search stay with the one they were for.
            sourceComponent: Item {
                objectName: "home.infoPanel"
                Repeater {
                    model: [home.appState.navigation.selectedId]
                    InfoPanel {
                        width: parent.width
                        height: parent.height
                        appState: home.appState
                    }
                }
            }
        }
    }

    // The pane's first page: the open conversation, the welcome view, or (narrow) the tab's panel.
    Component {
        id: firstPage
        Item {
            Loader {
                anchors.fill: parent
                sourceComponent: home.paneContent === "chat" ? chatPane
                               : home.paneContent === "welcome" ? welcomeView : narrowPanel
            }
        }
    }
    // A fresh pane for every conversation: its search, edit and scroll stay with the conversation they were for.
    Component {
        id: chatPane
        Item {
            objectName: "home.chatPane"
            Repeater {
                model: [home.appState.navigation.selectedId]
                ChatPane {
                    width: parent.width
                    height: parent.height
                    appState: home.appState
                    showBack: !home.wide
                }
            }
        }
    }
    Component {
        id: welcomeView
        Welcome { tab: home.appState.navigation.tab }
    }
    Component {
        id: narrowPanel
        TabPanel { appState: home.appState }
    }

    // A pushed page on its background: a component, a file, or {source, properties}. A page with a `pane`
    // property gets the host, to close itself with a value (`pane.closeTop(value)`).
    Component {
        id: pageFrame
        Rectangle {
            id: frame
            property var page
            property alias background: frame.color
            Loader {
                id: pageLoader
                anchors.fill: parent
                onLoaded: {
                    if (item.hasOwnProperty("pane"))
                        item.pane = host;
                }
            }
            Component.onCompleted: {
                if (frame.page instanceof Component)
                    pageLoader.sourceComponent = frame.page;
                else if (frame.page && frame.page.source !== undefined)
                    pageLoader.setSource(frame.page.source, frame.page.properties || {});
                else if (frame.page)
                    pageLoader.source = frame.page;
            }
        }
    }
}
