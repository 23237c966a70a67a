#include "core/json_text.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_set>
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

using Members = Json::object_t::Container;

// The block the allocator hands out for `bytes`: a header word, 16-byte steps,
// 32 bytes at least.
std::size_t heap_block(std::size_t bytes) { return std::max<std::size_t>(32, (bytes + 8 + 15) & ~std::size_t{15}); }

std::size_t buffer_bytes(std::size_t capacity, std::size_t element_size) {
  return capacity == 0 ? 0 : heap_block(capacity * element_size);
}

// The characters of a text that does not fit in the string itself.
std::size_t text_bytes(const std::string& text) {
  static const std::size_t inline_capacity = std::string().capacity();
  return text.capacity() > inline_capacity ? heap_block(text.capacity() + 1) : 0;
}

// Ends the parse as malformed text does.
[[noreturn]] void refuse(const std::string& why) { throw Json::parse_error::create(101, 0, why, nullptr); }

// What the value being built holds in memory; refuses to pass the bound.
class MemoryBudget {
 public:
  void take(std::size_t bytes) {
    used_ += bytes;
    if (used_ > kMaxJsonValueBytes)
      refuse("the value needs more than " + std::to_string(kMaxJsonValueBytes >> 20) + " MiB of memory");
  }
  void give_back(std::size_t bytes) { used_ -= bytes; }

 private:
  std::size_t used_ = 0;
};

// The keys of one open object, as places in its member list: the index holds no
// copy of a key.
struct KeyAt {
  const Members* members;
  std::size_t operator()(std::size_t place) const { return std::hash<std::string_view>()((*members)[place].first); }
  bool operator()(std::size_t a, std::size_t b) const { return (*members)[a].first == (*members)[b].first; }
};
using KeyIndex = std::unordered_set<std::size_t, KeyAt, KeyAt>;

// What an index holds: its buckets, and per key a node of a link, the place and
// its hash.
std::size_t index_bytes(const KeyIndex& index) {
  return buffer_bytes(index.bucket_count(), sizeof(void*)) + index.size() * heap_block(3 * sizeof(void*));
}

// Builds the parsed value in member order. nlohmann's own parser finds each key
// of an ordered object by a linear search, so a list of n names took n^2 steps;
// here every open object keeps a hash index of its keys. A repeated key keeps
// its first place and takes the last value, as nlohmann's parser does.
// Nesting is bounded, and so is what the value holds in memory.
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
  bool string(string_t& value) {
    budget_.take(heap_block(sizeof(string_t)) + text_bytes(value));
    return scalar(std::move(value));
  }
  bool binary(binary_t& value) {
    budget_.take(heap_block(sizeof(binary_t)) + buffer_bytes(value.capacity(), 1));
    return scalar(Json::binary(std::move(value)));
  }

  bool start_object(std::size_t) {
    open(Json::object(), sizeof(Json::object_t));
    return true;
  }
  bool key(string_t& name) {
    Open& object = open_.back();
    Members& members = members_of(object);
    const std::size_t capacity = members.capacity();
    budget_.take(text_bytes(name));
    members.emplace_back(std::move(name), nullptr);
    take_growth(capacity, members.capacity(), sizeof(Members::value_type));
    if (!object.index) object.index.emplace(0, KeyAt{&members}, KeyAt{&members});
    auto [place, added] = object.index->insert(members.size() - 1);
    if (!added) {
      give_back_text(members.back().first);
      members.pop_back();
    }
    const std::size_t index_now = index_bytes(*object.index);
    budget_.take(index_now - object.index_charged);
    object.index_charged = index_now;
    object.slot = &members[*place].second;
    return true;
  }
  bool end_object() {
    budget_.give_back(open_.back().index_charged);
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    open(Json::array(), sizeof(Json::array_t));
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
    Json* slot;  // where the value of the last key goes
    std::optional<KeyIndex> index{};  // objects with a key
    std::size_t index_charged = 0;    // what the index holds, taken from the budget
  };

  static Members& members_of(Open& object) { return object.value->get_ref<Json::object_t&>(); }

  void open(Json container, std::size_t heap_size) {
    if (open_.size() == kMaxJsonDepth) refuse("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    budget_.take(heap_block(heap_size));
    open_.push_back({&place(std::move(container)), nullptr});
  }
  void take_growth(std::size_t old_capacity, std::size_t new_capacity, std::size_t element_size) {
    if (new_capacity != old_capacity)
      budget_.take(buffer_bytes(new_capacity, element_size) - buffer_bytes(old_capacity, element_size));
  }
  void give_back_text(const std::string& text) { budget_.give_back(text_bytes(text)); }

  // Places a value where the text has reached; returns where it now lives.
  // A container's place stays valid while it is open: its parent gains no
  // member until it closes.
  Json& place(Json value) {
    if (open_.empty()) return root_ = std::move(value);
    Open& parent = open_.back();
    if (parent.value->is_array()) {
      auto& items = parent.value->get_ref<Json::array_t&>();
      const std::size_t capacity = items.capacity();
      items.push_back(std::move(value));
      take_growth(capacity, items.capacity(), sizeof(Json));
      return items.back();
    }
    return *parent.slot = std::move(value);  // what a repeated key replaces stays counted
  }
  bool scalar(Json value) {
    place(std::move(value));
    return true;
  }

  Json& root_;
  std::vector<Open> open_;
  MemoryBudget budget_;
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
