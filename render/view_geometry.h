#pragma once
// Grid nodes as the viewer sees them: geographic and Earth-centred position, distance, direction
// (azimuth in the frame of the current pass, elevation with refraction) and place in the picture.

#include "core/engine_state.h"

namespace kestal {

// Metres: ground nearer than this is drawn only within 90 degrees of azimuth to either side of the
// pass's reference direction.
constexpr double kSideLimitDistance = 20000;

// Fills every field of sample except colour for grid node (row, column) of the drawing's grid,
// whose height is the height row's value. Lets the console serve its waiting input first.
void SampleTerrain(Engine& engine, int row, int column, double height, TerrainSample& sample);
// SampleTerrain without the console: safe to call from any thread while a drawing runs.
void SampleNode(const Engine& engine, int row, int column, double height, TerrainSample& sample);

// What every node of one grid row shares, and what every node of one grid column shares, for the
// drawing's grid and view. A sample made from them has the very bits SampleNode gives it.
struct RowGeometry {
    double latitude = 0;                     // radians, on the data's datum
    double sinLatitude = 0, cosLatitude = 0; // of the shifted latitude
    double N = 0;                            // prime-vertical radius, metres
    double polarN = 0;                       // (1 - e^2) N, metres
};
struct ColumnGeometry {
    double longitude = 0;                      // radians, on the data's datum
    double cosLongitude = 0, sinLongitude = 0; // of the shifted longitude
};
RowGeometry RowGeometryOf(const Engine& engine, int row);
ColumnGeometry ColumnGeometryOf(const Engine& engine, int column);
// SampleNode from the tables of the node's row and column.
void SampleFromTables(const Engine& engine, const RowGeometry& rowGeometry, const ColumnGeometry& columnGeometry,
                      int row, int column, double height, TerrainSample& sample);
// The distance that SampleFromTables gives the node (its very bits), without its direction.
double DistanceFromTables(const ViewSpec& view, const RowGeometry& rowGeometry, const ColumnGeometry& columnGeometry,
                          double height);
// Distance (metres) from the eye to the node of that row and column at height 0: a node of height
// h lies within |h| of it.
double DistanceAtSeaLevel(const ViewSpec& view, const RowGeometry& rowGeometry, const ColumnGeometry& columnGeometry);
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
inline double PictureX(const EngineSettings& settings, const DrawnSample& sample) {
    return sample.azimuth * settings.Hs + settings.W / 2.0;
}
inline double PictureY(const EngineSettings& settings, const DrawnSample& sample) {
    return sample.elevation * settings.Vs + settings.H / 2.0;
}
// PictureX of a direction of the pass frame (radians): the side limits use +-pi/2.
inline double PictureXOfAzimuth(const EngineSettings& settings, double azimuth) {
    return azimuth * settings.Hs + settings.W / 2.0;
}

// Columns the renderer may use on a height row: the grid's N, but never more than the row holds.
int GridColumnCount(const TerrainState& terrain);
// Columns either side of the viewpoint's column that the north pass sweeps in its rows south of the
// viewpoint (16.5 km of grid spacing).
int MarginColumns(const ViewSpec& view);
// Whether the quad of column c (the south pass's quads span columns c and c + 1) is cut at the
// azimuths +-90 degrees of its pass when it lies near the viewer. The north pass sweeps its rows
// south of the viewpoint only within the margin columns, so a south-pass quad reaching beyond them
// is drawn whole: cut, its part beyond the seam would be drawn by neither pass (a notch at the
// centre of a view facing east or west).
bool CutAtTheSeam(const Engine& engine, int c);

} // namespace kestal
