// SPDX-License-Identifier: MIT
// Purpose: the one naming of the hidden work files a run writes before it names them, and its parser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace enlazio::platform {

// A file or folder a run writes under a name of its own before it takes its target's name:
// ".<target>.<process>[-<serial>].tmp" beside the target, where process is this run's
// processTag() ("4242_1234567") and serial, when given, tells apart work files of one target
// within the process. The leading dot hides it from the listings of POSIX programs, and the
// ".tmp" ending keeps it from passing for a table with any program that finds tables by
// their extension, the timetable program among them (".ASIGT.DBF.4242_1234567.tmp" matches
// no "*.DBF"); the tag names the process and its start, so that a later run knows when its
// maker is gone. target is a file name (UTF-8), not a path; serial holds no '.'.
std::string workFileName(std::string_view target, std::string_view serial = {});

// What a work file's name tells.
struct WorkFile {
    std::string target;  // the name it was to take: "ASIGT.DBF"
    std::string process; // the tag of the process that made it, for processRunning()
};

// Whether a folder entry's name is a work file, and then of which target and which process.
// Reads every name workFileName gives and the ".<TABLE>.DBF.<process>.nueva" of a table being
// rebuilt by builds before this naming, so that the work file a crash of such a build left in
// the exchange folder is still known and cleaned by the next run. A name whose process part
// is not a number (with its start after '_') is none: a user's own ".notas.txt.tmp" stays.
std::optional<WorkFile> parseWorkFileName(std::string_view name);

} // namespace enlazio::platform
