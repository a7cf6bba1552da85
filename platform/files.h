#pragma once
// Opening data files read-only, with the result codes of the old platform, and matching data file
// names without regard to case. "/" and "\" are both folder separators.

#include <cstdio>
#include <string>

namespace kestal {

enum OpenResult : int {
    kOpenOk = 0,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kSharingViolation = 32
};

// The name as a path of this system: "\" becomes "/", and each part that does not exist as written
// is matched without regard to (ASCII) case against the entries of its folder. A part that matches
// nothing is kept as written.
std::string ResolveDataPath(const std::string& name);
// Opens the data file read-only in binary mode (the name goes through ResolveDataPath); on success
// file is set and 0 is returned, else one of the codes above. A folder is not a file: 5.
int OpenReadOnly(const std::string& name, std::FILE*& file);
// Creates (or truncates) a file for writing in binary mode; "\" is a folder separator, the name is
// otherwise used as written. Returns 0 or one of the codes above; systemError receives errno.
int CreateForWriting(const std::string& name, std::FILE*& file, int& systemError);
// The result code of an errno value of a failed open; the folder decides between 2 and 3.
int OpenResultOf(int errorNumber, const std::string& path);

} // namespace kestal
