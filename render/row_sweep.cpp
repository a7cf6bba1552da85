// Placeholder so that the engine links until the row sweep is written; replace this file.
#include "render/row_sweep.h"
namespace kestal {
void DrawTerrain(Engine&) {}
} // namespace kestal
