/*
 * Opens, resolves and creates real files in a temporary folder that each test makes, and compares
 * result codes, paths and contents. A requested name may differ from the one on disk in letter
 * case and separators, and the lookup tests pair such names with the spelling or code they must
 * give. One FolderIndex can serve many lookups, so one test changes the folder between calls to
 * show that the index follows. A successful open leaves the FILE with the caller, who closes it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "tests/fixtures/temp_folder.h"

namespace kestal {
namespace {

// The stream is a temporary, so it is flushed and closed at the end of the statement and the
// content is there for the next call.
void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Reads from the current position in pieces of up to 256 bytes until fread gives 0. The count sets
// the length of each piece, so zero bytes are kept. The file stays open.
std::string ReadAll(std::FILE* file) {
    std::string content;
    char buffer[256];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
    return content;
}

struct OpenCase {
    std::string name;
    int expected;
    const char* what;
};

TEST(OpenReadOnly, GivesTheResultCodesOfTheOldPlatform) {
    fixtures::TempFolder folder;
    const std::string& top = folder.Path();
    WriteFile(top + "/SEM.IDX", "5339461234\n");
    folder.SubFolder("dem");
    // The codes tell a missing last part from a missing folder: SEM.MSH beside SEM.IDX is
    // kFileNotFound, while anything below "nothere" or below the file SEM.IDX is kPathNotFound.
    const OpenCase cases[] = {
        {top + "/SEM.IDX", kOpenOk, "an existing file"},
        {top + "/SEM.MSH", kFileNotFound, "a missing file in an existing folder"},
        {top + "/nothere/SEM.IDX", kPathNotFound, "a missing folder"},
        {top + "/SEM.IDX/x", kPathNotFound, "a file used as a folder"},
        {top + "/dem", kAccessDenied, "a folder is not a file"},
        {"", kFileNotFound, "an empty name"},
    };
    for (const OpenCase& c : cases) {
        std::FILE* file = nullptr;
        EXPECT_EQ(OpenReadOnly(c.name, file), c.expected) << c.what << ": " << c.name;
        // The handle must be set exactly when the code is kOpenOk, so a caller may test either
        // one.
        EXPECT_EQ(file != nullptr, c.expected == kOpenOk) << c.what;
        if (file != nullptr) std::fclose(file);
    }
}

TEST(OpenReadOnly, AFileWithoutReadPermissionIsAccessDenied) {
    // The superuser can read a file of mode 0, so the open below would succeed.
    if (::geteuid() == 0) GTEST_SKIP() << "read permission does not bind the superuser";
    fixtures::TempFolder folder;
    const std::string path = folder.Path() + "/locked.bil";
    WriteFile(path, "x");
    ::chmod(path.c_str(), 0);
    std::FILE* file = nullptr;
    EXPECT_EQ(OpenReadOnly(path, file), kAccessDenied);
    EXPECT_EQ(file, nullptr);
}

TEST(OpenReadOnly, MatchesDataFileNamesWithoutRegardToCase) {
    fixtures::TempFolder folder;
    const std::string dem = folder.SubFolder("Dem");
    WriteFile(dem + "/JN_DEM.BIL", "heights");
    WriteFile(folder.Path() + "/sem.idx", "index");
    const std::string& top = folder.Path();
    const OpenCase cases[] = {
        {top + "/Dem/JN_DEM.BIL", kOpenOk, "as written"},
        {top + "/dem/jn_dem.bil", kOpenOk, "every part in another case"},
        {top + "/DEM/Jn_Dem.Bil", kOpenOk, "mixed case"},
        {top + "\\DEM\\JN_DEM.BIL", kOpenOk, "backslashes separate folders"},
        {top + "/SEM.IDX", kOpenOk, "upper-case name of a lower-case file"},
        {top + "/DEM/ALPS.BIL", kFileNotFound, "a name that matches nothing"},
    };
    // Without an index and with one that keeps the folders' entries: the same results.
    FolderIndex index;
    // The same index comes twice, so the second round runs with whatever entries the first one
    // left in it.
    for (FolderIndex* folders : {static_cast<FolderIndex*>(nullptr), &index, &index}) {
        for (const OpenCase& c : cases) {
            std::FILE* file = nullptr;
            ASSERT_EQ(OpenReadOnly(c.name, file, folders), c.expected)
                << c.what << ": " << c.name << (folders ? " (with the index)" : "");
            if (file != nullptr) {
                EXPECT_FALSE(ReadAll(file).empty()) << c.what;
                std::fclose(file);
            }
        }
    }
}

TEST(FolderIndex, SeesAFolderThatChanges) {
    fixtures::TempFolder folder;
    const std::string dem = folder.SubFolder("Dem");
    FolderIndex index;
    // This first lookup happens while Dem is still empty. The folder part already takes its
    // spelling on disk, "Dem" for "dem", though the file is missing.
    EXPECT_EQ(ResolveDataPath(folder.Path() + "/dem/5338.sem", &index), dem + "/5338.sem")
        << "a name that matches nothing stays as written";
    WriteFile(dem + "/5338.SEM", "heights");
    EXPECT_EQ(ResolveDataPath(folder.Path() + "/dem/5338.sem", &index), dem + "/5338.SEM")
        << "a file made after the folder was first listed";
    // Only the case of the name changes, so the folder holds as many entries as before and a count
    // of them would not show the change.
    ASSERT_EQ(std::rename((dem + "/5338.SEM").c_str(), (dem + "/5338.Sem").c_str()), 0);
    EXPECT_EQ(ResolveDataPath(folder.Path() + "/DEM/5338.SEM", &index), dem + "/5338.Sem") << "a file renamed";
    // After the removal the answer must be the spelling asked for, 5338.sem, and not 5338.Sem from
    // the last lookup.
    ASSERT_EQ(std::remove((dem + "/5338.Sem").c_str()), 0);
    EXPECT_EQ(ResolveDataPath(folder.Path() + "/dem/5338.sem", &index), dem + "/5338.sem") << "a file removed";
}

TEST(ResolveDataPath, GivesThePathAsItIsOnDisk) {
    fixtures::TempFolder folder;
    const std::string dem = folder.SubFolder("Dem");
    WriteFile(dem + "/JN_DEM.BIL", "heights");
    EXPECT_EQ(ResolveDataPath(folder.Path() + "\\dem\\jn_dem.bil"), dem + "/JN_DEM.BIL");
    EXPECT_EQ(ResolveDataPath(folder.Path() + "/dem/alps.bil"), dem + "/alps.bil")
        << "the folder is found, the missing name stays as written";
}

TEST(ResolveDataPath, WorksRelativeToTheCurrentFolder) {
    fixtures::TempFolder folder;
    WriteFile(folder.Path() + "/Sem.Idx", "index");
    std::string resolved;
    int result = -1;
    {
        fixtures::InFolder inFolder(folder);
        ASSERT_TRUE(inFolder.Entered());
        // A name without a folder part comes back without one: "Sem.Idx", with no "./" or full
        // path in front.
        resolved = ResolveDataPath("SEM.IDX");
        std::FILE* file = nullptr;
        result = OpenReadOnly("sem.idx", file);
        if (file != nullptr) std::fclose(file);
    }
    EXPECT_EQ(resolved, "Sem.Idx");
    EXPECT_EQ(result, kOpenOk);
}

TEST(CreateForWriting, TruncatesAnExistingFileAndReportsAFolderThatIsMissing) {
    fixtures::TempFolder folder;
    const std::string path = folder.Path() + "/OUT.BMP";
    // Without truncation, writing "new" over this text would leave "new content that is longer".
    WriteFile(path, "old content that is longer");
    std::FILE* file = nullptr;
    // Starts at -1 so that the 0 expected below shows that success sets it too.
    int systemError = -1;
    ASSERT_EQ(CreateForWriting(path, file, systemError), kOpenOk);
    EXPECT_EQ(systemError, 0);
    std::fputs("new", file);
    std::fclose(file);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");

    // The pointer still holds the handle closed above, so the null check shows that a failed call
    // resets it.
    EXPECT_EQ(CreateForWriting(folder.Path() + "/none/OUT.BMP", file, systemError), kPathNotFound);
    EXPECT_EQ(file, nullptr);
    EXPECT_NE(systemError, 0);
}

} // namespace
} // namespace kestal
