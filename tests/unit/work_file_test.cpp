// SPDX-License-Identifier: MIT
// Purpose: the one naming of the hidden work files: what it gives, and which names its parser knows, older builds' included.
#include "platform/process_tag.h"
#include "platform/work_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using enlazio::platform::parseWorkFileName;
using enlazio::platform::processTag;
using enlazio::platform::workFileName;

TEST(WorkFile, NameCarriesTargetAndProcessHiddenAndNotATable)
{
    const std::string own = processTag();
    EXPECT_EQ(workFileName("ASIGT.DBF"), ".ASIGT.DBF." + own + ".tmp");
    EXPECT_EQ(workFileName("Aularis.ini", "17-3"), ".Aularis.ini." + own + "-17-3.tmp");
    for (const std::string target : {"ASIGT.DBF", "asigt.dbf", "ResultadoAulixcentro.v2.xml", "20261212-194501-centro"}) {
        for (const std::string serial : {"", "4294967295-0"}) {
            const std::string name = workFileName(target, serial);
            SCOPED_TRACE(name);
            const auto work = parseWorkFileName(name);
            ASSERT_TRUE(work);
            EXPECT_EQ(work->target, target);
            EXPECT_EQ(work->process, own);
        }
    }
}

TEST(WorkFile, ParserKnowsEveryFormAndNothingElse)
{
    struct Case {
        const char* name;
        std::optional<std::pair<std::string, std::string>> expected; // target, process
    };
    const std::vector<Case> cases = {
        // Named as this build names them.
        {".ASIGT.DBF.4242_1234567.tmp", {{"ASIGT.DBF", "4242_1234567"}}},
        {".Aularis.ini.4242_1234567-99-0.tmp", {{"Aularis.ini", "4242_1234567"}}},
        // Left by builds before one naming: a table being rebuilt, a file replaced whole, a
        // copy being made, with or without the process's start.
        {".ASIGT.DBF.4242_1234567.nueva", {{"ASIGT.DBF", "4242_1234567"}}},
        {".PROFT.DBF.4242.nueva", {{"PROFT.DBF", "4242"}}},
        {".ASIGT.MDX.4242-1-0.tmp", {{"ASIGT.MDX", "4242"}}},
        {".20261212-194501-centro.4242.tmp", {{"20261212-194501-centro", "4242"}}},
        // None of ours.
        {"ASIGT.DBF", std::nullopt},
        {".ASIGT.DBF", std::nullopt},
        {"ASIGT.DBF.4242.tmp", std::nullopt},
        {".notas.txt.tmp", std::nullopt},
        {".4242.tmp", std::nullopt},
        {"..4242.tmp", std::nullopt},
        {".ASIGT.DBF.4242_.tmp", std::nullopt},
        {".ASIGT.DBF._1.tmp", std::nullopt},
        {".ASIGT.DBF.-1-0.tmp", std::nullopt},
        {".ASIGT.DBF.4242.TMP", std::nullopt},
        {".ASIGT.DBF.4242.tmp.DBF", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto work = parseWorkFileName(c.name);
        ASSERT_EQ(work.has_value(), c.expected.has_value());
        if (work) {
            EXPECT_EQ(work->target, c.expected->first);
            EXPECT_EQ(work->process, c.expected->second);
        }
    }
}
