#include "core/json_text.h"

namespace quillon {
namespace {

// nlohmann's own compact form has no blanks after "," and ":", so containers are
// written here; scalars use its escaping (lower-case \uXXXX, surrogate pairs) and
// its shortest round-trip numbers (a whole double gets ".0").
void append(std::string& out, const Json& value) {
  if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (!first) out += ", ";
      first = false;
      out += Json(key).dump(-1, ' ', true);
      out += ": ";
      append(out, member);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& item : value) {
      if (!first) out += ", ";
      first = false;
      append(out, item);
    }
    out += ']';
  } else {
    out += value.dump(-1, ' ', true);
  }
}

}  // namespace

std::string to_json_text(const Json& value) {
  std::string out;
  append(out, value);
  return out;
}

Json parse_json_text(std::string_view text) { return Json::parse(text.begin(), text.end()); }

}  // namespace quillon
