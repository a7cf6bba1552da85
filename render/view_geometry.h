#pragma once
// Grid nodes as the viewer sees them: geographic and Earth-centred position, distance, direction
// (azimuth in the frame of the current pass, elevation with refraction) and place in the picture.

#include "engine/engine_state.h"

namespace kestal {

// Fills every field of sample except colour for grid node (row, column) of the drawing's grid,
// whose height is the height row's value. Lets the console serve its waiting input first.
void SampleTerrain(Engine& engine, int row, int column, double height, TerrainSample& sample);
// Latitude and longitude (degrees, the data's datum) of a place on the drawing's grid, given by its
// row and column; whole numbers are the grid's nodes.
void GridPlace(const Engine& engine, double row, double column, double& latitudeDegrees, double& longitudeDegrees);
// The grid row and column (fractional) of a latitude and longitude in radians: GridPlace reversed.
void GridPositionOf(const Engine& engine, double latitude, double longitude, double& row, double& column);
// X, Y, Z and N from the sample's latitude, longitude and height, on the view's ellipsoid.
void ToGeocentric(TerrainSample& sample, const ViewSpec& view);
// distance, dX, dY, dZ, azimuth and elevation. far: the node is two or more grid steps from the
// viewpoint's node (Manhattan distance).
void DirectionFromViewpoint(TerrainSample& sample, const ViewSpec& view, bool far);

// Projected position, unshifted: the dot column is PictureX - Xoff, the dot row PictureY - Yoff.
inline double PictureX(const EngineSettings& settings, const TerrainSample& sample) {
    return sample.azimuth * settings.Hs + settings.W / 2.0;
}
inline double PictureY(const EngineSettings& settings, const TerrainSample& sample) {
    return sample.elevation * settings.Vs + settings.H / 2.0;
}
// PictureX of a direction of the pass frame (radians): the side limits use +-pi/2.
inline double PictureXOfAzimuth(const EngineSettings& settings, double azimuth) {
    return azimuth * settings.Hs + settings.W / 2.0;
}

// Columns the renderer may use on a height row: the grid's N, but never more than the row holds.
int GridColumnCount(const TerrainState& terrain);

} // namespace kestal
