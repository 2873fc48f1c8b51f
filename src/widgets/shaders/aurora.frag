#version 440
// The glows over the fill, each a linear ramp from its colour at its alpha (glow.w) at the centre (glow.xy) to
// nothing at its radius (glow.z), computed for every pixel in full precision.
layout(location = 0) in vec2 position;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 glow[3];
    vec4 colour[3];
    vec4 base;
};

void main()
{
    vec3 c = base.rgb;
    for (int i = 0; i < 3; ++i) {
        float a = glow[i].w * max(0.0, 1.0 - distance(position, glow[i].xy) / glow[i].z);
        c = mix(c, colour[i].rgb, a);
    }
    // The ramps fall by one level of 255 every few dozen pixels: without half a level of noise, different in
    // every pixel, the screen's rounding draws them as rings.
    float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    fragColor = vec4(c + (noise - 0.5) / 255.0, 1.0);
}
