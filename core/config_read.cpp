// Reading settings text into the settings object.
//
// Hand-written: no INI library at hand follows these rules exactly (strict UTF-8
// after an optional byte-order mark, whole-line comments only, the header name up
// to the last "]", keys split at the first "=" or ":", continuation lines indented
// deeper than their key line, duplicates within one text refused).
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/utf8.h"

namespace quillon {
namespace {

// Notepad and other Windows editors start UTF-8 text with it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view strip(std::string_view text) {
  std::size_t first = text.find_first_not_of(kConfigBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kConfigBlanks) - first + 1);
}

// The lines of `text` without their ends; "\r\n", "\r" and "\n" each end a line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

}  // namespace

void Config::merge_text(std::string_view text, std::string_view source) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  if (auto bad = first_invalid_utf8(text))
    throw ConfigError(std::string(source) + ": not UTF-8 text (byte " + std::to_string(*bad) + ")");

  std::set<std::string> headers_seen;
  std::set<std::pair<std::string, std::string>> keys_seen;
  std::optional<std::string> section;  // name of the current section

  // The key whose value is being collected: its place and its lines so far.
  Entries* value_entries = nullptr;
  std::size_t value_index = 0;
  std::vector<std::string> value_parts;
  std::size_t key_indent = 0;

  auto finish_value = [&] {
    if (value_entries == nullptr) return;
    while (value_parts.size() > 1 && value_parts.back().empty()) value_parts.pop_back();
    std::string joined;
    for (std::size_t i = 0; i < value_parts.size(); ++i) {
      if (i > 0) joined += '\n';
      joined += value_parts[i];
    }
    (*value_entries)[value_index].second = std::move(joined);
    value_entries = nullptr;
    value_parts.clear();
  };

  const std::vector<std::string_view> lines = split_lines(text);
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    const std::string_view line = lines[number - 1];
    const std::string_view content = strip(line);
    auto fail = [&](std::string_view what) {
      throw ConfigError(std::string(source) + ", line " + std::to_string(number) + ": " + std::string(what) +
                        ": " + std::string(line));
    };

    if (!content.empty() && (content[0] == '#' || content[0] == ';')) continue;  // comment
    if (content.empty()) {
      // Inside a value an empty line is kept, unless nothing follows it.
      if (value_entries != nullptr) value_parts.emplace_back();
      continue;
    }
    const std::size_t indent = line.find_first_not_of(kConfigBlanks);
    if (value_entries != nullptr && indent > key_indent) {
      value_parts.emplace_back(content);
      continue;
    }
    finish_value();
    key_indent = indent;

    if (content[0] == '[') {
      std::size_t close = content.rfind(']');
      if (close != std::string_view::npos) {
        std::string name(content.substr(1, close - 1));
        if (!headers_seen.insert(name).second) fail("section given twice");
        // No value is open here, so growing sections_ leaves no pointer dangling.
        if (name != "DEFAULT" && find_section(name) == nullptr) sections_.push_back(Section{name, {}});
        section = std::move(name);
        continue;
      }
    }
    if (!section) fail("key line before the first section header");
    std::size_t delimiter = content.find_first_of("=:");
    if (delimiter == std::string_view::npos) fail("neither a section header nor a key line");
    std::string key = key_form(strip(content.substr(0, delimiter)));
    if (key.empty()) fail("key line without a key");
    if (!keys_seen.insert({*section, key}).second) fail("key given twice in its section");
    value_entries = find_section(*section);
    value_index = put(*value_entries, std::move(key), {});
    value_parts.emplace_back(strip(content.substr(delimiter + 1)));
  }
  finish_value();
}

}  // namespace quillon
