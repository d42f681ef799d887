// SPDX-License-Identifier: MIT
// Purpose: Aularis.ini replaced atomically on Linux: a temporary file beside it, synced, renamed over it.
#include "app/form/ini_file.h"

#include "report/error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace enlazio {
namespace {

// Every failure ends here with the one SettingsWrite error, naming the path the caller gave even
// when a link was followed.
[[noreturn]] void failWrite(const fs::path& file)
{
    throw Error(ErrorCode::SettingsWrite, "Unable to write to " + file.string());
}

} // namespace

void writeProfileString(const fs::path& file, std::string_view section, std::string_view key,
                        std::string_view value)
{
    std::error_code ec;
    fs::path target = file;
    // A link is followed so the file it names is replaced and the link stays; a relative target
    // resolves against the link's folder, so conf/Aularis.ini pointing to ../a.ini gives
    // conf/../a.ini.
    if (fs::is_symlink(file, ec)) {
        target = fs::read_symlink(file, ec);
        if (ec)
            failWrite(file);
        if (target.is_relative())
            target = file.parent_path() / target;
    }

    std::string content;
    struct stat info {};
    // A stat failing with ENOENT means the file is missing and counts as empty content; any other
    // errno fails the write.
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists) {
        // Like the Windows writer, a read-only file is not replaced behind its owner's back.
        if (!S_ISREG(info.st_mode) || ::access(target.c_str(), W_OK) != 0)
            failWrite(file);
        std::ifstream in(target, std::ios::binary);
        if (!in)
            failWrite(file);
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            failWrite(file);
    } else if (errno != ENOENT) {
        failWrite(file);
    }

    const std::string updated = setProfileString(content, section, key, value);

    // The temporary sits in the target's folder so the rename stays on one file system; for
    // Aularis.ini, mkstemp creates ".Aularis.ini.XXXXXX" exclusively, filling the Xs.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        failWrite(file);
    const fs::path temporary = pattern;
    // Closes and removes the temporary before throwing, so no partial file is left beside the
    // target.
    auto abandon = [&] {
        ::close(fd);
        ::unlink(temporary.c_str());
        failWrite(file);
    };
    // An existing file keeps its permission bits; a new one gets 0666 less the umask, read by
    // setting and restoring it, so umask 022 gives 0644.
    const mode_t mode = exists ? (info.st_mode & 07777) : [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    if (::fchmod(fd, mode) != 0)
        abandon();
    std::size_t written = 0;
    // Short writes resume at the offset reached and EINTR retries; zero or any other error
    // abandons.
    while (written < updated.size()) {
        const ssize_t n = ::write(fd, updated.data() + written, updated.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            abandon();
        written += static_cast<std::size_t>(n);
    }
    // The data reaches the disk before the rename, so the name never points at unwritten content.
    if (::fsync(fd) != 0)
        abandon();
    if (::close(fd) != 0) {
        ::unlink(temporary.c_str());
        failWrite(file);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        failWrite(file);
    }
    // The rename itself reaches the disk with the folder's entry.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace enlazio
