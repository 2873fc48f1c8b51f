import QtQuick
import Kestrivel.Widgets

// The caret of a text field, as its `cursorDelegate`: lit, then dark, on the art's shared ticks, so a focused
// field draws no frame of its own between theirs; lit again at once whenever it moves or the text changes.
// It blinks only in the active window, as the system's own caret does; elsewhere it stays lit.
Rectangle {
    id: caret

    property Item field: parent
    // 0 lit, 1 dark.
    property int dark: 0
    readonly property bool blinking: CaretBlink.period > 0 && Window.active

    width: field ? Math.max(1, field.cursorRectangle.width) : 1
    color: field ? field.color : "black"
    visible: field !== null && field.cursorVisible
    // Not `visible`: the blink stops for an item that is not visible.
    opacity: dark === 0 || !blinking ? 1 : 0

    ArtLoop on dark {
        id: blink
        from: 0
        to: 2
        duration: Math.max(1, CaretBlink.period)
        rate: 4
        running: caret.blinking
    }

    onBlinkingChanged: blink.restart()

    Connections {
        target: caret.field
        function onCursorRectangleChanged() { blink.restart(); }
    }
}
