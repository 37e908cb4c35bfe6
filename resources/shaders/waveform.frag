#version 330 core
// One pixel of a waveform view: ground, shade, grid, selection, insertion line and the waveform of
// each channel in its lane, from the values collected for each pixel column. Colours are premultiplied,
// except the waveform's own. Positions are in pixels from the top left.

uniform sampler2D values; // R32F: the first channel's rows, then the next channel's, and so on
uniform int valueCount;   // per channel
uniform int textureWidth;
uniform int textureHeight;
uniform int nChans;
uniform int drawSummary;
uniform int oversampling;
uniform int laneHeight;
uniform int gridHeight;
uniform int selectionActive;
uniform int selStart;
uniform int selEnd;
uniform int selectionType;
uniform int showShade;
uniform int showInsertion;
uniform float magnification;
uniform float firstLine;
uniform float lineIncrement;
uniform float lineWidth;
uniform float knobs;
uniform float knobOffset;
uniform float knobSize;
uniform vec4 background;
uniform vec4 waveform;
uniform vec4 shade;
uniform vec4 selection;
uniform vec4 insertion;

out vec4 fragColor;

float valueAt(int channel, int index)
{
    index = clamp(index, 0, valueCount - 1);
    ivec2 texel = ivec2(index % textureWidth, index / textureWidth + channel * textureHeight);
    return clamp(texelFetch(values, texel, 0).r * magnification, -1.0, 1.0);
}

// The line through the values at a place between two of them.
float lineAt(int channel, float place)
{
    int below = int(floor(place));
    return mix(valueAt(channel, below), valueAt(channel, below + 1), place - float(below));
}

vec4 over(vec4 below, vec4 above)
{
    return above + below * (1.0 - above.a);
}

// How much of the pixel row [y, y + 1) lies within [top, bottom].
float coverage(float y, float top, float bottom)
{
    return clamp(min(y + 1.0, bottom) - max(y, top), 0.0, 1.0);
}

void main()
{
    float x = floor(gl_FragCoord.x);
    float y = float(gridHeight) - ceil(gl_FragCoord.y);
    int lane = int(y) / laneHeight;
    vec4 color = background;
    if (lane >= nChans) {
        fragColor = color;
        return;
    }
    float h = float(laneHeight);
    float inLane = y - float(lane * laneHeight);
    float halfLane = h * 0.5;
    bool upper = inLane < halfLane;

    if (showShade <= 1 && upper)
        color = over(color, shade);
    if (showShade == 0) {
        float inHalf = upper ? inLane : inLane - halfLane;
        float k = floor((x - firstLine) / lineIncrement + 0.5);
        bool onLine = abs(firstLine + k * lineIncrement - x) < 0.5 || abs(inHalf - floor(halfLane * 0.5)) < 0.5;
        if (onLine)
            color = upper ? background : over(background, shade);
    }

    bool laneSelected = selectionType == 3 || (selectionType == 1 && lane == 0) || (selectionType == 2 && lane == 1);
    int px = int(x);
    if (laneSelected && selectionActive == 1 && px >= selStart && px < selEnd)
        color = over(color, selection);
    // The outline of an inactive selection is drawn over the waveform, and opaque.
    bool outline = laneSelected && selectionActive == 2 && px >= selStart && px < selEnd
                   && (px < selStart + 2 || px >= selEnd - 2 || inLane < 2.0 || inLane >= h - 2.0);
    if (laneSelected && selectionActive == 0 && showInsertion == 1 && (px == selStart || px == selStart + 1))
        color = over(color, insertion);

    // The column's extent: what the line through the values, 1.2 wide, covers in it, so that the line
    // is unbroken.
    int first = px * oversampling;
    float lowest = 1.0;
    float highest = -1.0;
    if (drawSummary == 1) {
        float peak = 0.0;
        for (int i = 0; i < oversampling; ++i)
            peak = max(peak, abs(valueAt(lane, first + i)));
        lowest = -peak;
        highest = peak;
    } else {
        float reach = 0.6 * float(oversampling);
        float from = float(first) - reach;
        float to = float(first + oversampling) + reach;
        float ends[2] = float[2](lineAt(lane, from), lineAt(lane, to));
        lowest = min(ends[0], ends[1]);
        highest = max(ends[0], ends[1]);
        for (int i = int(ceil(from)); float(i) <= to; ++i) {
            float value = valueAt(lane, i);
            lowest = min(lowest, value);
            highest = max(highest, value);
        }
    }
    float widen = max(lineWidth, 1.0) * 0.5;
    float top = halfLane * (1.0 - highest) - widen;
    float bottom = halfLane * (1.0 - lowest) + widen;
    float ink = coverage(inLane, top, bottom);

    if (knobs > 1.0) {
        float k = floor((x + 0.5 - knobOffset) / knobs + 0.5);
        float centre = knobOffset + k * knobs;
        float value = valueAt(lane, int(floor(centre)) * oversampling);
        vec2 dot = vec2(centre, halfLane * (1.0 - value));
        ink = max(ink, clamp(knobSize * 0.5 - distance(vec2(x + 0.5, inLane + 0.5), dot) + 0.5, 0.0, 1.0));
    }
    fragColor = over(color, vec4(waveform.rgb * waveform.a, waveform.a) * ink);
    if (outline)
        fragColor = vec4(selection.rgb / max(selection.a, 0.001), 1.0);
}
