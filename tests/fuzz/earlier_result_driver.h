// SPDX-License-Identifier: MIT
// Purpose: what the earlier-result fuzz target does with one input, shared with the unit test that replays its seeds.
#pragma once

#include "import/earlier_result.h"
#include "tests/fuzz/fuzz_drivers.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace enlazio::fuzz {

// What every read result holds: every number a text's, each text once and UTF-8, and the
// sections' activities one after another, all of them.
inline void checkActivities(const ResultActivities& r)
{
    require(!r.texts.empty() && r.texts[0].empty(), "the first text is not the empty one");
    std::unordered_set<std::string_view> seen;
    for (const std::string& text : r.texts) {
        require(isValidUtf8(text), "a text that is not UTF-8");
        require(seen.insert(text).second, "a text numbered twice");
    }
    require(isValidUtf8(r.centre) && isValidUtf8(r.year), "a centre or year that is not UTF-8");
    std::size_t next = 0;
    for (const ResultActivities::Section& s : r.sections) {
        require(s.employee < r.texts.size() && s.takingOffice < r.texts.size(), "a section's text out of range");
        require(s.firstActivity == next, "a section's activities do not follow the one before");
        next += s.activityCount;
    }
    require(next == r.activities.size(), "activities outside every section");
    for (const ResultActivities::Activity& a : r.activities)
        for (const std::uint32_t value : a.value)
            require(value < r.texts.size(), "an activity's text out of range");
}

// Any bytes as an earlier result: read, then compared with itself, with nothing, with its
// weeks reordered and with every class moved to a day no result can hold.
inline void exerciseEarlierResult(const fs::path& file)
{
    std::optional<ResultActivities> read;
    try {
        read.emplace(readEarlierResult(file));
    } catch (const Error& e) {
        checkRefusal(e);
        return;
    }
    const ResultActivities& r = *read;
    checkActivities(r);
    const std::size_t activities = r.activities.size(), sections = r.sections.size();

    const ResultComparison same = compareResults(r, r, "anterior.xml");
    require(!same.anyChange() && same.changes.empty() && same.removed.empty() && same.moved == 0,
            "a result differs from itself");

    ResultActivities reordered = r;
    for (const ResultActivities::Section& s : reordered.sections) {
        const auto first = reordered.activities.begin() + static_cast<std::ptrdiff_t>(s.firstActivity);
        std::reverse(first, first + static_cast<std::ptrdiff_t>(s.activityCount));
    }
    require(!compareResults(r, reordered, "").anyChange(), "a week in another order differs");

    const ResultActivities none;
    const ResultComparison gone = compareResults(r, none, "");
    require(gone.teachersGone == sections && gone.removedCount == activities && gone.removed.size() == activities
                && gone.sections.size() == sections,
            "a result compared with nothing does not lose all it held");
    const ResultComparison fresh = compareResults(none, r, "");
    require(fresh.teachersNew == sections && fresh.added == activities && fresh.changes.size() == activities,
            "a result compared with nothing does not gain all it holds");
    for (std::size_t a = 0; a < fresh.changes.size(); ++a)
        require(fresh.changes[a].activity == a, "the changes are not by activity");

    // No document holds a control character, so this day is a new one for every class.
    ResultActivities moved = r;
    const auto day = static_cast<std::uint32_t>(moved.texts.size());
    moved.texts.emplace_back("\x01");
    for (ResultActivities::Activity& a : moved.activities)
        a.value[1] = day;
    const ResultComparison all = compareResults(r, moved, "");
    const auto withActivities = static_cast<std::size_t>(
        std::count_if(r.sections.begin(), r.sections.end(), [](const auto& s) { return s.activityCount > 0; }));
    require(all.moved == activities && all.added == 0 && all.removedCount == 0 && all.was.size() == activities
                && all.teachersChanged == withActivities,
            "classes moved to another day are not all moves");

    if (const std::optional<std::string> why = whyNotComparable(r, "99009901", "2024"))
        require(isValidUtf8(*why) && why->find('\n') == std::string::npos, "a reason not on one UTF-8 line");
}

} // namespace enlazio::fuzz
