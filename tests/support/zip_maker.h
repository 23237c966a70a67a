#pragma once
// ZIP archives built byte by byte for tests, so that names, flags, methods and
// checksums can be anything a real archive might hold.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillon::test {

struct ZipMember {
  std::string name;  // the raw bytes of the name
  std::string content;
  bool utf8_flag = false;      // general-purpose bit 11: the name is UTF-8
  bool encrypted = false;      // general-purpose bit 0
  std::uint16_t method = 0;    // written as given; the data is stored as is unless `deflate`
  bool deflate = false;        // the data deflated, method 8 (a large member made small)
  bool wrong_crc = false;      // the checksum does not match the content
};

// The bytes of an archive holding `members` in this order.
std::string zip_bytes(const std::vector<ZipMember>& members);

// Members named `names`, each holding "<name> content".
std::vector<ZipMember> members_named(const std::vector<std::string>& names);

}  // namespace quillon::test
