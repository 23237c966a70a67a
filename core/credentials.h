#pragma once
// "creds.dat": the user's login, data folder and ticked packages, carried from
// the window to the service as one Fernet token under a key derived from this
// machine's host name and processor description.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fernet.h"
#include "core/json_text.h"

namespace quillon {

// The machine's cipher key (44 characters of URL-safe Base64), derived anew at
// every call: SHA-256 of the machine identifier, which is the build's fixed
// prefix followed by the first 16 upper-case hex digits of SHA-256 of
// host name + "-" + processor description.
std::string machine_key();
// A cipher with the machine key, for one save or one read.
Fernet get_hardware_fernet();

// DATA_DIR / "creds.dat".
std::filesystem::path credentials_file();

struct CredentialsRecord {
  std::string u;                 // user name
  std::string p;                 // password
  std::string path;              // data folder
  std::vector<std::string> sel;  // ticked package file names, in table order
  std::optional<bool> clean;     // copy of Cleaning/enabled; not read back
};

// A record as the window saves it: user name and password without white space
// at either end (Unicode's, as the login check trims them), and `clean` copied
// from CONF (nullopt when Cleaning/enabled is missing; throws ConfigError when
// the section is missing or the value is no boolean word).
CredentialsRecord credentials_record_from(std::string_view user, std::string_view password, std::string path,
                                          std::vector<std::string> sel);

// The record's plain text: members u, p, path, sel, clean on one ASCII line.
std::string credentials_json(const CredentialsRecord& record);

// Encrypts the record with get_hardware_fernet() and replaces the file whole,
// readable by its owner only. Throws on any failure; the old file then stays.
void write_credentials(const CredentialsRecord& record);

// The file's JSON object; nullopt when the file is missing, cannot be read, does
// not decrypt with `fernet` (another machine, damaged, empty) or holds no JSON
// object. Never reports anything.
std::optional<Json> read_credentials_object(const Fernet& fernet);

// Members of a record object as the readers take them: a text member that is
// missing or not text gives nullopt; `sel` gives its text items, and an empty
// list when it is missing or not a list.
std::optional<std::string> credentials_text(const Json& object, std::string_view key);
std::vector<std::string> credentials_selection(const Json& object);

// The service's login for one round: u, p, path, sel from the file, each with
// its default (empty, empty, CONF Storage/default_data_dir, none) when missing;
// all defaults when the file is missing or unreadable. The default folder is
// looked up first in every case: throws ConfigError when it is missing.
CredentialsRecord read_credentials_for_round(const Fernet& fernet);

// After a rejected login: when the file reads with `fernet`, rewrites it with u
// and p empty and every other member kept in its place. Writes nothing when the
// file is missing or unreadable; every failure is ignored.
void blank_credentials_login(const Fernet& fernet) noexcept;

}  // namespace quillon
