import QtQuick
import Kestrivel.Shell
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Kestrivel.Theme

// A modal alert in the iOS style: title, text and a row (or, when they do not fit, a column) of actions.
// A tap outside does nothing; Escape dismisses it without a result.
ShellRoute {
    id: route

    required property string title
    required property string message
    // [{text, value, destructive, isDefault, color}]
    required property var actions

    readonly property int duration: 250
    readonly property bool sideBySide: actions.length === 2 && !wide.tooWide

    objectName: "alert"
    anchors.fill: parent
    opacity: 0

    MouseArea {
        anchors.fill: parent
        // Swallows taps outside the alert.
        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.20) }
    }

    // Tells whether two actions fit beside each other.
    Row {
        id: wide
        readonly property bool tooWide: route.actions.length === 2 && (first.implicitWidth > 115 || second.implicitWidth > 115)
        visible: false
        Text { id: first; text: route.actions.length > 0 ? route.actions[0].text : ""; font.pixelSize: 17; font.family: Brand.fontFamily }
        Text { id: second; text: route.actions.length > 1 ? route.actions[1].text : ""; font.pixelSize: 17; font.family: Brand.fontFamily }
    }

    Item {
        id: box
        objectName: "alert.box"
        anchors.centerIn: parent
        width: 270
        height: body.implicitHeight
        scale: 1.3

        Item {
            anchors.fill: parent
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: box.width; height: box.height; radius: 14 }
            }
            ShaderEffectSource {
                id: under
                readonly property point origin: Shell.blurSource(route)
                                                ? route.mapToItem(Shell.blurSource(route), box.x, box.y)
                                                : Qt.point(0, 0)
                visible: false
                sourceItem: Shell.blurSource(route)
                sourceRect: Qt.rect(origin.x, origin.y, box.width, box.height)
                textureSize: Qt.size(Math.max(1, box.width / 2), Math.max(1, box.height / 2))
            }
            FastBlur {
                visible: under.sourceItem !== null
                anchors.fill: parent
                source: under
                radius: 48
            }
            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(0xF2 / 255, 0xF2 / 255, 0xF2 / 255, 0.86)
            }
        }

        ColumnLayout {
            id: body
            width: parent.width
            spacing: 0

            Text {
                objectName: "alert.title"
                Layout.fillWidth: true
                Layout.topMargin: 19
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                visible: route.title !== ""
                text: route.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: "#000000"
                font.family: Brand.fontFamily
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "alert.message"
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                visible: route.message !== ""
                text: route.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: "#000000"
                font.family: Brand.fontFamily
                font.pixelSize: 13
            }
            Item { Layout.preferredHeight: 19 }

            GridLayout {
                Layout.fillWidth: true
                columns: route.sideBySide ? 2 : 1
                columnSpacing: 0
                rowSpacing: 0

                Repeater {
                    model: route.actions
                    delegate: Item {
                        id: action
                        required property var modelData
                        required property int index
                        objectName: "alert.action" + index
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.text
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 44
                        Rectangle {
                            anchors.fill: parent
                            color: Qt.rgba(0, 0, 0, 0.08)
                            visible: tap.pressed
                        }
                        // Hairlines above every action, and between two side by side.
                        Rectangle { width: parent.width; height: 0.5; color: Qt.rgba(0.24, 0.24, 0.26, 0.36) }
                        Rectangle {
                            visible: route.sideBySide && action.index === 1
                            width: 0.5; height: parent.height; color: Qt.rgba(0.24, 0.24, 0.26, 0.36)
                        }
                        Text {
                            anchors.centerIn: parent
                            width: parent.width - 16
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            text: action.modelData.text
                            textFormat: Text.PlainText
                            color: action.modelData.color !== undefined ? action.modelData.color
                                 : action.modelData.destructive ? Brand.destructive : Brand.accent
                            font.family: Brand.fontFamily
                            font.pixelSize: 17
                            font.weight: action.modelData.isDefault ? Font.DemiBold : Font.Normal
                        }
                        TapHandler {
                            id: tap
                            onTapped: route.close(action.modelData.value)
                        }
                    }
                }
            }
        }
    }

    ParallelAnimation {
        id: opening
        running: true
        NumberAnimation { target: route; property: "opacity"; from: 0; to: 1; duration: route.duration; easing.type: Easing.InOutQuad }
        NumberAnimation { target: box; property: "scale"; from: 1.3; to: 1; duration: route.duration; easing.type: Easing.OutCubic }
    }
    NumberAnimation {
        id: closingAnimation
        target: route; property: "opacity"; to: 0; duration: route.duration; easing.type: Easing.InOutQuad
        onFinished: route.finish()
    }
    onClosingChanged: {
        opening.stop();
        box.scale = 1;
        closingAnimation.start();
    }
}
