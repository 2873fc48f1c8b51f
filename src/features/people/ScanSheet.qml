import QtQuick
import Kestrivel.Theme
import Kestrivel.Shell

// The bottom sheet behind "My QR & scan": closes with "file", "paste" or "mine", or without a choice.
ShellRoute {
    id: route

    objectName: "scanSheet"
    anchors.fill: parent

    MouseArea {
        objectName: "scanSheet.barrier"
        anchors.fill: parent
        Accessible.name: "Dismiss"
        Accessible.role: Accessible.Button
        onClicked: route.dismiss()
        Rectangle {
            anchors.fill: parent
            color: "black"
            opacity: route.shownAmount * 0.54
        }
    }

    property real shownAmount: 0

    Rectangle {
        id: sheet
        objectName: "scanSheet.card"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(520, route.width - 24)
        height: rows.implicitHeight + 24
        y: route.height - route.shownAmount * (height + 12)
        radius: 22
        color: "#FFFFFF"
        MouseArea { anchors.fill: parent }

        Column {
            id: rows
            y: 12
            width: parent.width
            SheetRow {
                objectName: "scanSheet.file"
                glyph: "photo"
                title: "Scan a QR from a photo or screenshot"
                onTapped: route.close("file")
            }
            SheetRow {
                objectName: "scanSheet.paste"
                glyph: "link"
                title: "Paste a profile link or username"
                onTapped: route.close("paste")
            }
            SheetRow {
                objectName: "scanSheet.mine"
                glyph: "qr"
                title: "Show my QR"
                onTapped: route.close("mine")
            }
        }
    }

    NumberAnimation {
        running: true
        target: route; property: "shownAmount"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: closingAnimation
        target: route; property: "shownAmount"; to: 0; duration: 180; easing.type: Easing.InCubic
        onFinished: route.finish()
    }
    onClosingChanged: closingAnimation.start()
    Component.onCompleted: forceActiveFocus()
}
