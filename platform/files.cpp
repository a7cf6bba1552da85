/*
 * Finds data files whose names may differ in case or use backslashes, opens them for reading, and
 * writes new files so that the final name appears only when the content is complete. Reading goes
 * through ResolveDataPath to a descriptor that is checked to be a regular file. Writing goes from
 * CreateTemporaryBeside to either CommitTemporary or DiscardTemporary. Names of unfinished files
 * stand in a fixed table shared with the signal handler, which removes them once
 * RemoveTemporaryFilesOnSignals has installed it. System errors are turned into the engine's open
 * results by OpenResultOf.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <utility>

namespace kestal {
namespace {

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals part without regard to case, or part itself.
std::string MatchEntry(const std::string& folder, const std::string& part) {
    // An empty folder stands for the current one, as in a relative path with no folder part.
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

// "maps/a.dat" gives "maps", "/a.dat" gives "/" and "a.dat" gives ".".
std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary files being written, for the signal handlers: a slot is free (0), being filled (1)
// or holds a path to remove (2). Handlers only read the slots and call unlink.
constexpr std::size_t kTemporarySlots = 128, kTemporaryPathBytes = 4096;
// The path is stored in place, because a signal handler may neither allocate memory nor wait for a
// lock.
struct TemporarySlot {
    std::atomic<int> state{0};
    char path[kTemporaryPathBytes]{};
};
std::array<TemporarySlot, kTemporarySlots> temporaryFiles;
std::atomic<unsigned> temporaryCounter{0};

void RememberTemporary(const std::string& path) {
    // A path too long for a slot, or one that finds no free slot, is not recorded; the file is
    // still written, but the signal handler does not know of it.
    if (path.size() >= kTemporaryPathBytes) return;
    for (TemporarySlot& slot : temporaryFiles) {
        int expected = 0;
        // The exchange from 0 to 1 claims the slot, so two threads cannot fill the same one, and
        // the handler passes over it while the path is half copied.
        if (!slot.state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        // Set only after the whole path is in place: state 2 is what allows the handler to read
        // it.
        slot.state.store(2);
        return;
    }
}

void ForgetTemporary(const std::string& path) {
    for (TemporarySlot& slot : temporaryFiles)
        if (slot.state.load() == 2 && path == slot.path) slot.state.store(0);
}

void WriteToStandardError(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') ++length;
    // write may take only part of the text, so the rest is offered again; an error ends the
    // attempt, as there is nowhere to report it.
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written <= 0) return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

// The signals that end the program and first remove the temporary files: an interrupt, a
// termination and the loss of the terminal.
constexpr std::array<std::pair<int, const char*>, 3> kEndingSignals = {{
    {SIGHUP, "SIGHUP"},
    {SIGINT, "SIGINT"},
    {SIGTERM, "SIGTERM"},
}};

// Only async-signal-safe calls: unlink, write, signal, raise.
extern "C" void RemoveTemporariesAndEnd(int signalNumber) {
    bool removed = false;
    for (TemporarySlot& slot : temporaryFiles)
        if (slot.state.load() == 2 && ::unlink(slot.path) == 0) removed = true;
    const char* signalName = "a signal";
    for (const auto& [number, name] : kEndingSignals)
        if (number == signalNumber) signalName = name;
    WriteToStandardError(program_invocation_short_name);
    WriteToStandardError(": ended by ");
    WriteToStandardError(signalName);
    WriteToStandardError(removed ? "; the unfinished file was removed\n" : "\n");
    // With the default action restored, the raised signal ends the program, so the parent process
    // sees a death by that signal and not an ordinary exit. The signal is blocked while its
    // handler runs and takes effect when the handler returns.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

std::string WithSlashes(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

// Changes ASCII letters only and ignores the locale; the bytes of other UTF-8 characters stay as
// they are, so those must match exactly.
std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

// Looks part up in a listing of the folder that is kept between calls. While the folder's inode
// and modification time are unchanged, a lookup costs one stat instead of reading the whole
// folder.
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
            // Removes the entry just made, so that a folder that cannot be read leaves no empty
            // listing behind.
            folders_.erase(path);
            return part;
        }
        while (const dirent* entry = ::readdir(dir))
            listing.byLowerCaseName.emplace(LowerCase(entry->d_name), entry->d_name);
        ::closedir(dir);
        // The clock that stamps a folder's changes may tick coarsely: a folder changed in the last
        // seconds can change again under the same stamp, so its listing is not kept.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // Whole seconds are compared: a change at 10.9 and a clock at 12.1 differ by 2 and the
        // stamp is stored, although only 1.2 seconds have passed. A folder stamped in the future
        // gives a negative difference and is read again next time.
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
    // A name that exists as written is returned at once, without reading a folder.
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
            // The spelling given wins at every step, and a step once taken is not undone. If only
            // data/map.dat exists, "Data\MAP.DAT" resolves to "data", then "data/", then
            // "data/map.dat". A part without a match stays as written, so the later open reports
            // it missing.
            const std::string asWritten = resolved + part;
            resolved += Exists(asWritten)  ? part
                        : index != nullptr ? index->Match(resolved, part)
                                           : MatchEntry(resolved, part);
        }
        if (last) break;
        // Doubled slashes shrink to one here: "a//b" yields an empty part and ends as "a/b".
        if (resolved.empty() || resolved.back() != '/') resolved += '/';
        start = end + 1;
    }
    return resolved;
}

int OpenResultOf(int errorNumber, const std::string& path) {
    switch (errorNumber) {
    case ENOENT: {
        // ENOENT covers both a missing file and a missing folder, so the parent is looked at to
        // tell them apart.
        struct stat info {};
        const std::string parent = ParentOf(path);
        return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? kFileNotFound : kPathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EBUSY:
    case ETXTBSY: return kSharingViolation;
    default: return kAccessDenied;
    }
}

// On success the caller owns file and must close it; on any failure file is null and nothing stays
// open.
int OpenReadOnly(const std::string& name, std::FILE*& file, FolderIndex* index) {
    file = nullptr;
    const std::string path = ResolveDataPath(name, index);
    if (path.empty()) return kFileNotFound;
    // Opened without waiting, so that a FIFO or a device in place of a data file cannot block the
    // open; only a regular file is then read, and it is read with waiting again.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return OpenResultOf(errno, path);
    // The check is made on the open descriptor and not on the path, so it applies to the very file
    // that will be read.
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return kAccessDenied;
    }
    std::FILE* opened = ::fdopen(descriptor, "rb");
    if (opened == nullptr) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(descriptor);
        return OpenResultOf(error, path);
    }
    file = opened;
    return kOpenOk;
}

// Opens the name itself and empties a file already there, unlike CreateTemporaryBeside, which
// leaves it alone until the commit. The name is not matched without regard to case.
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

// The temporary file goes into the target's own folder because rename cannot move a file across
// file systems. For "out/pic.bmp" in process 4242 the first candidate is
// "out/.pic.bmp.4242.0.part"; the counter is shared by all threads, so no two get the same number
// in turn.
int CreateTemporaryBeside(const std::string& name, std::FILE*& file, std::string& temporaryName, int& systemError) {
    file = nullptr;
    temporaryName.clear();
    systemError = 0;
    const std::string path = WithSlashes(name);
    if (path.empty() || path.back() == '/') {
        systemError = path.empty() ? ENOENT : EISDIR;
        return path.empty() ? kFileNotFound : kAccessDenied;
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder;
        candidate += '.';
        candidate += base;
        candidate += '.';
        candidate += std::to_string(::getpid());
        candidate += '.';
        candidate += std::to_string(temporaryCounter.fetch_add(1));
        candidate += ".part";
        // Remembered before it exists, so that a signal at any moment finds it.
        RememberTemporary(candidate);
        // O_EXCL makes the open fail when the name is taken, instead of emptying a file that
        // belongs to someone else. Only that failure leads to another attempt, with the next
        // counter value.
        const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (descriptor < 0) {
            const int error = errno;
            ForgetTemporary(candidate);
            if (error == EEXIST) continue;
            systemError = error;
            return OpenResultOf(systemError, candidate);
        }
        file = ::fdopen(descriptor, "wb");
        if (file == nullptr) {
            systemError = errno;
            ::close(descriptor);
            DiscardTemporary(candidate);
            return kAccessDenied;
        }
        // Filled in only on success; after a failure it is empty, which DiscardTemporary accepts
        // and ignores.
        temporaryName = candidate;
        return kOpenOk;
    }
    systemError = EEXIST;
    return kAccessDenied;
}

// Expects the file to be closed or flushed already. The rename replaces an existing file in one
// step, so a reader sees either the old content or the new. Returns 0 or the errno of the rename,
// in which case the temporary file is gone and the old file is untouched.
int CommitTemporary(const std::string& temporaryName, const std::string& name) {
    if (std::rename(temporaryName.c_str(), WithSlashes(name).c_str()) == 0) {
        ForgetTemporary(temporaryName);
        return 0;
    }
    const int error = errno;
    DiscardTemporary(temporaryName);
    return error;
}

void DiscardTemporary(const std::string& temporaryName) {
    if (temporaryName.empty()) return;
    ::unlink(temporaryName.c_str());
    // Forgotten only after the unlink, so a signal between the two still finds the name in the
    // table.
    ForgetTemporary(temporaryName);
}

// Returns 0 or an errno value, with EIO standing in when a step failed without setting one. Until
// the final rename a file already under the name keeps its content.
int WriteFileWhole(const std::string& name, const std::string& bytes, bool syncToDisk) {
    std::FILE* file = nullptr;
    std::string temporary;
    int error = 0;
    if (CreateTemporaryBeside(name, file, temporary, error) != kOpenOk) return error != 0 ? error : EIO;
    // Each step's failure counts: a write that only fills the buffer, a flush that meets a full
    // disk and a close are all checked before the file may take the name.
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (!written) error = errno;
    // fsync sees only what has reached the system, so the stdio buffer must be flushed before it.
    if (written && (std::fflush(file) != 0 || (syncToDisk && ::fsync(::fileno(file)) != 0))) {
        written = false;
        error = errno;
    }
    // fclose comes first in the condition so that the file is closed even after a failed write;
    // the error of the earlier step is then kept.
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        DiscardTemporary(temporary);
        return error != 0 ? error : EIO;
    }
    return CommitTemporary(temporary, name);
}

// A symbolic link counts as non-regular even when it leads to a regular file; a name that does not
// exist gives false.
bool IsNonRegularEntry(const std::string& name) {
    struct stat info {};
    return ::lstat(WithSlashes(name).c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

int ReadRegularFile(const std::string& name, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    const std::string path = WithSlashes(name);
    if (path.empty()) return kFileNotFound;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return OpenResultOf(errno, path);
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return kAccessDenied;
    }
    std::array<char, 4096> buffer{};
    while (bytes.size() < maxBytes) {
        // The request shrinks near the limit: with maxBytes 4500 and a longer file, the reads ask
        // for 4096 and then 404 bytes. What lies beyond the limit is left out, and the result is
        // still kOpenOk.
        const ssize_t got = ::read(descriptor, buffer.data(), std::min(buffer.size(), maxBytes - bytes.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return kOpenOk;
}

void RemoveTemporaryFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    // Blocks all three signals while the handler runs, so that a second one cannot interrupt the
    // removal.
    for (const auto& [number, name] : kEndingSignals) sigaddset(&action.sa_mask, number);
    for (const auto& [number, name] : kEndingSignals) {
        // A signal ignored when the program started (nohup, a background job) stays ignored.
        struct sigaction before {};
        if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(number, &action, nullptr);
    }
    // A reader of standard output that goes away (a pipe into head) costs the console's text, not
    // the picture; a file that grows beyond the size limit fails to be written, and the write
    // says so, instead of the program ending with the temporary file left behind.
    struct sigaction ignore {};
    // Once ignored, these signals no longer end the program: the write itself fails, with EPIPE or
    // EFBIG, and the caller can handle it.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

std::string ProgramFolder() {
    std::array<char, 4096> path{};
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return {};
    // readlink adds no terminating zero, so the string is built from the returned length.
    // "/opt/app/run" gives "/opt/app/", with the slash kept so that a file name can be appended
    // directly.
    std::string folder(path.data(), static_cast<std::size_t>(length));
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return {};
    return folder.substr(0, slash + 1);
}

} // namespace kestal
