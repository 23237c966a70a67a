#include "tests/support/zip_maker.h"

#include <zlib.h>

namespace quillon::test {
namespace {

std::uint32_t crc_of(const std::string& data) {
  return static_cast<std::uint32_t>(::crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Low byte first, as ZIP requires: 0x0800 is written as 00 08. Bits above the sixteenth are
// dropped.
void put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

std::string raw_deflate(const std::string& data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

std::string zip_bytes(const std::vector<ZipMember>& members) {
  std::string out;
  std::string directory;
  for (const ZipMember& m : members) {
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc_of(m.content) ^ (m.wrong_crc ? 1u : 0u);
    const std::uint16_t flags = static_cast<std::uint16_t>((m.encrypted ? 1 : 0) | (m.utf8_flag ? 0x800 : 0));
    const auto size = static_cast<std::uint32_t>(m.content.size());
    const std::string data = m.deflate ? raw_deflate(m.content) : m.content;
    const std::uint16_t method = m.deflate ? 8 : m.method;
    auto common = [&](std::string& header) {
      put16(header, flags);
      put16(header, method);
      put16(header, 0);       // time
      put16(header, 0x21);    // date: 1980-01-01
      put32(header, crc);
      put32(header, static_cast<std::uint32_t>(data.size()));
      put32(header, size);
      put16(header, static_cast<std::uint32_t>(m.name.size()));
      put16(header, 0);       // extra field
    };
    put32(out, 0x04034b50);
    put16(out, 20);
    common(out);
    out += m.name;
    out += data;

    put32(directory, 0x02014b50);
    put16(directory, 20);
    put16(directory, 20);
    common(directory);
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += m.name;
  }
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(members.size()));
  put16(out, static_cast<std::uint32_t>(members.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directory_offset);
  put16(out, 0);
  return out;
}

std::vector<ZipMember> members_named(const std::vector<std::string>& names) {
  std::vector<ZipMember> members;
  for (const std::string& name : names) members.push_back({name, name + " content"});
  return members;
}

}  // namespace quillon::test
