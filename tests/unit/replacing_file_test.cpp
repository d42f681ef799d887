// SPDX-License-Identifier: MIT
// Purpose: ReplacingFile: a large file arrives whole and in order over its target, an abandoned one leaves the target as it was.
#include "platform/atomic_file.h"
#include "platform/work_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using enlazio::platform::ReplacingFile;
using enlazio::platform::workFileName;

namespace {

// Bytes that differ from one position to the next, so that a piece written twice, lost or
// out of place shows.
std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t entriesIn(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

} // namespace

// Pieces from one byte to several MB, across the steps at which the written part starts
// going to the disk, with a sync in the middle as the import makes one.
TEST(ReplacingFile, LargeFileArrivesWholeAndInOrderOverItsTarget)
{
    enlazio::testutil::TempFolder folder;
    const fs::path target = folder.write("resultado.xml", "el resultado anterior");
    const std::string bytes = pattern(21 * 1024 * 1024 + 17);
    const std::size_t pieces[] = {1, 4095, 262144, 9 * 1024 * 1024, 3, 1024 * 1024 - 1, 5 * 1024 * 1024};

    ReplacingFile file(target);
    ASSERT_TRUE(file.opened()) << file.reason();
    std::size_t done = 0;
    for (std::size_t i = 0; done < bytes.size(); ++i) {
        const std::size_t size = std::min(pieces[i % std::size(pieces)], bytes.size() - done);
        ASSERT_TRUE(file.write(bytes.data() + done, size)) << file.reason();
        done += size;
        if (i == 3) {
            ASSERT_TRUE(file.sync()) << file.reason();
        }
    }
    EXPECT_EQ(contentOf(target), "el resultado anterior");
    ASSERT_TRUE(file.commit()) << file.reason();

    EXPECT_TRUE(contentOf(target) == bytes);
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(ReplacingFile, AbandonedFileLeavesTheTargetAsItWasAndNoTrace)
{
    enlazio::testutil::TempFolder folder;
    const fs::path target = folder.write("resultado.xml", "el resultado anterior");
    const std::string bytes = pattern(12 * 1024 * 1024);
    {
        ReplacingFile file(target);
        ASSERT_TRUE(file.opened()) << file.reason();
        ASSERT_TRUE(file.write(bytes.data(), bytes.size())) << file.reason();
    }
    EXPECT_EQ(contentOf(target), "el resultado anterior");
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

// What a run that died left beside the target goes with the next replacement; the hidden file
// of a live process, and another target's, stay.
TEST(ReplacingFile, HiddenFileOfAProcessThatIsGoneGoesWithTheNextReplacement)
{
    enlazio::testutil::TempFolder folder;
    const fs::path target = folder.write("Aularis.ini", "[Transformadores]\r\n");
    const fs::path gone = folder.write(".Aularis.ini.99999999-1-0.tmp", "medio escrito");
    const fs::path live = folder.write(workFileName("Aularis.ini", "1-0"), "en curso");
    const fs::path other = folder.write(".otro.xml.99999999-1-0.tmp", "de otro");
    ReplacingFile file(target);
    ASSERT_TRUE(file.opened()) << file.reason();
    ASSERT_TRUE(file.write("nuevo", 5) && file.commit()) << file.reason();
    EXPECT_EQ(contentOf(target), "nuevo");
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(entriesIn(folder.path()), 3u);
}
