import QtQuick
import Kestrivel.Shell
import QtQuick.Controls.impl
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Kestrivel.Theme

// One entry of the frosted menu (the menu's own copy of it): leading picture, label and subtitle, then a check
// mark or an icon.
Item {
    id: row

    required property var entry
    required property color textColor

    readonly property color rowColor: entry.destructive ? Brand.destructive : textColor
    readonly property bool hasSubtitle: entry.subtitle !== ""
    readonly property bool hasIcon: entry.icon !== ""
    readonly property bool hasLeading: !!entry.leading || entry.picture !== ""

    signal tapped()

    implicitHeight: content.implicitHeight + 26
    Accessible.role: Accessible.MenuItem
    Accessible.name: entry.label
    Accessible.checked: entry.selected

    Rectangle {
        anchors.fill: parent
        color: row.rowColor
        opacity: tap.pressed ? 0.10 : 0
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 13
        anchors.bottomMargin: 13
        spacing: 0

        Item {
            objectName: row.objectName + ".leading"
            visible: row.hasLeading
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            Layout.rightMargin: 12
            layer.enabled: visible
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: 34; height: 34; radius: 11 }
            }
            Loader {
                anchors.fill: parent
                active: !!row.entry.leading
                sourceComponent: row.entry.leading
            }
            Image {
                objectName: row.objectName + ".picture"
                anchors.fill: parent
                visible: row.entry.picture !== ""
                source: row.entry.picture
                sourceSize: Qt.size(68, 68)
                fillMode: Image.PreserveAspectCrop
                smooth: true
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: row.objectName + ".label"
                Layout.fillWidth: true
                text: row.entry.label
                textFormat: Text.PlainText
                color: row.rowColor
                font.family: Brand.fontFamily
                font.pointSize: Brand.points(15.5)
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            Text {
                objectName: row.objectName + ".subtitle"
                visible: row.hasSubtitle
                Layout.fillWidth: true
                text: row.entry.subtitle
                textFormat: Text.PlainText
                color: row.textColor
                opacity: 0.55
                font.family: Brand.fontFamily
                font.pixelSize: 12
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }

        CheckMark {
            objectName: row.objectName + ".check"
            visible: row.entry.selected
            Layout.leftMargin: 8
            size: 20
            color: Brand.accent
        }

        IconImage {
            objectName: row.objectName + ".icon"
            visible: !row.entry.selected && row.hasIcon
            Layout.leftMargin: 8
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            sourceSize: Qt.size(20, 20)
            source: row.entry.icon
            color: row.rowColor
            opacity: 0.85
        }
    }

    TapHandler {
        id: tap
        onTapped: row.tapped()
    }
}
