#include "core/credentials.h"

#include <openssl/sha.h>

#include <cstdio>

#include "core/atomic_file.h"
#include "core/build_config.h"
#include "core/globals.h"
#include "core/platform.h"
#include "core/white_space.h"

namespace quillon {
namespace {

// Returns the 32 raw digest bytes, which may include zeros, so callers encode them before using
// them as text.
std::string sha256(std::string_view text) {
  std::string digest(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
         reinterpret_cast<unsigned char*>(digest.data()));
  return digest;
}

std::string upper_hex(std::string_view bytes) {
  std::string hex;
  char pair[3];
  // The unsigned type matters: a negative char would be widened to eight hex digits and cut to
  // "FF" by the three-byte buffer.
  for (unsigned char byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", byte);
    hex += pair;
  }
  return hex;
}

// The file is replaced, never emptied, and kept from other local users: the key
// comes from facts that anyone on the machine can read.
void write_token(const Fernet& fernet, std::string_view plain) {
  write_file_atomic(credentials_file(), fernet.encrypt(plain), FileAccess::owner_only);
}

}  // namespace

std::string machine_key() {
  std::string machine_text = host_name() + "-" + processor_description();
  std::string machine_id = machine_prefix() + upper_hex(sha256(machine_text)).substr(0, 16);
  // Hashing again turns an identifier of any length into exactly the 32 bytes that the Fernet
  // constructor demands.
  return urlsafe_b64encode(sha256(machine_id));
}

Fernet get_hardware_fernet() { return Fernet(machine_key()); }

std::filesystem::path credentials_file() { return DATA_DIR / "creds.dat"; }

CredentialsRecord credentials_record_from(std::string_view user, std::string_view password, std::string path,
                                          std::vector<std::string> sel) {
  return {std::string(trim_white_space(user)), std::string(trim_white_space(password)), std::move(path), std::move(sel),
          CONF.get_bool("Cleaning", "enabled")};
}

std::string credentials_json(const CredentialsRecord& record) {
  Json object = Json::object();
  object["u"] = record.u;
  object["p"] = record.p;
  object["path"] = record.path;
  object["sel"] = record.sel;
  object["clean"] = record.clean ? Json(*record.clean) : Json(nullptr);
  return to_json_text(object);
}

void write_credentials(const CredentialsRecord& record) {
  write_token(get_hardware_fernet(), credentials_json(record));
}

std::optional<Json> read_credentials_object(const Fernet& fernet) {
  try {
    std::error_code ignored;
    // With the error code, a check that fails counts as a missing file instead of throwing.
    if (!std::filesystem::exists(credentials_file(), ignored)) return std::nullopt;
    Json object = parse_json_text(fernet.decrypt(read_file_bytes(credentials_file())));
    if (!object.is_object()) return std::nullopt;
    return object;
  } catch (const std::exception&) {
    // Another machine's file, a damaged or half-written one: treated as missing.
    return std::nullopt;
  }
}

std::optional<std::string> credentials_text(const Json& object, std::string_view key) {
  auto member = object.find(key);
  // The type is tested first because get would throw on a number or null.
  if (member == object.end() || !member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

std::vector<std::string> credentials_selection(const Json& object) {
  std::vector<std::string> sel;
  auto member = object.find("sel");
  if (member == object.end() || !member->is_array()) return sel;
  for (const Json& item : *member)
    if (item.is_string()) sel.push_back(item.get<std::string>());
  return sel;
}

CredentialsRecord read_credentials_for_round(const Fernet& fernet) {
  CredentialsRecord record;
  record.path = CONF.get("Storage", "default_data_dir");
  if (auto object = read_credentials_object(fernet)) {
    record.u = credentials_text(*object, "u").value_or("");
    record.p = credentials_text(*object, "p").value_or("");
    // An empty path text in the file still replaces the default; only a missing or non-text member
    // keeps it.
    if (auto path = credentials_text(*object, "path")) record.path = *path;
    record.sel = credentials_selection(*object);
  }
  return record;
}

void blank_credentials_login(const Fernet& fernet) noexcept {
  try {
    // The parsed object is edited rather than a CredentialsRecord, so members such as "clean",
    // which the record reader drops, survive the rewrite.
    auto object = read_credentials_object(fernet);
    if (!object) return;
    (*object)["u"] = "";
    (*object)["p"] = "";
    write_token(fernet, to_json_text(*object));
  } catch (...) {
    // The service is stopping anyway; a file that cannot be rewritten stays as it was.
  }
}

}  // namespace quillon
