#pragma once
// The settings object: the sections and keys of "config.ini", all values text.
//
// Sections keep their order and their names are case-sensitive; keys keep their
// order and are case-folded (Unicode's full folding) when stored or looked up. The section "DEFAULT" is
// not counted as a section: its keys show through in every section that lacks
// them, and it is written first when it has keys. Values read through get() have
// "%%" and "%(name)s" substituted; values stored are checked for that syntax.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon {

// Every failure of the settings object: missing section or key, bad "%" syntax,
// a value that is not a boolean, a file that breaks the syntax.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the settings reader strips from the ends of keys and value lines.
inline constexpr std::string_view kConfigBlanks = " \t\n\v\f\r";

class Config {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;

  // The substituted value; throws when the section or key is missing.
  std::string get(std::string_view section, std::string_view key) const;
  // The substituted value, or `fallback` when the section or key is missing.
  std::string get(std::string_view section, std::string_view key, std::string_view fallback) const;
  // "1", "yes", "true", "on" / "0", "no", "false", "off" in any letter case; `fallback`
  // when the key is missing. Throws when the section is missing and "Not a boolean: "
  // followed by the value for any other word.
  std::optional<bool> get_bool(std::string_view section, std::string_view key,
                               std::optional<bool> fallback = std::nullopt) const;

  // True when the section exists; "DEFAULT" never counts.
  bool has_section(std::string_view section) const;
  // Appends an empty section; throws when it exists (or is "DEFAULT"), or when
  // its name is not UTF-8 or holds a line break.
  void add_section(std::string_view section);
  // Stores a value: the key keeps its place when it exists, else it is appended.
  // Throws, storing nothing, when the section is missing, the value has a "%"
  // that is neither "%%" nor part of "%(name)s", or the file would not give the
  // key or value back: text that is not UTF-8, a carriage return, blanks at the
  // ends of a line, a later line starting with "#" or ";", a final line feed, a
  // key with "=", ":" or a line break or starting with "#", ";" or "[".
  void set(std::string_view section, std::string_view key, std::string_view value);
  // The section (appended when missing) holds exactly `entries` afterwards, in
  // their order. Nothing changes when a value is refused or a key repeats.
  void replace_section(std::string_view section, const Entries& entries);

  // Merges settings text into the object: keys found replace or add, sections new
  // to the object are appended, nothing is removed. A UTF-8 byte-order mark at the
  // start is skipped. On a syntax error or text that is not UTF-8 it throws and the
  // object is unchanged.
  void read_string(std::string_view text);
  // The same for a file; a file that is missing or cannot be read changes nothing.
  void read_file(const std::filesystem::path& path);

  // The whole object in the file's format, each line ended by `line_end`, without
  // a byte-order mark.
  std::string write_string(std::string_view line_end) const;

 private:
  struct Section {
    std::string name;
    Entries entries;
  };

  // A key as stored: case-folded.
  static std::string key_form(std::string_view key);
  // Replaces the key's value in place or appends the key; returns its position.
  static std::size_t put(Entries& entries, std::string lower_key, std::string value);
  const Entries* find_section(std::string_view section) const;
  Entries* find_section(std::string_view section);
  // The key's own value in `entries`, else that of "DEFAULT"; nullptr when neither has it.
  const std::string* lookup(const Entries& entries, std::string_view lower_key) const;
  std::string substitute(const Entries& entries, std::string_view section, std::string_view key,
                         std::string_view value) const;
  void substitute_into(const Entries& entries, std::string_view section, std::string_view key,
                       std::string_view rest, int depth, std::string& out) const;
  // The syntax reader (config_read.cpp); `source` names the text in error messages.
  void merge_text(std::string_view text, std::string_view source);
  void read_text(std::string_view text, std::string_view source);

  Entries defaults_;
  std::vector<Section> sections_;
};

}  // namespace quillon
