import QtQuick

// A picture kept of `source`, shown in its place while `still` (see Stillness), so that a frame asked for by
// something else does not draw the source again; drawn again only when the source changes. Input still goes to
// the source, which is only hidden from drawing. Made once: switching it on and off changes no item.
ShaderEffectSource {
    required property Item source
    property bool still: false

    sourceItem: source
    // Drawn one to one at whole pixels, where the nearest texel is the pixel: a software renderer reads one
    // instead of blending four.
    smooth: false
    x: source.x
    y: source.y
    width: source.width
    height: source.height
    opacity: source.opacity
    hideSource: still
    // A hidden source is still drawn into the picture: the picture is hidden with it.
    visible: still && source.visible
}
