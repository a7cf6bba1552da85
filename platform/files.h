#pragma once
// Opening data files read-only, with the result codes of the old platform, and matching data file
// names without regard to case. "/" and "\" are both folder separators.

#include <cstdio>
#include <string>

namespace kestal {

enum OpenResult : int { kOpenOk = 0, kFileNotFound = 2, kPathNotFound = 3, kAccessDenied = 5, kSharingViolation = 32 };

// The name as a path of this system: "\" becomes "/", and each part that does not exist as written
// is matched without regard to case against the folder's entries.
std::string ResolveDataPath(const std::string& name);
// Opens the file read-only in binary mode; on success file is set and 0 is returned.
int OpenReadOnly(const std::string& name, std::FILE*& file);

} // namespace kestal
