import QtQuick
import Kestrivel.App
import Kestrivel.Calls

// A peer call over the window: the blurred full layer with the card while it rings in or runs, else the end
// note in the bottom-right corner. With `fill` (the compact call window) the card fills the window's width.
Item {
    id: overlay

    required property CallController calls
    property bool fill: false

    readonly property string layerKind: CallRules.peerLayer(calls.phase, fill)
    readonly property string child: CallRules.peerChild(calls.phase, calls.isOutgoing, calls.endNotice)

    objectName: "callOverlay"
    anchors.fill: parent

    CallOperations { id: ops; controller: overlay.calls }

    // The card changes in place when the call is answered or connects: no switch inside this layer.
    Loader {
        objectName: "callOverlay.full"
        anchors.fill: parent
        active: overlay.layerKind === "full"
        sourceComponent: FullCall {
            Loader { sourceComponent: card }
        }
    }

    CallSwitcher {
        id: switcher
        objectName: "callOverlay.switcher"
        anchors.fill: parent
        anchors.margins: overlay.fill ? 0 : 20
        place: overlay.fill ? "center" : "corner"
        key: overlay.layerKind === "full" ? "none" : overlay.child
        components: ({ "in": card, "act": card, "note": note, "none": null })
    }

    Component {
        id: card
        CallBody {
            prefix: "callOverlay"
            width: overlay.fill ? overlay.width : 330
            header: CallRules.peerHeader(overlay.calls.phase, overlay.calls.isOutgoing)
            name: overlay.calls.peerName
            photoUrl: overlay.calls.peerAvatar.toString()
            rings: CallRules.peerRings(overlay.calls.phase, overlay.calls.isOutgoing)
            status: CallRules.peerStatus(overlay.calls.phase, overlay.calls.isOutgoing, overlay.calls.duration)
            statusColor: CallRules.peerStatusColor(overlay.calls.phase)
            buttons: CallRules.peerButtons(overlay.calls.phase, overlay.calls.isOutgoing)
            muted: overlay.calls.muted
            topColor: "#2B2D42"
            bottomColor: "#14151F"
            onAccept: ops.accept()
            onDecline: ops.decline()
            onToggleMute: overlay.calls.toggleMute()
            onHangup: ops.hangup()
        }
    }

    Component {
        id: note
        NoteChip {
            objectName: "callOverlay.note"
            color: "#1F2430"
            glyph: "phoneDown"
            text: overlay.calls.endNotice
        }
    }
}
