// The settings object's operations, its "%" substitution and its written format.
#include "core/config.h"

#include <cstdio>
#include <system_error>

#include "core/atomic_file.h"
#include "core/case_fold.h"
#include "core/platform.h"
#include "core/utf8.h"

namespace quillon {
namespace {

// This name is kept apart in defaults_ and never enters sections_, which is why the methods below
// test for it by name.
constexpr std::string_view kDefaultSection = "DEFAULT";
// The value being read is level 1 and each nested value that itself holds a "%" adds one, so a key
// that refers to itself ends in an error instead of endless recursion.
constexpr int kMaxSubstitutionDepth = 10;

std::string in_quotes(std::string_view text) { return "'" + std::string(text) + "'"; }

[[noreturn]] void no_section(std::string_view section) {
  throw ConfigError("No section: " + in_quotes(section));
}

[[noreturn]] void no_key(std::string_view section, std::string_view key) {
  throw ConfigError("No option " + in_quotes(key) + " in section: " + in_quotes(section));
}

// Length of the "%(name)s" reference that `text` starts with, or 0 when it does
// not start with one (the name is at least one character, without ")").
std::size_t reference_length(std::string_view text) {
  // For "%(home)s/x" the ")" is at offset 6 and the "s" at 7, so the result is 8. A missing ")",
  // an empty name or another letter after the ")" gives 0.
  if (text.size() < 2 || text[0] != '%' || text[1] != '(') return 0;
  std::size_t close = text.find(')', 2);
  if (close == std::string_view::npos || close == 2) return 0;
  if (close + 1 >= text.size() || text[close + 1] != 's') return 0;
  return close + 2;
}

// A value may hold "%" only as "%%" or inside "%(name)s": the pairs are taken
// out first, then the references, and any "%" left over is refused.
void check_substitution_syntax(std::string_view value) {
  // Holds the value without its "%%" pairs: "50%%" leaves "50" and passes, while "50%" keeps its
  // "%" and is refused below.
  std::string rest;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') {
      ++i;
      continue;
    }
    rest += value[i];
  }
  for (std::size_t i = 0; i < rest.size();) {
    if (rest[i] != '%') {
      ++i;
      continue;
    }
    std::size_t length = reference_length(std::string_view(rest).substr(i));
    if (length == 0)
      throw ConfigError("Invalid % syntax in value " + in_quotes(value) +
                        ": '%' must be followed by '%' or '(name)s'");
    i += length;
  }
}

bool has_blank_at_an_end(std::string_view text) {
  return !text.empty() && (kConfigBlanks.find(text.front()) != std::string_view::npos ||
                           kConfigBlanks.find(text.back()) != std::string_view::npos);
}

// `text` for an error message: control characters and bytes that are not UTF-8
// as \xNN, so that the message itself is clean UTF-8 on one line.
std::string shown(std::string_view text) {
  std::string out = "'";
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char decoded = decode_utf8(text, i);
    if (decoded.fault == Utf8Fault::none && decoded.code >= 0x20 && decoded.code != 0x7F) {
      out.append(text.substr(i, decoded.length));
      i += decoded.length;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[i]));
    out += escaped;
    ++i;
  }
  return out + "'";
}

[[noreturn]] void not_writable(std::string_view what, std::string_view text, std::string_view reason) {
  throw ConfigError(std::string(what) + " " + shown(text) + " cannot be written to the settings file: " +
                    std::string(reason));
}

// The file has no escapes: a value is written as it is, each line feed followed
// by a tab. So a value is refused where the reader would not give it back: bytes
// that are not UTF-8, a carriage return (it ends a line), blanks at the start or
// end of one of its lines (stripped), a later line that starts like a comment
// (skipped) and a final line feed (trailing empty lines are dropped).
void check_writable_value(std::string_view value) {
  if (first_invalid_utf8(value)) not_writable("The value", value, "it is not UTF-8 text");
  if (value.find('\r') != std::string_view::npos) not_writable("The value", value, "it holds a carriage return");
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    const std::size_t end = value.find('\n', start);
    const std::string_view line = value.substr(start, end == std::string_view::npos ? end : end - start);
    if (has_blank_at_an_end(line)) not_writable("The value", value, "a line of it starts or ends with a blank");
    if (!first && !line.empty() && (line[0] == '#' || line[0] == ';'))
      not_writable("The value", value, "a line after its first starts with '#' or ';'");
    if (end == std::string_view::npos) {
      if (!first && line.empty()) not_writable("The value", value, "it ends with a line feed");
      return;
    }
    start = end + 1;
  }
}

// A key (already case-folded) must come back from its line whole: the reader
// splits at the first "=" or ":", strips blanks, and takes a line starting with
// "#" or ";" for a comment and one starting with "[" with a "]" later for a
// section header. `first_line` is the rest of the key's line.
void check_writable_key(std::string_view key, std::string_view first_line) {
  if (key.empty()) not_writable("The key", key, "it is empty");
  if (first_invalid_utf8(key)) not_writable("The key", key, "it is not UTF-8 text");
  if (key.find_first_of("\r\n=:") != std::string_view::npos)
    not_writable("The key", key, "it holds a line break, '=' or ':'");
  if (has_blank_at_an_end(key)) not_writable("The key", key, "it starts or ends with a blank");
  if (key[0] == '#' || key[0] == ';') not_writable("The key", key, "it starts with '#' or ';'");
  if (key[0] == '[' && (key.find(']') != std::string_view::npos || first_line.find(']') != std::string_view::npos))
    not_writable("The key", key, "its line would read as a section header");
}

void check_writable_section(std::string_view section) {
  if (first_invalid_utf8(section)) not_writable("The section name", section, "it is not UTF-8 text");
  if (section.find_first_of("\r\n") != std::string_view::npos)
    not_writable("The section name", section, "it holds a line break");
}

// Expects lower-cased text; get_bool passes its value through key_form first. Any other word, the
// empty one included, gives nullopt.
std::optional<bool> boolean_word(std::string_view lower) {
  for (std::string_view word : {"1", "yes", "true", "on"})
    if (lower == word) return true;
  for (std::string_view word : {"0", "no", "false", "off"})
    if (lower == word) return false;
  return std::nullopt;
}

}  // namespace

std::string Config::key_form(std::string_view key) { return case_fold(key); }

// The key must already be in key_form, since the comparison is exact. A result equal to the old
// size means the key was new, which replace_section uses to detect repeats.
std::size_t Config::put(Entries& entries, std::string lower_key, std::string value) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].first == lower_key) {
      entries[i].second = std::move(value);
      return i;
    }
  }
  entries.emplace_back(std::move(lower_key), std::move(value));
  return entries.size() - 1;
}

// The returned pointer leads into defaults_ or an element of sections_, so it must not be kept
// across an append to sections_.
const Config::Entries* Config::find_section(std::string_view section) const {
  if (section == kDefaultSection) return &defaults_;
  for (const Section& s : sections_)
    if (s.name == section) return &s.entries;
  return nullptr;
}

Config::Entries* Config::find_section(std::string_view section) {
  // Casting const away is sound here because this overload runs only on a non-const object.
  return const_cast<Entries*>(static_cast<const Config*>(this)->find_section(section));
}

const std::string* Config::lookup(const Entries& entries, std::string_view lower_key) const {
  // The section's own entries come first, so they hide a default of the same name. For "DEFAULT"
  // itself both places are the same list, and the second pass finds nothing new.
  for (const Entries* place : {&entries, &defaults_})
    for (const auto& [key, value] : *place)
      if (key == lower_key) return &value;
  return nullptr;
}

std::string Config::substitute(const Entries& entries, std::string_view section, std::string_view key,
                               std::string_view value) const {
  std::string out;
  substitute_into(entries, section, key, value, 1, out);
  return out;
}

// Appends the expanded text of rest to out, consuming rest from the left. Names are looked up in
// the section being read even when the value came from "DEFAULT", so a default can refer to a key
// that each section sets differently. With root = "/srv", the value "%(root)s/data" becomes
// "/srv/data".
void Config::substitute_into(const Entries& entries, std::string_view section, std::string_view key,
                             std::string_view rest, int depth, std::string& out) const {
  auto where = [&] { return " (section " + in_quotes(section) + ", key " + in_quotes(key) + ")"; };
  if (depth > kMaxSubstitutionDepth)
    throw ConfigError("Substitution nested more than " + std::to_string(kMaxSubstitutionDepth) +
                      " levels deep" + where());
  while (!rest.empty()) {
    std::size_t percent = rest.find('%');
    out += rest.substr(0, percent);
    if (percent == std::string_view::npos) return;
    rest.remove_prefix(percent);
    // The pair is consumed whole, so its second "%" cannot start a reference: "%%(a)s" yields the
    // literal text "%(a)s".
    if (rest.size() >= 2 && rest[1] == '%') {
      out += '%';
      rest.remove_prefix(2);
      continue;
    }
    std::size_t length = reference_length(rest);
    if (length == 0)
      throw ConfigError("Bad % syntax" + where() + " at: " + std::string(rest));
    // The length counts "%(", ")" and "s", four characters besides the name: for "%(home)s" it is
    // 8, leaving 4 for "home".
    std::string name = key_form(rest.substr(2, length - 4));
    rest.remove_prefix(length);
    const std::string* value = lookup(entries, name);
    if (value == nullptr)
      throw ConfigError("Substitution names the missing key " + in_quotes(name) + where());
    // A value without "%" is copied directly and uses up no nesting level.
    if (value->find('%') == std::string::npos)
      out += *value;
    else
      substitute_into(entries, section, key, *value, depth + 1, out);
  }
}

std::string Config::get(std::string_view section, std::string_view key) const {
  const Entries* entries = find_section(section);
  if (entries == nullptr) no_section(section);
  std::string lower = key_form(key);
  const std::string* value = lookup(*entries, lower);
  if (value == nullptr) no_key(section, lower);
  return substitute(*entries, section, lower, *value);
}

// The fallback is returned as given, without substitution. It covers a missing section or key
// only: a stored value with a broken reference still throws.
std::string Config::get(std::string_view section, std::string_view key, std::string_view fallback) const {
  const Entries* entries = find_section(section);
  if (entries == nullptr) return std::string(fallback);
  std::string lower = key_form(key);
  const std::string* value = lookup(*entries, lower);
  if (value == nullptr) return std::string(fallback);
  return substitute(*entries, section, lower, *value);
}

std::optional<bool> Config::get_bool(std::string_view section, std::string_view key,
                                     std::optional<bool> fallback) const {
  const Entries* entries = find_section(section);
  // Unlike get with a fallback, a missing section throws here even when a fallback is given.
  if (entries == nullptr) no_section(section);
  std::string lower = key_form(key);
  const std::string* raw = lookup(*entries, lower);
  if (raw == nullptr) return fallback;
  std::string value = substitute(*entries, section, lower, *raw);
  std::optional<bool> result = boolean_word(key_form(value));
  if (!result) throw ConfigError("Not a boolean: " + value);
  return result;
}

bool Config::has_section(std::string_view section) const {
  return section != kDefaultSection && find_section(section) != nullptr;
}

void Config::add_section(std::string_view section) {
  // Tested first because find_section also finds "DEFAULT", which would otherwise be reported as
  // already existing.
  if (section == kDefaultSection) throw ConfigError("Invalid section name: " + in_quotes(section));
  if (find_section(section) != nullptr) throw ConfigError("Section " + in_quotes(section) + " already exists");
  sections_.push_back(Section{std::string(section), {}});
}

void Config::set(std::string_view section, std::string_view key, std::string_view value) {
  Entries* entries = find_section(section);
  if (entries == nullptr) no_section(section);
  // Checked before put, so a refused value leaves the old one in place. Values merged from text
  // skip this check, and a bad "%" in them shows up only when they are read.
  check_substitution_syntax(value);
  put(*entries, key_form(key), std::string(value));
}

void Config::replace_section(std::string_view section, const Entries& entries) {
  // Everything is collected here first, so a throw in the loop leaves the present section alone.
  // Keys differing only in ASCII letter case, such as "Timeout" and "timeout", count as repeats.
  Entries fresh;
  for (const auto& [key, value] : entries) {
    check_substitution_syntax(value);
    std::string lower = key_form(key);
    const std::size_t count = fresh.size();
    if (put(fresh, lower, value) != count)
      throw ConfigError("Key " + in_quotes(lower) + " given twice for section " + in_quotes(section));
  }
  if (Entries* existing = find_section(section))
    *existing = std::move(fresh);
  else
    sections_.push_back(Section{std::string(section), std::move(fresh)});
}

void Config::read_text(std::string_view text, std::string_view source) {
  // Parsed into a copy, so that a failed read changes nothing.
  Config merged = *this;
  // May throw halfway with some keys already stored, which then affects only the copy.
  merged.merge_text(text, source);
  *this = std::move(merged);
}

void Config::read_string(std::string_view text) { read_text(text, "<text>"); }

void Config::read_file(const std::filesystem::path& path) {
  std::string bytes;
  try {
    bytes = read_file_bytes(path);
  } catch (const std::system_error&) {
    return;  // missing or unreadable: nothing to merge
  }
  read_text(bytes, path_to_utf8(path));
}

std::string Config::write_string(std::string_view line_end) const {
  std::string out;
  auto write_section = [&](std::string_view name, const Entries& entries) {
    check_writable_section(name);
    out.append("[").append(name).append("]").append(line_end);
    for (const auto& [key, value] : entries) {
      check_writable_value(value);
      check_writable_key(key, std::string_view(value).substr(0, value.find('\n')));
      out.append(key).append(" = ");
      // A line feed in a value is followed by a tab, so the rest reads back as its continuation.
      for (char c : value) {
        if (c == '\n')
          out.append(line_end).append("\t");
        else
          out += c;
      }
      out.append(line_end);
    }
    out.append(line_end);
  };
  if (!defaults_.empty()) write_section(kDefaultSection, defaults_);
  for (const Section& section : sections_) write_section(section.name, section.entries);
  return out;
}

}  // namespace quillon
