#version 440
// One direction of a Gaussian blur: the source's pixels `reach` steps each way along `texel` (one texel of the
// source), weighted by a Gaussian of `deviation` steps. Run once across and once down.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texel;
    float deviation;
    float reach;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 sum = vec4(0.0);
    float total = 0.0;
    int n = int(reach);
    for (int i = -n; i <= n; ++i) {
        float w = exp(-0.5 * float(i * i) / (deviation * deviation));
        sum += w * texture(source, qt_TexCoord0 + float(i) * texel);
        total += w;
    }
    fragColor = sum / total * qt_Opacity;
}
