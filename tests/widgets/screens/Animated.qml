import QtQuick
import Kestrivel.Widgets

// Every element that moves by itself, for the check that a hidden window draws nothing.
Item {
    anchors.fill: parent
    Aurora { anchors.fill: parent }
    Row {
        spacing: 20
        Illustration { kind: "chat"; size: 150 }
        Illustration { kind: "calls"; size: 150 }
        IosSpinner {}
        StoryRing { unseen: true }
        ListSkeleton { width: 300; height: 300 }
        ChatListLoading { width: 300; height: 300 }
    }
}
