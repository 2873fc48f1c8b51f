import QtQuick

// The source blurred by a Gaussian of `deviation` pixels cut off at `radius`, in two passes (across, then down)
// whose shader is compiled with the application.
Item {
    id: blur

    // An item with a layer, or a ShaderEffectSource.
    property var source
    property real deviation: (radius + 1) / 3.3333
    property real radius: 8

    ShaderEffect {
        id: across
        anchors.fill: parent
        visible: false
        layer.enabled: true
        layer.smooth: true
        property var source: blur.source
        property vector2d texel: Qt.vector2d(1 / Math.max(1, blur.width), 0)
        property real deviation: blur.deviation
        property real reach: blur.radius
        fragmentShader: "qrc:/qt/qml/Kestrivel/Widgets/shaders/blur.frag.qsb"
    }
    ShaderEffect {
        anchors.fill: parent
        property var source: across
        property vector2d texel: Qt.vector2d(0, 1 / Math.max(1, blur.height))
        property real deviation: blur.deviation
        property real reach: blur.radius
        fragmentShader: "qrc:/qt/qml/Kestrivel/Widgets/shaders/blur.frag.qsb"
    }
}
