import QtQuick
import QtQuick.Controls.Basic as Basic

// Every scrollable bounces past its ends and can be dragged with the mouse as with a finger.
Basic.ScrollView {
    id: control
    Component.onCompleted: {
        const flickable = control.contentItem;
        if (flickable && flickable.boundsBehavior !== undefined) {
            flickable.interactive = true;
            flickable.boundsBehavior = Flickable.DragAndOvershootBounds;
        }
    }
}
