import QtQuick

// Shows one child per key and cross-fades to the next one: the new child fades in while growing from `fromScale`,
// the old one fades out (and shrinks back to `fromScale` with `outgoingShrinks`), stacked. A key whose component
// is null shows nothing. With `asynchronous`, a new child is built in the background behind the one on show and
// the fade starts once it is ready.
Item {
    id: fader

    required property string key
    // key -> Component or null
    required property var components

    required property int duration
    required property real fromScale
    property int scaleEasing: Easing.OutCubic
    property int outEasing: Easing.OutCubic
    property bool outgoingShrinks: false
    property bool asynchronous: false
    // Where the children sit: "fill" (resized to the whole area), "corner" (bottom right) or "center".
    property string place: "fill"
    property int origin: Item.Center

    readonly property string shownKey: current ? current.key : ""
    readonly property Item shownItem: current ? current.item : null
    readonly property bool switching: fade.running || pending !== null

    property Loader current: null
    property Loader outgoing: null
    property Loader pending: null

    function show(k) {
        if (current && current.key === k) {
            // Back to the child on show before the new one was built: drop the new one.
            if (pending) {
                pending.sourceComponent = null;
                pending = null;
            }
            return;
        }
        fade.complete();
        if (outgoing) {
            outgoing.sourceComponent = null;
            outgoing = null;
        }
        const incoming = current === first ? second : first;
        incoming.key = k;
        incoming.progress = current ? 0 : 1;
        incoming.fade = current ? 0 : 1;
        incoming.asynchronous = fader.asynchronous && current !== null;
        incoming.sourceComponent = fader.components[k] || null;
        pending = incoming;
        if (incoming.status !== Loader.Loading)
            begin(incoming);
    }

    function begin(incoming) {
        if (pending !== incoming)
            return;
        pending = null;
        outgoing = current;
        current = incoming;
        current.z = 1;
        if (outgoing) {
            outgoing.z = 0;
            fade.restart();
        }
    }

    onKeyChanged: show(key)
    Component.onCompleted: show(key)

    component Slot: Loader {
        property string key
        // Drives the scale; `fade` the opacity.
        property real progress: 1
        property real fade: 1
        anchors.fill: fader.place === "fill" ? fader : undefined
        x: fader.place === "corner" ? fader.width - width : fader.place === "center" ? (fader.width - width) / 2 : 0
        y: fader.place === "corner" ? fader.height - height : fader.place === "center" ? (fader.height - height) / 2 : 0
        visible: item !== null && fade > 0
        opacity: fade
        scale: fader.fromScale + (1 - fader.fromScale) * progress
        transformOrigin: fader.origin
        onLoaded: fader.begin(this)
    }

    Slot { id: first }
    Slot { id: second }

    ParallelAnimation {
        id: fade
        NumberAnimation {
            target: fader.current; property: "progress"; from: 0; to: 1; duration: fader.duration
            easing.type: fader.scaleEasing
        }
        NumberAnimation {
            target: fader.current; property: "fade"; from: 0; to: 1; duration: fader.duration
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: fader.outgoing; property: "fade"; from: 1; to: 0; duration: fader.duration
            easing.type: fader.outEasing
        }
        NumberAnimation {
            target: fader.outgoing; property: "progress"; from: 1; to: fader.outgoingShrinks ? 0 : 1
            duration: fader.duration
            easing.type: fader.outEasing
        }
        onFinished: {
            if (fader.outgoing) {
                fader.outgoing.sourceComponent = null;
                fader.outgoing = null;
            }
        }
    }
}
