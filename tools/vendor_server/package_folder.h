#pragma once
// The folder of ZIP packages that the local vendor server publishes.
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::vendor_server {

// The "*.zip" files directly in `folder` (any letter case), sorted by name, each
// with its modification time in Unix seconds. A missing folder lists nothing.
std::vector<std::pair<std::string, std::time_t>> list_packages(const std::filesystem::path& folder);

// The file of package `name` in `folder`; nullopt when `name` is not a plain file
// name or no such file exists.
std::optional<std::filesystem::path> package_file(const std::filesystem::path& folder, std::string_view name);

std::time_t modification_time(const std::filesystem::path& file);

// "%d/%m/%Y %H:%M" in UTC, the package list's publication time.
std::string publication_time_text(std::time_t when);
// "Sun, 06 Nov 1994 08:49:37 GMT", an HTTP date.
std::string http_date_text(std::time_t when);

}  // namespace quillon::vendor_server
