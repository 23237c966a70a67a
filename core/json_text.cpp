#include "core/json_text.h"

#include <unordered_map>
#include <utility>
#include <vector>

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

// Builds the parsed value in member order. nlohmann's own parser finds each key
// of an ordered object by a linear search, so a list of n names took n^2 steps;
// here every open object keeps a hash index of its keys. A repeated key keeps
// its first place and takes the last value, as nlohmann's parser does.
class OrderedBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit OrderedBuilder(Json& root) : root_(root) {}

  bool null() { return scalar(nullptr); }
  bool boolean(bool value) { return scalar(value); }
  bool number_integer(number_integer_t value) { return scalar(value); }
  bool number_unsigned(number_unsigned_t value) { return scalar(value); }
  bool number_float(number_float_t value, const string_t&) { return scalar(value); }
  bool string(string_t& value) { return scalar(std::move(value)); }
  bool binary(binary_t& value) { return scalar(Json::binary(std::move(value))); }

  bool start_object(std::size_t) {
    open_.push_back({&place(Json::object()), {}, nullptr});
    return true;
  }
  bool key(string_t& name) {
    Open& object = open_.back();
    auto& members = static_cast<Json::object_t::Container&>(object.value->get_ref<Json::object_t&>());
    auto [place, added] = object.index.try_emplace(name, members.size());
    if (added) members.emplace_back(std::move(name), nullptr);
    object.slot = &members[place->second].second;
    return true;
  }
  bool end_object() {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    open_.push_back({&place(Json::array()), {}, nullptr});
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }

  template <typename Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    throw error;
  }

 private:
  struct Open {
    Json* value;
    std::unordered_map<std::string, std::size_t> index;  // objects only
    Json* slot;  // where the value of the last key goes
  };

  // Places a value where the text has reached; returns where it now lives.
  // A container's place stays valid while it is open: its parent gains no
  // member until it closes.
  Json& place(Json value) {
    if (open_.empty()) return root_ = std::move(value);
    Open& parent = open_.back();
    if (parent.value->is_array()) {
      parent.value->push_back(std::move(value));
      return parent.value->back();
    }
    return *parent.slot = std::move(value);
  }
  bool scalar(Json value) {
    place(std::move(value));
    return true;
  }

  Json& root_;
  std::vector<Open> open_;
};

}  // namespace

std::string to_json_text(const Json& value) {
  std::string out;
  append(out, value);
  return out;
}

Json parse_json_text(std::string_view text) {
  Json root;
  OrderedBuilder builder(root);
  Json::sax_parse(text.begin(), text.end(), &builder);
  return root;
}

}  // namespace quillon
