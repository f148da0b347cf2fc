#version 330 core
// Video frames: a textured quad covering the view. Position in clip space, texture coordinate with
// the frame's first row at the top.
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
out vec2 frameCoord;

void main()
{
    frameCoord = texCoord;
    gl_Position = vec4(position, 0.0, 1.0);
}
