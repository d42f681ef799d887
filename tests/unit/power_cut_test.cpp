// SPDX-License-Identifier: MIT
// Purpose: the failing file system's power cut: what was not synced is lost, torn at its 512-byte sectors or undone, and what was synced stays.
#include "tests/support/faulty_file_system.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using enlazio::platform::FileSystem;
using enlazio::platform::IoError;
using enlazio::platform::OpenMode;
using enlazio::testutil::Fault;
using enlazio::testutil::FaultyFileSystem;

namespace {

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The choices a cut makes, in order, each checked against the number of ways it had.
struct Script {
    std::deque<std::pair<unsigned, unsigned>> steps; // (ways, chosen)
    unsigned operator()(unsigned ways)
    {
        EXPECT_FALSE(steps.empty()) << "a choice more than the script holds";
        if (steps.empty())
            return 0;
        const auto [expected, chosen] = steps.front();
        steps.pop_front();
        EXPECT_EQ(expected, ways);
        return chosen;
    }
};


void writeThrough(FaultyFileSystem& disk, const fs::path& file, const std::string& bytes, bool sync)
{
    IoError error;
    std::unique_ptr<enlazio::platform::File> open = disk.open(file, OpenMode::ReadWrite, error);
    ASSERT_TRUE(open) << error.reason;
    ASSERT_TRUE(open->writeAt(0, bytes.data(), bytes.size()));
    if (sync) {
        ASSERT_TRUE(open->sync());
    }
    ASSERT_TRUE(open->close());
}

} // namespace

// A write not synced is lost; one synced before it stays under it.
TEST(PowerCut, UnsyncedWriteIsLostAndSyncedOneStays)
{
    enlazio::testutil::TempFolder folder;
    const fs::path file = folder.write("TABLA.DBF", "antes");
    FaultyFileSystem disk(enlazio::platform::osFileSystem(), Fault::PowerCut, ~std::uint64_t{0});
    writeThrough(disk, file, "sincronizado", true);
    writeThrough(disk, file, "perdido", false);
    EXPECT_EQ(1u, disk.unsyncedChanges());
    EXPECT_EQ("perdidoizado", contentOf(file));
    disk.cutPower(0);
    EXPECT_EQ("sincronizado", contentOf(file));
}

// A torn write keeps the sectors the cut keeps, and the disk's old bytes in the others.
TEST(PowerCut, TornWriteKeepsSomeOfItsSectors)
{
    enlazio::testutil::TempFolder folder;
    const std::string old(1536, 'a');
    const fs::path file = folder.write("TABLA.DBF", old);
    FaultyFileSystem disk(enlazio::platform::osFileSystem(), Fault::PowerCut, ~std::uint64_t{0});
    // 1100 bytes from offset 300: a part of sector 0, sector 1 whole, a part of sector 2.
    const std::string fresh(1100, 'b');
    {
        IoError error;
        auto open = disk.open(file, OpenMode::ReadWrite, error);
        ASSERT_TRUE(open) << error.reason;
        ASSERT_TRUE(open->writeAt(300, fresh.data(), fresh.size()));
    }
    Script torn {{{3, 2}, {2, 0}, {2, 1}, {2, 0}}}; // torn: sectors 0 and 2 kept, 1 lost
    disk.cutPower(std::ref(torn));
    EXPECT_TRUE(torn.steps.empty());
    EXPECT_EQ(std::string(300, 'a') + std::string(212, 'b') + std::string(512, 'a') + std::string(376, 'b')
                  + std::string(136, 'a'),
              contentOf(file));
}

// A folder renamed and its folder never synced goes back to its old name; synced, it stays.
TEST(PowerCut, RenameWithoutFolderSyncIsUndone)
{
    for (const bool synced : {false, true}) {
        enlazio::testutil::TempFolder folder;
        folder.write("ORIGEN.TXT", "");
        fs::create_directory(folder.path() / ".copia.tmp");
        fs::rename(folder.path() / "ORIGEN.TXT", folder.path() / ".copia.tmp" / "ORIGEN.TXT");
        FaultyFileSystem disk(enlazio::platform::osFileSystem(), Fault::PowerCut, ~std::uint64_t{0});
        std::error_code ec;
        disk.renameFolder(folder.path() / ".copia.tmp", folder.path() / "copia", ec);
        ASSERT_FALSE(ec) << ec.message();
        IoError error;
        if (synced) {
            ASSERT_TRUE(disk.syncFolder(folder.path(), error)) << error.reason;
        }
        disk.cutPower(0);
        EXPECT_EQ(synced, fs::exists(folder.path() / "copia" / "ORIGEN.TXT")) << synced;
        EXPECT_EQ(!synced, fs::exists(folder.path() / ".copia.tmp" / "ORIGEN.TXT")) << synced;
    }
}
