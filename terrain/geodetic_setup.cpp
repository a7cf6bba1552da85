// Placeholder so that the engine links until the geodetic set-up is written; replace this file.
#include "terrain/geodetic_setup.h"
namespace kestal {
void GeodeticSetUp(Engine&) {}
} // namespace kestal
