#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace kestal {
namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals part without regard to case, or part itself.
std::string MatchEntry(const std::string& folder, const std::string& part) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return part;
    std::string found = part;
    while (const dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, part.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string WithSlashes(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

std::string FolderIndex::Match(const std::string& folder, const std::string& part) {
    const std::string path = folder.empty() ? "." : folder;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return part;
    Listing& listing = folders_[path];
    const bool current = listing.inode == static_cast<std::uint64_t>(info.st_ino) &&
                         listing.seconds == static_cast<std::int64_t>(info.st_mtim.tv_sec) &&
                         listing.nanoseconds == static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    if (!current) {
        listing = Listing{};
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr) {
            folders_.erase(path);
            return part;
        }
        while (const dirent* entry = ::readdir(dir)) listing.byLowerCaseName.emplace(LowerCase(entry->d_name), entry->d_name);
        ::closedir(dir);
        // The clock that stamps a folder's changes may tick coarsely: a folder changed in the last
        // seconds can change again under the same stamp, so its listing is not kept.
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (now.tv_sec - info.st_mtim.tv_sec >= 2) {
            listing.inode = static_cast<std::uint64_t>(info.st_ino);
            listing.seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
            listing.nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
        }
    }
    const auto found = listing.byLowerCaseName.find(LowerCase(part));
    return found == listing.byLowerCaseName.end() ? part : found->second;
}

std::string ResolveDataPath(const std::string& name, FolderIndex* index) {
    const std::string path = WithSlashes(name);
    if (path.empty() || Exists(path)) return path;
    std::string resolved;
    std::size_t start = 0;
    if (path[0] == '/') {
        resolved = "/";
        start = 1;
    }
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        const bool last = end == path.size();
        if (part.empty() || part == "." || part == "..") {
            resolved += part;
        } else {
            const std::string asWritten = resolved + part;
            resolved += Exists(asWritten)       ? part
                        : index != nullptr      ? index->Match(resolved, part)
                                                : MatchEntry(resolved, part);
        }
        if (last) break;
        if (resolved.empty() || resolved.back() != '/') resolved += '/';
        start = end + 1;
    }
    return resolved;
}

int OpenResultOf(int errorNumber, const std::string& path) {
    switch (errorNumber) {
    case ENOENT: {
        struct stat info {};
        const std::string parent = ParentOf(path);
        return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? kFileNotFound : kPathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kPathNotFound;
    case EMFILE:
    case ENFILE:
        return kTooManyOpenFiles;
    case EBUSY:
    case ETXTBSY:
        return kSharingViolation;
    default:
        return kAccessDenied;
    }
}

int OpenReadOnly(const std::string& name, std::FILE*& file, FolderIndex* index) {
    file = nullptr;
    const std::string path = ResolveDataPath(name, index);
    if (path.empty()) return kFileNotFound;
    // Opened without waiting, so that a FIFO or a device in place of a data file cannot block the
    // open; only a regular file is then read, and it is read with waiting again.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return OpenResultOf(errno, path);
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return kAccessDenied;
    }
    std::FILE* opened = ::fdopen(descriptor, "rb");
    if (opened == nullptr) {
        const int error = errno;
        ::close(descriptor);
        return OpenResultOf(error, path);
    }
    file = opened;
    return kOpenOk;
}

int CreateForWriting(const std::string& name, std::FILE*& file, int& systemError) {
    file = nullptr;
    systemError = 0;
    const std::string path = WithSlashes(name);
    if (path.empty()) {
        systemError = ENOENT;
        return kFileNotFound;
    }
    std::FILE* created = std::fopen(path.c_str(), "wb");
    if (created == nullptr) {
        systemError = errno;
        return OpenResultOf(systemError, path);
    }
    file = created;
    return kOpenOk;
}

} // namespace kestal
