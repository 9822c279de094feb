// Constants shared by the map components.
#pragma once

// Coordinate kinds of component input and output.
constexpr int PP_PICTURE = 1; // pixels of the whole map picture at the view's current scale
constexpr int PP_PLANE = 2;   // plane metres (X north, Y east)

// How a TMapObj draws the object it holds on top of the map.
constexpr int OS_NOVIEW = 0; // not drawn by the component
constexpr int OS_NORMAL = 1; // drawn in its normal look
constexpr int OS_SELECT = 2; // drawn highlighted

// Radius of the object pick under the cursor, in window pixels.
constexpr int PICK_RADIUS = 5;
