// SPDX-License-Identifier: MIT
// Purpose: a scripted desktop for the window's tests: dialog answers in, messages, cursor, writes and browser addresses recorded.
#include "fake_desktop.h"

#include "outcome/error.h"

namespace enlazio::test {

// Visibility is recorded only when a watcher is set, so watchedVisible stays empty otherwise.
void FakeDesktop::noteVisibility()
{
    if (watchedVisibility)
        watchedVisible.push_back(watchedVisibility());
}

// Every dialog records its proposed file name before an answer is taken, even when no answer is
// queued.
bool FakeDesktop::executeOpenDialog(OpenDialogSettings& dialog)
{
    noteVisibility();
    proposals.push_back(dialog.fileName);
    // When the queued answers run out, the dialog is counted as unexpected and cancelled.
    if (answers.empty()) {
        ++unexpectedDialogs;
        return false;
    }
    const std::optional<std::string> answer = answers.front();
    answers.pop_front();
    // A queued nullopt cancels and leaves dialog.fileName as it was proposed.
    if (!answer)
        return false;
    dialog.fileName = *answer;
    return true;
}

void FakeDesktop::showMessage(const std::string& text, const std::string& details)
{
    noteVisibility();
    messages.push_back({ text, false, details });
}

bool FakeDesktop::showMessageOffering(const std::string& text, const std::string& details, const std::string& offer)
{
    noteVisibility();
    messages.push_back({ text, false, details, offer });
    // Returning takeOffers reports the offered button as pressed whenever it is true.
    return takeOffers;
}

void FakeDesktop::showFailure(const std::string& text)
{
    noteVisibility();
    messages.push_back({ text, true, {} });
}

void FakeDesktop::setCursor(AppCursor value)
{
    cursor = value;
    cursorChanges.push_back(value);
}

void FakeDesktop::writeProfileInteger(const std::filesystem::path& file, const std::string& section,
                                      const std::string& key, std::int32_t value)
{
    // Failures are used up one at a time: with failingWrites at 2, the first two writes throw and
    // are not recorded, and the third is recorded.
    if (failingWrites > 0) {
        --failingWrites;
        throw Error(ErrorCode::SettingsWrite, "Unable to write to " + file.string());
    }
    writes.push_back({ file, section, key, value });
}

void FakeDesktop::showHelp(const std::string& windowsHelpFile, HelpCommand command, int context)
{
    // A failing help request throws before anything is recorded.
    if (helpFails)
        throw Error(ErrorCode::FileNotFound, "No se encuentra el archivo de ayuda " + windowsHelpFile);
    helpRequests.push_back({ windowsHelpFile, command, context });
}

bool FakeDesktop::openInBrowser(const std::string& url)
{
    // A failed browser open records no address.
    if (browserFails)
        return false;
    browserUrls.push_back(url);
    return true;
}

std::vector<std::string> FakeDesktop::messageTexts() const
{
    std::vector<std::string> texts;
    for (const Message& message : messages)
        texts.push_back((message.failure ? "!" : "") + message.text);
    return texts;
}

std::vector<std::int32_t> FakeDesktop::writtenValues() const
{
    std::vector<std::int32_t> values;
    for (const SettingsWrite& write : writes)
        values.push_back(write.value);
    return values;
}

} // namespace enlazio::test
