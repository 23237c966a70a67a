// Hand-written because std::filesystem::path::lexically_normal keeps a trailing
// separator and a leading ".." under a root, and follows only the build
// platform's syntax.
#include "window/folder_path.h"

#include <vector>

#include "core/platform.h"

namespace quillon {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Drops "." and empty segments; a ".." removes the segment before it. Under a
// root a leading ".." vanishes; in a relative path it stays.
std::vector<std::string_view> clean_segments(std::string_view text, char separator, bool rooted) {
  std::vector<std::string_view> kept;
  for (std::string_view segment : split(text, separator)) {
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      if (rooted) continue;
    }
    kept.push_back(segment);
  }
  return kept;
}

std::string join(std::string prefix, const std::vector<std::string_view>& segments, char separator) {
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) prefix += separator;
    prefix += segments[i];
  }
  return prefix;
}

}  // namespace

std::string normalise_posix_path(std::string_view path) {
  if (path.empty()) return ".";
  std::string prefix;
  if (path.front() == '/') {
    // POSIX leaves the meaning of exactly two leading slashes to the system.
    prefix = (path.starts_with("//") && !path.starts_with("///")) ? "//" : "/";
  }
  const std::string result = join(prefix, clean_segments(path, '/', !prefix.empty()), '/');
  return result.empty() ? "." : result;
}

std::string normalise_windows_path(std::string_view path) {
  std::string text(path);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  // The drive: "C:", or "\\server\share" of a network path.
  std::string prefix;
  std::string_view rest = text;
  if (rest.size() >= 2 && rest[1] == ':') {
    prefix = std::string(rest.substr(0, 2));
    rest.remove_prefix(2);
  } else if (rest.starts_with("\\\\") && !rest.starts_with("\\\\\\")) {
    const std::size_t server_end = rest.find('\\', 2);
    if (server_end != std::string_view::npos && server_end > 2) {
      const std::size_t share_end = rest.find('\\', server_end + 1);
      if (share_end != server_end + 1) {
        const std::size_t cut = share_end == std::string_view::npos ? rest.size() : share_end;
        prefix = std::string(rest.substr(0, cut));
        rest.remove_prefix(cut);
      }
    }
  }
  const bool rooted = !rest.empty() && rest.front() == '\\';
  if (rooted) prefix += '\\';
  const std::string result = join(prefix, clean_segments(rest, '\\', rooted), '\\');
  return result.empty() ? "." : result;
}

std::string normalise_folder_path(std::string_view path) {
  return system_name() == "Windows" ? normalise_windows_path(path) : normalise_posix_path(path);
}

}  // namespace quillon
