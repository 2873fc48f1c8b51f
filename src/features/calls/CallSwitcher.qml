import QtQuick

// One child per key, cross-faded over 300 ms: the new one fades in while growing from 0.92 about its bottom-right
// corner with an overshoot, the old one fades out. A key whose component is null shows nothing.
Item {
    id: switcher

    required property string key
    // key -> Component or null
    required property var components
    // Where the children sit: "corner" (bottom right) or "center".
    property string place: "corner"
    property int outEasing: Easing.OutCubic

    readonly property string shownKey: current ? current.key : ""
    readonly property Item shownItem: current ? current.item : null

    property Loader current: null
    property Loader outgoing: null

    function show(k) {
        if (current && current.key === k)
            return;
        swap.complete();
        if (outgoing) {
            outgoing.sourceComponent = null;
            outgoing = null;
        }
        const incoming = current === first ? second : first;
        incoming.key = k;
        incoming.progress = current ? 0 : 1;
        incoming.fade = current ? 0 : 1;
        incoming.sourceComponent = switcher.components[k] || null;
        outgoing = current;
        current = incoming;
        current.z = 1;
        if (outgoing) {
            outgoing.z = 0;
            swap.restart();
        }
    }

    onKeyChanged: show(key)
    Component.onCompleted: show(key)

    component Slot: Loader {
        property string key
        property real progress: 1
        property real fade: 1
        x: switcher.place === "corner" ? switcher.width - width : (switcher.width - width) / 2
        y: switcher.place === "corner" ? switcher.height - height : (switcher.height - height) / 2
        visible: item !== null && fade > 0
        opacity: fade
        scale: 0.92 + 0.08 * progress
        transformOrigin: Item.BottomRight
    }

    Slot { id: first }
    Slot { id: second }

    ParallelAnimation {
        id: swap
        NumberAnimation {
            target: switcher.current; property: "progress"; from: 0; to: 1; duration: 300
            easing.type: Easing.OutBack
        }
        NumberAnimation {
            target: switcher.current; property: "fade"; from: 0; to: 1; duration: 300
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: switcher.outgoing; property: "fade"; from: 1; to: 0; duration: 300
            easing.type: switcher.outEasing
        }
        onFinished: {
            if (switcher.outgoing) {
                switcher.outgoing.sourceComponent = null;
                switcher.outgoing = null;
            }
        }
    }
}
