import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrivel.Media
import Kestrivel.Shell
import Kestrivel.Widgets

// The full-window photo viewer over everything the window shows: the window blurred and darkened behind, the
// photo that zooms and pans, the top bar. Escape without modifiers closes only the viewer.
ShellRoute {
    id: route

    required property string url
    property var title: ""
    // For tests: where photos are saved (empty: the platform's Downloads folder).
    property string folder: ""

    readonly property alias controller: ctl

    objectName: "viewer"
    anchors.fill: parent
    dismissible: false
    opacity: 0
    scale: 0.94
    focus: true

    ImageViewerController {
        id: ctl
        url: route.url
        folder: route.folder
        viewSize: Qt.size(stage.width, stage.height)
        onSaved: message => Shell.showSnack(route, message)
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier) {
            event.accepted = true;
            route.dismiss();
        }
    }

    // The window behind, blurred and darkened.
    Item {
        anchors.fill: parent
        ShaderEffectSource {
            id: under
            visible: false
            sourceItem: Shell.blurSource(route)
            textureSize: Qt.size(Math.max(1, route.width / 2), Math.max(1, route.height / 2))
            live: true
        }
        FastBlur {
            anchors.fill: parent
            source: under
            radius: 48
            visible: under.sourceItem !== null
        }
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.82)
        }
        MouseArea { anchors.fill: parent }
    }

    // The photo, fitted below the top bar; the view takes the wheel, pinches and drags.
    Item {
        id: stage
        objectName: "viewer.stage"
        anchors.fill: parent
        anchors.topMargin: top.height
        clip: true

        Item {
            id: content
            width: stage.width
            height: stage.height
            transform: [
                Scale { origin.x: 0; origin.y: 0; xScale: ctl.scale; yScale: ctl.scale },
                Translate { x: ctl.shiftX; y: ctl.shiftY }
            ]
            Image {
                id: photo
                objectName: "viewer.photo"
                anchors.fill: parent
                anchors.margins: 16
                source: ctl.loadable && ctl.decodeSize.width > 0 ? route.url : ""
                sourceSize: ctl.decodeSize
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                cache: false
                mipmap: true
            }
        }

        IosSpinner {
            objectName: "viewer.loading"
            anchors.centerIn: parent
            width: 36
            height: 36
            visible: photo.status === Image.Loading
            color: "white"
        }
        Glyph {
            outlines: "media"
            objectName: "viewer.broken"
            anchors.centerIn: parent
            visible: photo.status === Image.Error || !ctl.loadable
            name: "photo"
            size: 96
            stroke: 1.2
            color: Qt.rgba(1, 1, 1, 0.35)
        }

        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => ctl.wheel(event.angleDelta.y, point.position.x, point.position.y)
        }
        PinchHandler {
            id: pinch
            target: null
            property real last: 1
            onActiveChanged: last = 1
            onActiveScaleChanged: {
                ctl.pinch(activeScale / last, centroid.position.x, centroid.position.y);
                last = activeScale;
            }
        }
        DragHandler {
            target: null
            property point last
            onActiveChanged: last = centroid.position
            onCentroidChanged: {
                if (!active)
                    return;
                ctl.pan(centroid.position.x - last.x, centroid.position.y - last.y);
                last = centroid.position;
            }
        }
    }

    // Top bar: close, the title, then zoom, save and open in the browser.
    Item {
        id: top
        objectName: "viewer.top"
        width: parent.width
        height: 64

        ViewerButton {
            id: closeButton
            objectName: "viewer.close"
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            glyph: "close"
            tip: "Close (Esc)"
            onClicked: route.dismiss()
        }
        Text {
            objectName: "viewer.title"
            anchors.left: closeButton.right
            anchors.leftMargin: 12
            anchors.right: tools.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: route.title === null || route.title === undefined ? "" : route.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "white"
            font.bold: true
            font.pixelSize: 16
        }
        Row {
            id: tools
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            ViewerButton {
                objectName: "viewer.zoomIn"
                glyph: "zoomIn"
                tip: "Zoom in"
                onClicked: ctl.zoomIn()
            }
            ViewerButton {
                objectName: "viewer.resetZoom"
                glyph: "zoomOut"
                tip: "Reset zoom"
                onClicked: ctl.resetZoom()
            }
            ViewerButton {
                objectName: "viewer.save"
                glyph: ctl.saving ? "hourglass" : "save"
                tip: "Save"
                enabled: !ctl.saving
                onClicked: ctl.save()
            }
            ViewerButton {
                objectName: "viewer.open"
                glyph: "external"
                tip: "Open in browser"
                onClicked: ctl.openInBrowser()
            }
        }
    }

    // Over the viewer, the window's snack bar shows the save's message.
    SnackBar {
        snack: Shell.hostOf(route).snack
    }

    ParallelAnimation {
        id: opening
        running: true
        NumberAnimation { target: route; property: "opacity"; from: 0; to: 1; duration: 280; easing.type: Easing.OutCubic }
        NumberAnimation { target: route; property: "scale"; from: 0.94; to: 1; duration: 280; easing.type: Easing.OutCubic }
    }
    ParallelAnimation {
        id: closingAnimation
        NumberAnimation { target: route; property: "opacity"; to: 0; duration: 200; easing.type: Easing.InCubic }
        NumberAnimation { target: route; property: "scale"; to: 0.94; duration: 200; easing.type: Easing.InCubic }
        onFinished: route.finish()
    }
    onClosingChanged: {
        opening.stop();
        closingAnimation.start();
    }
    Component.onCompleted: route.forceActiveFocus()
}
