/*
 * Converts grid nodes to geographic position, then to Earth-centred coordinates, then to distance
 * and direction from the eye. SampleNode does this for a single node, while RowGeometryOf and
 * ColumnGeometryOf compute the trigonometry once per row and column for SampleFromTables to
 * combine. Both routes end in DirectionFromViewpoint, which needs the coordinates and N already
 * filled in. The two distance functions stop short of the direction. Since both routes must agree
 * to the last bit, a change to an expression in one has to be repeated in the other.
 */
#include "render/view_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/angles.h"
#include "core/numbers.h"
#include "formats/usgs_dcw.h"

namespace kestal {
namespace {

double RadiansOf(double degrees) { return degrees / 180 * kPi; }

const DcwFileRow& DcwFileOfGrid(const TerrainState& terrain) { return DcwFileRowOf(terrain.dcwFileIndex); }

} // namespace

// Latitude depends on the row alone and longitude on the column alone; RowGeometryOf and
// ColumnGeometryOf rely on this when they pass 0 for the other index.
void GridPlace(const Engine& engine, double row, double column, double& latitudeDegrees, double& longitudeDegrees) {
    const TerrainState& terrain = engine.terrain;
    switch (engine.settings.sourceKind) {
    case SourceKind::Mesh50: // also the LANDSAT scene
        // The half step puts the node in the middle of its cell, so row 0 lies 1/4800 degree north
        // of 34.
        latitudeDegrees = 34 + (row + 0.5) / 2400;
        longitudeDegrees = 100 + terrain.L + (column + 0.5) / 1600;
        break;
    case SourceKind::Usgs: // nodes lie on the file's origin lines: its southern row and western column
        latitudeDegrees = DcwFileOfGrid(terrain).south + row / 120.0;
        longitudeDegrees = DcwFileOfGrid(terrain).west + column / 120.0;
        break;
    default:
        latitudeDegrees = 34 + (row + 0.5) / 480;
        longitudeDegrees = 100 + terrain.L + (column + 0.5) / 320;
        break;
    }
}

// Takes radians although GridPlace returns degrees. In the default grid latitude 35 degrees gives
// row 479.5, midway between two nodes. The result is neither rounded nor held to the grid, so a
// place outside it yields a negative or too large index. Scales and offsets must change together
// with those in GridPlace.
void GridPositionOf(const Engine& engine, double latitude, double longitude, double& row, double& column) {
    const TerrainState& terrain = engine.terrain;
    const double latitudeDegrees = latitude * 180 / kPi, longitudeDegrees = longitude * 180 / kPi;
    switch (engine.settings.sourceKind) {
    case SourceKind::Mesh50:
        row = (latitudeDegrees - 34) * 2400 - 0.5;
        column = (longitudeDegrees - 100 - terrain.L) * 1600 - 0.5;
        break;
    case SourceKind::Usgs:
        row = (latitudeDegrees - DcwFileOfGrid(terrain).south) * 120;
        column = (longitudeDegrees - DcwFileOfGrid(terrain).west) * 120;
        break;
    default:
        row = (latitudeDegrees - 34) * 480 - 0.5;
        column = (longitudeDegrees - 100 - terrain.L) * 320 - 0.5;
        break;
    }
}

int GridColumnCount(const TerrainState& terrain) {
    // One less than the row's size, so the last element is never counted as a column. Without a
    // near row the standard row size stands in.
    int rowColumns = terrain.nearRow ? static_cast<int>(terrain.nearRow->size()) - 1 : kHeightRowSize - 1;
    return std::min(terrain.N, rowColumns);
}

namespace {

// Only the viewpoint's node and its four direct neighbours count as near; a diagonal neighbour is
// already 1 + 1 = 2 steps away.
bool IsFar(const TerrainState& terrain, int row, int column) {
    return std::abs(column - terrain.viewCol) + std::abs(row - terrain.viewRow) >= 2;
}

} // namespace

void SampleTerrain(Engine& engine, int row, int column, double height, TerrainSample& sample) {
    // A waiting key is read and its value dropped. An engine without a console skips this.
    if (engine.console != nullptr && engine.console->KeyPressed()) engine.console->ReadKey();
    SampleNode(engine, row, column, height, sample);
}

// Without terrain the sample is left exactly as it was passed in.
void SampleNode(const Engine& engine, int row, int column, double height, TerrainSample& sample) {
    if (engine.settings.sourceKind == SourceKind::NoTerrain) return;
    double latitudeDegrees = 0, longitudeDegrees = 0;
    GridPlace(engine, row, column, latitudeDegrees, longitudeDegrees);
    sample.latitude = RadiansOf(latitudeDegrees);
    sample.longitude = RadiansOf(longitudeDegrees);
    // Narrowed to float here, and every later step uses the narrowed value; the table functions
    // must narrow too or their results would differ.
    sample.height = static_cast<float>(height);

    const ViewSpec& view = *engine.view;
    // Must run first: the direction is taken from X, Y and Z, and the refraction term from N.
    ToGeocentric(sample, view);
    DirectionFromViewpoint(sample, view, IsFar(engine.terrain, row, column));
}

RowGeometry RowGeometryOf(const Engine& engine, int row) {
    RowGeometry geometry;
    if (engine.settings.sourceKind == SourceKind::NoTerrain) return geometry;
    double latitudeDegrees = 0, longitudeDegrees = 0;
    GridPlace(engine, row, 0, latitudeDegrees, longitudeDegrees);
    const ViewSpec& view = *engine.view;
    // The same expressions as SampleNode and ToGeocentric, so that every sample keeps its bits.
    geometry.latitude = RadiansOf(latitudeDegrees);
    // The shift moves the angle from the data's datum to the view's ellipsoid. The unshifted
    // latitude is what the sample keeps, and DirectionFromViewpoint compares unshifted longitudes.
    const double latitude = geometry.latitude + view.latitudeShift;
    geometry.sinLatitude = std::sin(latitude);
    geometry.cosLatitude = std::cos(latitude);
    geometry.N =
        view.semiMajorAxis / std::sqrt(1 - view.eccentricitySquared * geometry.sinLatitude * geometry.sinLatitude);
    // Same factor order as in ToGeocentric, where this product is formed before the height is
    // added.
    geometry.polarN = (1 - view.eccentricitySquared) * geometry.N;
    return geometry;
}

// Without terrain the geometry stays all zero, which does no harm in SampleFromTables because it
// returns early in that case.
ColumnGeometry ColumnGeometryOf(const Engine& engine, int column) {
    ColumnGeometry geometry;
    if (engine.settings.sourceKind == SourceKind::NoTerrain) return geometry;
    double latitudeDegrees = 0, longitudeDegrees = 0;
    GridPlace(engine, 0, column, latitudeDegrees, longitudeDegrees);
    geometry.longitude = RadiansOf(longitudeDegrees);
    const double longitude = geometry.longitude + engine.view->longitudeShift;
    geometry.cosLongitude = std::cos(longitude);
    geometry.sinLongitude = std::sin(longitude);
    return geometry;
}

void SampleFromTables(const Engine& engine, const RowGeometry& rowGeometry, const ColumnGeometry& columnGeometry,
                      int row, int column, double height, TerrainSample& sample) {
    if (engine.settings.sourceKind == SourceKind::NoTerrain) return;
    const ViewSpec& view = *engine.view;
    sample.latitude = rowGeometry.latitude;
    sample.longitude = columnGeometry.longitude;
    sample.height = static_cast<float>(height);
    sample.N = rowGeometry.N;
    const double outward = sample.N + sample.height + view.heightShift;
    // Multiplied from left to right as in ToGeocentric. Storing the product of the two cosines
    // beforehand would round differently and change the last bits.
    sample.X = outward * rowGeometry.cosLatitude * columnGeometry.cosLongitude;
    sample.Y = outward * rowGeometry.cosLatitude * columnGeometry.sinLongitude;
    sample.Z = (rowGeometry.polarN + sample.height + view.heightShift) * rowGeometry.sinLatitude;
    DirectionFromViewpoint(sample, view, IsFar(engine.terrain, row, column));
}

double DistanceFromTables(const ViewSpec& view, const RowGeometry& rowGeometry, const ColumnGeometry& columnGeometry,
                          double height) {
    // The expressions of SampleFromTables and DirectionFromViewpoint, in the same order.
    const float metres = static_cast<float>(height);
    // The height is added as a float, just as sample.height is; using the double parameter here
    // could give another distance.
    const double outward = rowGeometry.N + metres + view.heightShift;
    const double X = outward * rowGeometry.cosLatitude * columnGeometry.cosLongitude;
    const double Y = outward * rowGeometry.cosLatitude * columnGeometry.sinLongitude;
    const double Z = (rowGeometry.polarN + metres + view.heightShift) * rowGeometry.sinLatitude;
    const double dX = X - view.positionX, dY = Y - view.positionY, dZ = Z - view.positionZ;
    return std::sqrt(dX * dX + dY * dY + dZ * dZ);
}

// Height moves a node along the ellipsoid's normal, a vector of length 1, so the distance changes
// by at most |h|. A node 5000 m away at sea level and 300 m high is therefore between 4700 and
// 5300 m away.
double DistanceAtSeaLevel(const ViewSpec& view, const RowGeometry& rowGeometry, const ColumnGeometry& columnGeometry) {
    const double outward = rowGeometry.N + view.heightShift;
    const double dX = outward * rowGeometry.cosLatitude * columnGeometry.cosLongitude - view.positionX;
    const double dY = outward * rowGeometry.cosLatitude * columnGeometry.sinLongitude - view.positionY;
    const double dZ = (rowGeometry.polarN + view.heightShift) * rowGeometry.sinLatitude - view.positionZ;
    return std::sqrt(dX * dX + dY * dY + dZ * dZ);
}

// Reads latitude, longitude and height, which must be set beforehand. Z uses the shortened radius
// (1 - e^2) N because the normal of an ellipsoid does not pass through its centre, except at the
// equator and the poles.
void ToGeocentric(TerrainSample& sample, const ViewSpec& view) {
    double latitude = sample.latitude + view.latitudeShift;
    double longitude = sample.longitude + view.longitudeShift;
    double sinLatitude = std::sin(latitude);
    sample.N = view.semiMajorAxis / std::sqrt(1 - view.eccentricitySquared * sinLatitude * sinLatitude);
    double outward = sample.N + sample.height + view.heightShift;
    sample.X = outward * std::cos(latitude) * std::cos(longitude);
    sample.Y = outward * std::cos(latitude) * std::sin(longitude);
    sample.Z = ((1 - view.eccentricitySquared) * sample.N + sample.height + view.heightShift) * sinLatitude;
}

void DirectionFromViewpoint(TerrainSample& sample, const ViewSpec& view, bool far) {
    sample.dX = sample.X - view.positionX;
    sample.dY = sample.Y - view.positionY;
    sample.dZ = sample.Z - view.positionZ;
    sample.distance = std::sqrt(sample.dX * sample.dX + sample.dY * sample.dY + sample.dZ * sample.dZ);
    double up = sample.dX * view.up[0] + sample.dY * view.up[1] + sample.dZ * view.up[2];
    // No dZ term is needed, since an east direction lies parallel to the plane of the equator.
    double eastward = sample.dX * view.east[0] + sample.dY * view.east[1];
    double northward = sample.dX * view.north[0] + sample.dY * view.north[1] + sample.dZ * view.north[2];
    // An exact comparison, which holds when both longitudes come out of the same arithmetic.
    bool sameMeridian = sample.longitude == view.longitude;
    // Rounding can put |up| a hair above the distance; the sine of a direction never leaves -1..1.
    auto sineOfElevation = [&] { return std::clamp(up / sample.distance, -1.0, 1.0); };

    if (far || sample.distance > 10) {
        sample.elevation = ArcSin(sineOfElevation());
        if (sameMeridian) {
            sample.azimuth = 0;
        } else {
            // The arctangent only covers -90 to 90 degrees, so the side of the meridian decides
            // whether half a turn is added or taken away.
            double azimuth = std::atan(eastward / northward);
            bool eastOfViewpoint = sample.longitude >= view.longitude;
            // Pass 0 measures from north with east positive: a node to the south-east has an
            // arctangent of -45 degrees and becomes 135.
            if (view.passFlag == 0) {
                if (eastOfViewpoint && azimuth < 0) azimuth += kPi;
                else if (!eastOfViewpoint && azimuth > 0) azimuth -= kPi;
            } else {
                // The other pass measures from south, so east is negative: the same south-east
                // node stays at -45 degrees, while one to the north-east goes from 45 to -135.
                if (!eastOfViewpoint && azimuth < 0) azimuth += kPi;
                else if (eastOfViewpoint && azimuth > 0) azimuth -= kPi;
            }
            sample.azimuth = azimuth;
        }
    } else if (sample.distance > 0) {
        sample.elevation = ArcSin(sineOfElevation());
        // Straight below the eye the direction has no azimuth; 0 is kept then.
        sample.azimuth = 0;
        if (sample.elevation > -kPi / 2 && !sameMeridian) {
            double azimuth = std::abs(std::atan(eastward / northward));
            // With both components 0 the quotient is NaN, and the azimuth then stays 0.
            if (!std::isnan(azimuth)) sample.azimuth = azimuth;
        }
    } else {
        // The node coincides with the eye, where dividing by the distance would give NaN; it is
        // taken as lying straight down.
        sample.azimuth = 0;
        sample.elevation = -kPi / 2;
    }
    // Refraction raises distant ground in proportion to its distance over the sum of two Earth
    // radii. With a coefficient of 0.14, 100 km and a sum of 12770 km, the lift is about 0.0011
    // radian. It is added after the azimuth work, which tests the unrefracted elevation.
    sample.elevation += view.refractionCoefficient * sample.distance / (sample.N + view.primeVerticalRadius);
}

// A grid spacing of 250 m gives 66 columns. The spacing must not be 0.
int MarginColumns(const ViewSpec& view) { return NearestInt(16500 / view.gridSpacing); }

bool CutAtTheSeam(const Engine& engine, int c) {
    const int viewCol = engine.terrain.viewCol, margin = MarginColumns(*engine.view);
    // Both columns of the quad must lie within the margin: with viewCol 100 and margin 66, c may
    // run from 34 to 165.
    return engine.view->passFlag == 0 || (c >= viewCol - margin && c + 1 <= viewCol + margin);
}

} // namespace kestal
