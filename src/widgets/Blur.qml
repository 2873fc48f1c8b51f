import QtQuick

// The source blurred by a Gaussian of `deviation` pixels cut off at `radius`, in two passes (across, then down)
// whose shader is compiled with the application. With `downscale` above 1 both passes run at that fraction of the
// item's size (a source of that size loses nothing: pair it with a ShaderEffectSource's smaller textureSize),
// `deviation` and `radius` counted in those pixels, into a picture that is scaled up: a frame then draws one
// texture instead of the second pass over every pixel.
Item {
    id: blur

    // An item with a layer, or a ShaderEffectSource.
    property var source
    property real deviation: (radius + 1) / 3.3333
    property real radius: 8
    property real downscale: 1

    Item {
        id: passes
        width: blur.width / blur.downscale
        height: blur.height / blur.downscale
        scale: blur.downscale
        transformOrigin: Item.TopLeft
        layer.enabled: blur.downscale > 1
        layer.smooth: true

        ShaderEffect {
            id: across
            anchors.fill: parent
            visible: false
            layer.enabled: true
            layer.smooth: true
            property var source: blur.source
            property vector2d texel: Qt.vector2d(1 / Math.max(1, passes.width), 0)
            property real deviation: blur.deviation
            property real reach: blur.radius
            fragmentShader: "qrc:/qt/qml/Kestrivel/Widgets/shaders/blur.frag.qsb"
        }
        ShaderEffect {
            anchors.fill: parent
            property var source: across
            property vector2d texel: Qt.vector2d(0, 1 / Math.max(1, passes.height))
            property real deviation: blur.deviation
            property real reach: blur.radius
            fragmentShader: "qrc:/qt/qml/Kestrivel/Widgets/shaders/blur.frag.qsb"
        }
    }
}
