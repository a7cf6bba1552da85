#pragma once
// The program's version, the one place it is written: the build reads it from here too.

namespace kestal {

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 71; // two digits: "1.71"
inline constexpr int kVersionBuild = 401;
inline constexpr const char* kVersionText = "1.71";
inline constexpr const char* kVersionBuildText = "401";
inline constexpr const char* kReleaseDate = "12 Oct., 1997";

} // namespace kestal
