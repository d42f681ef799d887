// SPDX-License-Identifier: MIT
// Purpose: Aularis.ini rewritten whole through the replacing file: read, one key changed, a new file renamed over it.
#include "app/form/ini_file.h"

#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/utf8_path.h"
#include "outcome/error.h"

namespace fs = std::filesystem;

namespace enlazio {
namespace {

[[noreturn]] void failWrite(const fs::path& file)
{
    throw Error(ErrorCode::SettingsWrite, "Unable to write to " + utf8Path(file));
}

} // namespace

void writeProfileString(const fs::path& file, std::string_view section, std::string_view key,
                        std::string_view value)
{
    platform::FileSystem& system = platform::fileSystem();
    std::string content;
    const platform::FileStatus status = system.status(file); // through a symbolic link
    if (status.type == platform::EntryType::Unknown)
        failWrite(file);
    if (status.type != platform::EntryType::Missing) {
        // As the system's own profile writer: a read-only file or a folder is not replaced
        // behind its owner's back.
        if (status.type != platform::EntryType::File || system.isReadOnly(file))
            failWrite(file);
        platform::IoError error;
        std::optional<std::string> bytes = platform::readWholeFile(file, error);
        if (!bytes)
            failWrite(file);
        content = std::move(*bytes);
    }

    const std::string updated = setProfileString(content, section, key, value);
    // Where the user linked the file elsewhere, the link stays and the file it names is
    // replaced, with the permissions it had.
    platform::ReplacingFile replacement(file, platform::Replace::KeepLinkAndPermissions);
    if (!replacement.opened() || !replacement.write(updated.data(), updated.size()) || !replacement.commit())
        failWrite(file);
}

} // namespace enlazio
