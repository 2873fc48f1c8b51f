#version 440
layout(location = 0) in vec4 qt_VertexPosition;
layout(location = 0) out vec2 position;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 glow[3];
    vec4 colour[3];
    vec4 base;
};

void main()
{
    position = qt_VertexPosition.xy;
    gl_Position = qt_Matrix * qt_VertexPosition;
}
