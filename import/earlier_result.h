// SPDX-License-Identifier: MIT
// Purpose: what changed since the result an import replaces: the earlier result read back and compared with the new one.
#pragma once

#include "import/result_plan.h"
#include "outcome/comparison.h"
#include "xml/result_reader.h"

#include <optional>
#include <string>
#include <string_view>

namespace enlazio {

// readEarlierResult (xml/result_reader.h) reads the earlier result; these give the new one
// in the same form and compare the two.

// The plan's teacher sections and activities as its result will carry them: its texts
// converted once to UTF-8, its numbers kept. No centre or year: the plan has none.
ResultActivities currentActivities(const ResultPlan& plan);

// Why the earlier result is of another centre or school year than the chosen document's
// (X_CENTRO and C_ANNO of its ENTRADAS), in Spanish, or nullopt when it is not. A value the
// chosen document lacks ("") is not checked.
std::optional<std::string> whyNotComparable(const ResultActivities& earlier, std::string_view centre,
                                            std::string_view year);

// What changed from the earlier result to the current one. Teacher sections are matched by
// X_EMPLEADO and F_TOMAPOS (several with the same pair k-th with k-th, in order); within a
// pair, activities by their six values, as many times as each comes. Of those removed and
// those added, the ones of the same subject and group (X_ACTIVIDAD, X_MATERIAOMC, X_UNIDAD)
// are paired in day and slot order and count as moved; the rest are added or removed. A
// section of the current result without a match is new, one of the earlier without a match
// is gone. Nothing changed: no sections. Linear in the activities, through hash tables.
ResultComparison compareResults(const ResultActivities& earlier, const ResultActivities& current,
                                std::string earlierPath);

} // namespace enlazio
