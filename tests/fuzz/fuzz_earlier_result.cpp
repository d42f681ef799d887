// SPDX-License-Identifier: MIT
// Purpose: libFuzzer target: any bytes as the earlier result an import compares its own with.
#include "tests/fuzz/earlier_result_driver.h"

using namespace enlazio::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return runOne([&] {
        const fs::path file = fuzzScratch() / "ResultadoAulixanterior.xml";
        writeBytes(file, data, size);
        exerciseEarlierResult(file);
    });
}
