#pragma once
// Opening data files read-only, with the result codes of the old platform, and matching data file
// names without regard to case. "/" and "\" are both folder separators.

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace kestal {

enum OpenResult : int {
    kOpenOk = 0,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kSharingViolation = 32
};

// The entries of folders by their names without regard to (ASCII) case, each folder listed once and
// listed again when it changes, so that a name is matched without reading the folder every time.
class FolderIndex {
public:
    // The entry of folder whose name equals part without regard to case (the first one the folder
    // lists), or part itself.
    std::string Match(const std::string& folder, const std::string& part);

private:
    struct Listing {
        std::int64_t seconds = 0, nanoseconds = 0; // the folder's last change
        std::uint64_t inode = 0;
        std::unordered_map<std::string, std::string> byLowerCaseName;
    };
    std::unordered_map<std::string, Listing> folders_;
};

// The name as a path of this system: "\" becomes "/", and each part that does not exist as written
// is matched without regard to (ASCII) case against the entries of its folder. A part that matches
// nothing is kept as written. With an index the folders are looked up in it instead of being read.
std::string ResolveDataPath(const std::string& name, FolderIndex* index = nullptr);
// Opens the data file read-only in binary mode (the name goes through ResolveDataPath); on success
// file is set and 0 is returned, else one of the codes above. A folder is not a file: 5.
int OpenReadOnly(const std::string& name, std::FILE*& file, FolderIndex* index = nullptr);
// Creates (or truncates) a file for writing in binary mode; "\" is a folder separator, the name is
// otherwise used as written. Returns 0 or one of the codes above; systemError receives errno.
int CreateForWriting(const std::string& name, std::FILE*& file, int& systemError);
// Writing a file whole or not at all: the bytes go to a new temporary file beside name (in the same
// folder), which replaces name only when it is complete. An earlier file of that name survives a
// failed write, and two writers of one name leave one of their files, never a mixture. The
// temporary name is removed by DiscardTemporary, and by SIGHUP, SIGINT and SIGTERM once
// RemoveTemporaryFilesOnSignals has run.
// Returns 0 or one of the codes above; temporaryName receives the temporary file's path.
int CreateTemporaryBeside(const std::string& name, std::FILE*& file, std::string& temporaryName, int& systemError);
// Renames the closed temporary file to name; 0, or the errno of the failure (the temporary file is
// then removed).
int CommitTemporary(const std::string& temporaryName, const std::string& name);
// Removes the temporary file (closed or not yet complete).
void DiscardTemporary(const std::string& temporaryName);
// Writes bytes to name whole or not at all: to a temporary file beside it, flushed (and with
// syncToDisk synced to the disk), then renamed. 0, or the errno of the failure; an earlier file of
// that name then keeps its bytes.
int WriteFileWhole(const std::string& name, const std::string& bytes, bool syncToDisk = true);
// Whether something other than a regular file stands at name (a link, a folder, a FIFO, a
// device): a writer that replaces files refuses to replace it, or to write through it.
bool IsNonRegularEntry(const std::string& name);
// Reads at most maxBytes of the file name as written (no matching of case): opened without
// waiting, so that a FIFO cannot block, and read only when it is a regular file. 0, or one of the
// codes above (a FIFO, a device or a folder: 5).
int ReadRegularFile(const std::string& name, std::size_t maxBytes, std::string& bytes);
// Installs handlers of SIGHUP, SIGINT and SIGTERM that remove the temporary files being written,
// say on standard error which signal ended the program and then end it as the signal would have
// (a signal ignored at the start stays ignored). SIGPIPE and SIGXFSZ are ignored: a write to a
// closed pipe or beyond the file size limit then fails as a write.
void RemoveTemporaryFilesOnSignals();
// The result code of an errno value of a failed open; the folder decides between 2 and 3.
int OpenResultOf(int errorNumber, const std::string& path);
// The folder of the running program's executable, ending in "/"; empty when it cannot be found.
std::string ProgramFolder();

} // namespace kestal
