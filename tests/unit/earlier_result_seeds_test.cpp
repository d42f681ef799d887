// SPDX-License-Identifier: MIT
// Purpose: the earlier-result fuzz target's seeds replayed through its driver: each reads, or is refused cleanly.
#include "tests/fuzz/earlier_result_driver.h"
#include "tests/unit/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace enlazio {
namespace {

namespace fs = std::filesystem;

TEST(EarlierResultSeeds, EachReadsOrIsRefusedCleanly)
{
    testutil::TempFolder temp;
    std::size_t seeds = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(ENLAZIO_TEST_DATA_DIR) / "fuzz" / "results")) {
        if (entry.path().extension() != ".xml")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++seeds;
        const fs::path copy = temp.path() / "ResultadoAulixsemilla.xml";
        fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
        try {
            fuzz::exerciseEarlierResult(copy);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    EXPECT_GE(seeds, 4u);
}

} // namespace
} // namespace enlazio
