// Colour and rounding routines of the thematic builders.
#include "colours.h"

#include <cmath>

TColor ComposeColor(int R, int G, int B) {
    return TColor(R & 0xFF) | (TColor(G & 0xFF) << 8) | (TColor(B & 0xFF) << 16);
}

void RGBToHSL(int R, int G, int B, int &H, int &S, int &L) {
    const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
    // Strict comparisons: ties resolve as the palette computations have always resolved them.
    const double max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const double min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const double d = max - min;
    const double l = (max + min) / 2;
    double h = 0, s = 0;
    if (d != 0) {
        s = l < 0.5 ? d / (max + min) : d / (2 - max - min);
        const double dR = ((max - r) / 6 + d / 2) / d;
        const double dG = ((max - g) / 6 + d / 2) / d;
        const double dB = ((max - b) / 6 + d / 2) / d;
        if (r == max)
            h = dB - dG;
        else if (g == max)
            h = 1.0 / 3 + dR - dB;
        else if (b == max)
            h = 2.0 / 3 + dG - dR;
        if (h < 0)
            h += 1;
        if (h > 1)
            h -= 1;
    }
    H = int(std::trunc(h * 255));
    S = int(std::trunc(s * 255));
    L = int(std::trunc(l * 255));
}

double HueToRGB(double V1, double V2, double VH) {
    if (VH < 0)
        VH += 1;
    if (VH > 1)
        VH -= 1;
    if (6 * VH < 1)
        return V1 + (V2 - V1) * 6 * VH;
    if (2 * VH < 1)
        return V2;
    if (3 * VH < 2)
        return V1 + (V2 - V1) * (2.0 / 3 - VH) * 6;
    return V1;
}

void HSLToRGB(int H, int S, int L, int &R, int &G, int &B) {
    const double h = H / 255.0, s = S / 255.0, l = L / 255.0;
    if (s == 0) {
        R = G = B = L; // a grey keeps the lightness argument itself
        return;
    }
    const double t2 = l < 0.5 ? l * (1 + s) : (l + s) - s * l;
    const double t1 = 2 * l - t2;
    R = int(std::trunc(HueToRGB(t1, t2, h + 1.0 / 3) * 255));
    G = int(std::trunc(HueToRGB(t1, t2, h) * 255));
    B = int(std::trunc(HueToRGB(t1, t2, h - 1.0 / 3) * 255));
}

double RoundToPrecision(double Value, int p) {
    // Scale by the exact power of ten and divide by it afterwards: multiplying the whole number
    // of steps by an inexact 0.1^p would leave bounds such as 1.8000000000000003, and a value
    // written exactly at a class bound would then land in the class below it.
    const double f = std::pow(10.0, p);
    const double scaled = std::fabs(Value) * f;
    // From 2^52 on a double holds no fraction: the value has no digits beyond p decimals to round
    // away, and scaling it back could change it (or, near the top of the range, have made it infinite).
    if (!(scaled < 0x1p52))
        return Value;
    // A negative value is rounded as its size is, so that -9.4 stays -9.4 and is not cut to -9.39
    // (which would put it above a first class bound rounded from it). std::round takes halves up
    // without adding 0.5 first, which would itself round: 0.49999999999999994 + 0.5 is 1.
    const double size = std::round(scaled) / f;
    return Value < 0 && size != 0 ? -size : size;
}
