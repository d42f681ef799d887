// SPDX-License-Identifier: MIT
// Purpose: a scripted desktop for the window's tests: dialog answers in, messages, cursor, writes and browser addresses recorded.
#pragma once

#include "app/form/desktop.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace enlazio::test {

// Plain C++, so that the same fake serves the Qt view's tests and the toolkit-free ones on
// both systems.
class FakeDesktop : public Desktop {
public:
    struct Message {
        std::string text;
        bool failure = false;
        std::string details;
        std::string offer; // the second button, when there was one
    };
    struct SettingsWrite {
        std::filesystem::path file;
        std::string section;
        std::string key;
        std::int32_t value = 0;
    };
    struct HelpRequest {
        std::string file;
        HelpCommand command = HelpCommand::Contents;
        int context = 0;
    };

    // One answer per dialog, in order: a path confirms it, nullopt cancels it.
    std::deque<std::optional<std::string>> answers;
    // When set, asked whether the window was visible as each dialog or message came up.
    std::function<bool()> watchedVisibility;

    std::vector<std::string> proposals; // the file name each dialog proposed
    std::vector<bool> watchedVisible;
    std::vector<Message> messages;
    std::vector<AppCursor> cursorChanges;
    AppCursor cursor = AppCursor::Default;
    std::vector<SettingsWrite> writes;
    int failingWrites = 0; // the next writes that fail, as an unwritable file would
    std::vector<HelpRequest> helpRequests;
    bool helpFails = false;
    bool hostHelpEngine = true; // the system could show the host's help file
    std::vector<std::string> browserUrls; // each address opened in the browser
    bool browserFails = false;
    bool takeOffers = false; // press the offered button of each message that has one
    int unexpectedDialogs = 0;

    bool executeOpenDialog(OpenDialogSettings& dialog) override;
    using Desktop::showMessage;
    void showMessage(const std::string& text, const std::string& details) override;
    bool showMessageOffering(const std::string& text, const std::string& details, const std::string& offer) override;
    void showFailure(const std::string& text) override;
    void setCursor(AppCursor value) override;
    void writeProfileInteger(const std::filesystem::path& file, const std::string& section, const std::string& key,
                             std::int32_t value) override;
    void showHelp(const std::string& windowsHelpFile, HelpCommand command, int context) override;
    bool canShowHostHelp() override { return hostHelpEngine; }
    bool openInBrowser(const std::string& url) override;

    // Each message's text, a failure's marked with a leading '!'.
    std::vector<std::string> messageTexts() const;
    std::vector<std::int32_t> writtenValues() const;

private:
    void noteVisibility();
};

} // namespace enlazio::test
