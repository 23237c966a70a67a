#pragma once
#include <filesystem>
#include <string_view>

namespace quillon {

// The per-user data folder for `app_name`; creates nothing.
std::filesystem::path get_app_data_dir(std::string_view app_name);

}  // namespace quillon
