// Colours as the maps store them, their conversions to and from HSL, and the rounding of values to a
// number of decimals: the routines the thematic maps and the cartodiagrams share.
#pragma once

#include <cstdint>

// A colour as the maps store it: red in bits 0..7, green 8..15, blue 16..23, top byte 0.
using TColor = uint32_t;

// Composes a colour from three components, keeping the low 8 bits of each, so that a component
// outside 0..255 wraps (256 becomes 0, -1 becomes 255).
TColor ComposeColor(int R, int G, int B);
inline int ColorRed(TColor c) {
    return int(c & 0xFF);
}
inline int ColorGreen(TColor c) {
    return int((c >> 8) & 0xFF);
}
inline int ColorBlue(TColor c) {
    return int((c >> 16) & 0xFF);
}

// RGB (each 0..255) to HSL, each component the unit-range value times 255 cut toward zero.
void RGBToHSL(int R, int G, int B, int &H, int &S, int &L);
// HSL back to RGB. Nothing is clamped: a lightness beyond 255 gives components outside 0..255,
// which wrap when the colour is composed.
void HSLToRGB(int H, int S, int L, int &R, int &G, int &B);
double HueToRGB(double V1, double V2, double VH);

// Rounds to p decimals, halves away from zero: a negative value as its size is (1.26 -> 1.3,
// -1.26 -> -1.3, -1.25 -> -1.3). A value too large to have digits beyond p decimals is returned as it is.
double RoundToPrecision(double Value, int p);
