#pragma once
// The names of data files in a folder.

#include <string>

namespace kestal {

// folder ends in a separator ("\" or "/") or is empty; a folder of exactly "\" (what a reference
// name without a folder leaves) is the current directory.
inline std::string DataFilePath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == "\\") return name;
    return folder + name;
}

// The name of a file a writer makes in folder, which ends without a separator or with "/".
inline std::string WrittenFilePath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

} // namespace kestal
