// SPDX-License-Identifier: MIT
// Purpose: the copies of the exchange tables kept before each export, listed and put back.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace enlazio {

// How many copies are kept; the oldest go once a newer one is complete.
inline constexpr std::size_t kBackupsKept = 10;

// The file in each copy's folder that says where the copy came from.
inline constexpr const char* kBackupOriginFileName = "ORIGEN.TXT";

// The folder that holds the copies: "copias" in the user's data folder. Throws
// Error(BackupFailed) when the system names no data folder for the user.
std::filesystem::path backupFolder();

struct BackupInfo {
    std::filesystem::path folder;   // the copy's own folder
    std::string time;               // local time of the copy, "2026-12-12 19:45:01"
    std::filesystem::path exchange; // the exchange folder the tables came from
    std::filesystem::path document; // the document whose export the copy preceded
    std::vector<std::string> files; // the table files it holds, by their names in the exchange folder
};

// Copies the named tables of the exchange folder that exist (NAME.DBF in any letter case),
// as they are, into a new folder of their own under root, named by the local time and the
// document's name, and returns it; nullopt when the folder holds none of them (or is not
// there). The copy is made in a hidden folder and renamed only when complete, so a half
// copy is never listed. Afterwards the copies beyond the newest kBackupsKept are deleted.
// Throws Error(BackupFailed), naming the folder and the reason, when the copy cannot be made
// (root cannot be written, the disk is full, another program holds a table); the exchange
// folder is then as it was.
std::optional<std::filesystem::path> backupExchangeTables(const std::filesystem::path& exchange,
                                                          const std::filesystem::path& document,
                                                          std::span<const std::string_view> tables,
                                                          const std::filesystem::path& root);

// The complete copies under root, newest first; none when root does not exist. Throws
// Error(BackupFailed) when root or a copy's origin cannot be read: the list would lack it.
std::vector<BackupInfo> listBackups(const std::filesystem::path& root);

// The base name a table file stands for: "asignomt.dbf" is "ASIGNOMT".
std::string tableOfFile(std::string_view fileName);

} // namespace enlazio
