// SPDX-License-Identifier: MIT
// Purpose: opens the host's help file in the viewer named by ENLAZIO_HELP_VIEWER, the one thing that shows it here.
#pragma once

#include "app/form/desktop.h"

#include <string_view>

namespace enlazio {

// The variable naming the viewer command (with arguments of its own if needed). The
// resolved help file is appended as its last argument; for a topic, the context number
// is passed in ENLAZIO_HELP_TOPIC in the viewer's environment.
inline constexpr char kHelpViewerVariable[] = "ENLAZIO_HELP_VIEWER";
inline constexpr char kHelpTopicVariable[] = "ENLAZIO_HELP_TOPIC";

// True when the variable names a viewer. No desktop of this system opens a Windows help file
// by itself, so without one the window opens the tool's own help instead.
bool helpViewerNamed();

// Resolves windowsHelpFile through the drive mapping and starts the viewer without
// waiting for it. Throws Error(FileNotFound) when the file is missing and Error(Internal)
// when no viewer is named or it cannot be started; the messages name the file.
void openHelp(std::string_view windowsHelpFile, HelpCommand command, int context);

} // namespace enlazio
