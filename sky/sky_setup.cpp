// Placeholder so that the engine links until the sky set-up is written; replace this file.
#include "sky/sky_setup.h"
namespace kestal {
void SetUpSky(Engine&) {}
} // namespace kestal
