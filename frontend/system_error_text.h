#pragma once
// The system's error numbers in the program's words (Japanese, like every message of the program).

#include <QString>

namespace kestal {

// What an errno value means for the user, in Japanese; the number itself for one not listed.
QString SystemErrorText(int error);

} // namespace kestal
