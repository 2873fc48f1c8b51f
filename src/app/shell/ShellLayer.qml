import QtQuick
import Kestrivel.Shell

// The overlay layer over a page stack: routes open above the snack bar.
ShellHost {
    id: host

    objectName: "app.overlay"

    // The snack bar is made by the first bar shown, not at startup: naming its type here would load its glow's
    // effects module before the first frame. It is made hidden and then let in, so this bar fades in too.
    Connections {
        target: host.snack
        function onChanged() {
            enabled = false
            const bar = Qt.createComponent("SnackBar.qml").createObject(host, { snack: host.snack, ready: false, z: -1 })
            bar.ready = true
        }
    }
}
