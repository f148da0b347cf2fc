#version 330 core
// Video frames in planar YUV 4:2:0 (I420): one single-channel texture per plane, the chroma planes
// at half the size. Converted to RGB with the BT.601 limited-range matrix that camera and VP8
// frames use.
in vec2 frameCoord;
out vec4 fragColor;

uniform sampler2D planeY;
uniform sampler2D planeU;
uniform sampler2D planeV;

void main()
{
    float y = texture(planeY, frameCoord).r - 16.0 / 255.0;
    float u = texture(planeU, frameCoord).r - 0.5;
    float v = texture(planeV, frameCoord).r - 0.5;
    y *= 255.0 / 219.0;
    vec3 rgb = vec3(y + 1.596 * v, y - 0.392 * u - 0.813 * v, y + 2.017 * u);
    fragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
