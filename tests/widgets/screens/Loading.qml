import QtQuick
import Kestrivel.Theme
import Kestrivel.Widgets

Rectangle {
    anchors.fill: parent
    color: "#F6F7FB"

    Row {
        x: 40
        y: 40
        spacing: 32
        IosSpinner { objectName: "loading.spinner" }
        IosSpinner { objectName: "loading.spinnerSmall"; strokeWidth: 2.5; color: "#E81235" }
        IosSpinner { objectName: "loading.spinnerThick"; strokeWidth: 2.6 }
        IosSpinner { objectName: "loading.ringHalf"; value: 0.5; strokeWidth: 4; trackColor: Qt.rgba(0xE8 / 255, 0x12 / 255, 0x35 / 255, 0.12) }
        IosSpinner { objectName: "loading.ringFull"; value: 1.4 }
        IosSpinner { objectName: "loading.ringEmpty"; value: -0.2 }
        StoryRing {
            objectName: "loading.storyUnseen"
            unseen: true
            Avatar { name: "Mia"; size: 48 }
        }
        StoryRing {
            objectName: "loading.storySeen"
            Avatar { name: "Noor"; size: 48 }
        }
        UpdatesIcon { objectName: "loading.updates"; active: false }
        UpdatesIcon { objectName: "loading.updatesActive"; active: true; hasUnseen: true }
    }

    Rectangle {
        x: 40
        y: 140
        width: 380
        height: 620
        color: "white"
        ChatListLoading {
            objectName: "loading.chats"
            anchors.fill: parent
        }
    }
    Rectangle {
        x: 440
        y: 140
        width: 380
        height: 620
        color: Brand.field
        ChatListLoading {
            objectName: "loading.whatsApp"
            anchors.fill: parent
            whatsApp: true
        }
    }
    Rectangle {
        x: 840
        y: 140
        width: 360
        height: 620
        color: "white"
        ListSkeleton {
            objectName: "loading.skeleton"
            anchors.fill: parent
        }
    }
}
