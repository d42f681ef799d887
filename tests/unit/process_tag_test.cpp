// SPDX-License-Identifier: MIT
// Purpose: the name of this run of the process, and whether a named run is still there.
#include "platform/process_tag.h"

#include <gtest/gtest.h>

using enlazio::platform::processRunning;
using enlazio::platform::processTag;

TEST(ProcessTag, NamesThisRunAndNotAnEarlierProcessWithTheSameNumber)
{
    const std::string own = processTag();
    const std::size_t split = own.find('_');
    ASSERT_NE(split, std::string::npos) << own << ": the system did not say when this process began";
    EXPECT_EQ(own.find_first_of(".-"), std::string::npos) << own;
    const std::string number = own.substr(0, split);
    const std::string start = own.substr(split + 1);

    EXPECT_TRUE(processRunning(own));
    EXPECT_TRUE(processRunning(number)) << "a bare number of a live process";
    // A process that had this number before, as happens when a run dies and the next one is
    // given its number: its files are no longer anybody's.
    EXPECT_FALSE(processRunning(number + "_" + (start == "1" ? "2" : "1")));
    EXPECT_FALSE(processRunning("99999999_1"));
    EXPECT_TRUE(processRunning("no es un número")) << "what cannot be read is kept";
}
