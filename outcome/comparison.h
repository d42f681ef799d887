// SPDX-License-Identifier: MIT
// Purpose: what changed between the result an import replaces (or one named) and the one it writes, teacher by teacher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace enlazio {

// Teacher sections are matched by X_EMPLEADO and F_TOMAPOS, activities within a section by
// their six values. Texts are UTF-8, each once in `texts`.
struct ResultComparison {
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    std::string earlier; // the earlier result's path, UTF-8
    std::vector<std::string> texts{""};

    // An activity of the earlier result: X_ACTIVIDAD, N_DIASEMANA, X_TRAMO, X_DEPCENTRO,
    // X_UNIDAD, X_MATERIAOMC, each an index into `texts`.
    struct EarlierActivity {
        std::uint32_t value[6];
        std::uint32_t section; // into `sections`
    };
    // A teacher section whose week changed, that is new or that is gone.
    struct Section {
        std::uint32_t employee, takingOffice; // into `texts`
        std::uint32_t current = kNone;        // its teacher section in the new result, from 0; kNone for one gone
        bool isNew = false, gone = false;
        std::size_t added = 0, removed = 0, moved = 0;
    };
    // An activity of the new result that is new, or moved: then, where it was.
    struct Change {
        std::uint32_t activity;  // in the new result's order (Timetable::activities)
        std::uint32_t movedFrom; // into `was`; kNone for a new one
    };

    std::vector<Section> sections; // those in the new result in its order, then those gone in the earlier's
    std::vector<Change> changes;   // by activity
    std::vector<EarlierActivity> removed; // in the earlier result's order
    std::vector<EarlierActivity> was;     // where the moved ones were
    std::size_t teachersChanged = 0, teachersNew = 0, teachersGone = 0;
    std::size_t added = 0, removedCount = 0, moved = 0;

    bool anyChange() const { return !sections.empty(); }
};

} // namespace enlazio
