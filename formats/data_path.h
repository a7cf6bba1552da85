#pragma once
// The name of a data file in the data folder.

#include <string>

namespace kestal {

// folder ends in a separator ("\" or "/") or is empty; a folder of exactly "\" (what a reference
// name without a folder leaves) is the current directory.
inline std::string DataFilePath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == "\\") return name;
    return folder + name;
}

} // namespace kestal
