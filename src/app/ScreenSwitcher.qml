import QtQuick

// Shows one screen per key. A new key cross-fades the screens in 420 ms, stacked and centred: the new one comes in
// along ease-out-cubic, the old one runs its ease-in backwards, each scaling from 0.985. The new screen is built
// asynchronously, behind the one on show.
Item {
    id: switcher

    required property string key
    // key -> Component
    required property var screens

    readonly property string shownKey: current ? current.key : ""
    readonly property bool switching: fade.running || (pending !== null)

    property Loader current: null
    property Loader outgoing: null
    property Loader pending: null

    function show(k) {
        if (current && current.key === k) {
            // Back to the screen on show before the new one was built: drop the new one.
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
        incoming.progress = current ? 0 : 1;
        incoming.key = k;
        incoming.asynchronous = current !== null;
        incoming.sourceComponent = switcher.screens[k];
        pending = incoming;
        if (incoming.status === Loader.Ready)
            begin(incoming);
    }

    function begin(incoming) {
        if (pending !== incoming)
            return;
        pending = null;
        outgoing = current;
        current = incoming;
        if (outgoing) {
            current.z = 1;
            outgoing.z = 0;
            fade.restart();
        }
    }

    onKeyChanged: show(key)
    Component.onCompleted: show(key)

    component Slot: Loader {
        property string key
        property real progress: 1
        anchors.fill: parent
        visible: sourceComponent !== null && progress > 0
        opacity: progress
        scale: 0.985 + 0.015 * progress
        onLoaded: switcher.begin(this)
    }

    Slot { id: first; objectName: "app.screenA" }
    Slot { id: second; objectName: "app.screenB" }

    ParallelAnimation {
        id: fade
        NumberAnimation {
            target: switcher.current; property: "progress"; from: 0; to: 1; duration: 420
            easing.type: Easing.OutCubic
        }
        // Ease-in run backwards is the matching ease-out from 1 to 0.
        NumberAnimation {
            target: switcher.outgoing; property: "progress"; from: 1; to: 0; duration: 420
            easing.type: Easing.OutQuad
        }
        onFinished: {
            if (switcher.outgoing) {
                switcher.outgoing.sourceComponent = null;
                switcher.outgoing = null;
            }
        }
    }
}
