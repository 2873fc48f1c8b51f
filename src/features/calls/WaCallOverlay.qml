import QtQuick
import Kestrivel.App
import Kestrivel.Calls

// A WhatsApp call over the window: the blurred full layer with the card while a call is on, else the end note in
// the bottom-right corner. With `fill` (the compact call window) a green layer with the content centred.
Item {
    id: overlay

    required property WaCallController waCalls
    property bool fill: false

    readonly property string layerKind: CallRules.waLayer(waCalls.phase, fill)
    readonly property string child: CallRules.waChild(waCalls.phase, waCalls.notice)
    readonly property var components: ({ "calling": card, "incoming": card, "connected": card,
                                         "wanote": note, "wanone": null })

    objectName: "waCallOverlay"
    anchors.fill: parent

    WaCallOperations { id: ops; controller: overlay.waCalls }

    Rectangle {
        objectName: "waCallOverlay.fill"
        anchors.fill: parent
        visible: overlay.layerKind === "fill"
        color: "#0B6B3A"
        Loader {
            anchors.centerIn: parent
            active: overlay.layerKind === "fill"
            sourceComponent: overlay.components[overlay.child] || null
        }
    }

    Loader {
        objectName: "waCallOverlay.full"
        anchors.fill: parent
        active: overlay.layerKind === "full"
        sourceComponent: FullCall {
            CallSwitcher {
                width: 330
                height: shownItem ? shownItem.implicitHeight : 0
                place: "center"
                outEasing: Easing.Linear
                key: overlay.child
                components: overlay.components
            }
        }
    }

    CallSwitcher {
        objectName: "waCallOverlay.switcher"
        anchors.fill: parent
        anchors.margins: 20
        visible: overlay.layerKind === "corner"
        outEasing: Easing.Linear
        key: overlay.layerKind === "corner" ? overlay.child : "wanone"
        components: overlay.components
    }

    Component {
        id: card
        CallBody {
            prefix: "waCallOverlay"
            whatsApp: true
            width: overlay.fill ? overlay.width : 330
            radius: overlay.fill ? 0 : 28
            header: CallRules.waHeader(overlay.waCalls.phase)
            name: overlay.waCalls.peerName
            photoUrl: overlay.waCalls.peerAvatar.toString()
            numberLine: CallRules.waNumberLine(overlay.waCalls.peerName, overlay.waCalls.peerPhone)
            rings: CallRules.waRings(overlay.waCalls.phase)
            status: CallRules.waStatus(overlay.waCalls.phase, overlay.waCalls.duration)
            statusColor: CallRules.waStatusColor(overlay.waCalls.phase)
            buttons: CallRules.waButtons(overlay.waCalls.phase)
            muted: overlay.waCalls.muted
            topColor: "#1FAF5A"
            bottomColor: "#0B6B3A"
            onAccept: ops.accept()
            onDecline: ops.decline()
            onToggleMute: overlay.waCalls.toggleMute()
            onHangup: ops.hangup()
        }
    }

    Component {
        id: note
        NoteChip {
            objectName: "waCallOverlay.note"
            color: "#0B6B3A"
            text: overlay.waCalls.notice
        }
    }
}
