// HEAD and GET of the package files, with their faults.
#include <httplib.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "tools/vendor_server/package_folder.h"
#include "tools/vendor_server/server_state.h"

namespace quillon::vendor_server::detail {
namespace {

// Size of the file reads and of the compression buffers, in bytes.
constexpr std::size_t kPiece = 65536;

// Four characters become three bytes. EVP_DecodeBlock counts '=' padding as zero bytes, so these
// are cut off afterwards: "YTo=" decodes to length 3, less 1 for padding, which leaves "a:".
std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes(text.size() / 4 * 3, '\0');
  int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                               reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (length < 0) return std::nullopt;
  std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return bytes;
}

// Basic authentication sends ISO-8859-1: every byte is one code point.
std::string latin1_to_utf8(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      // Code points 0x80 to 0xFF need two UTF-8 bytes, the top two bits in the first and the low
      // six in the second: 0xE9 becomes 0xC3 0xA9.
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

// Accepts the request when its Basic login matches one configured account exactly. A missing
// header, bad base64 or a login without a colon is refused, and with no accounts configured every
// request is.
bool authorised(const ServerState& state, const httplib::Request& request) {
  const std::string header = request.get_header_value("Authorization");
  if (!header.starts_with("Basic ")) return false;
  auto decoded = base64_decode(std::string_view(header).substr(6));
  if (!decoded) return false;
  const std::string login = latin1_to_utf8(*decoded);
  const auto colon = login.find(':');
  if (colon == std::string::npos) return false;
  return std::any_of(state.options.accounts.begin(), state.options.accounts.end(), [&](const Account& account) {
    return account.user == login.substr(0, colon) && account.password == login.substr(colon + 1);
  });
}

// The body from the file, piece by piece, shaped by the fault (none, cut_off, slow, stall).
void stream_file(ServerState& state, httplib::Response& response, const std::filesystem::path& file,
                 const PackageFault& fault) {
  const std::size_t size = std::filesystem::file_size(file);
  const bool limited = fault.kind == PackageFault::Kind::cut_off || fault.kind == PackageFault::Kind::stall;
  // A cut or stall beyond the end of the file is clamped to its size. For 1000 bytes cut off after
  // 300 the limit is 300, yet the provider still announces 1000, so the client can tell that the
  // body is short.
  const std::size_t limit = limited ? std::min(fault.bytes, size) : size;
  // A slow fault of 0 bytes falls back to kPiece, because an empty piece would read nothing and
  // end the reply.
  const std::size_t piece = fault.kind == PackageFault::Kind::slow && fault.bytes > 0 ? fault.bytes : kPiece;
  // The provider runs after this function has returned and must be copyable, which a stream is
  // not, so the stream is shared. `state` is captured by reference and has to outlive the reply.
  auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
  response.set_content_provider(
      size, "application/zip",
      [&state, in, fault, limit, piece, limited](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        if (limited && offset >= limit) {
          // A stall keeps the connection open and silent until ten minutes pass or the server
          // stops.
          if (fault.kind == PackageFault::Kind::stall) state.pause_unless_stopping(std::chrono::minutes(10));
          return false;  // closes the connection
        }
        // The smallest of what is asked for, one piece, and what remains before the limit. With
        // offset 0, length 1000 and limit 300 this is 300.
        std::size_t wanted = std::min({length, piece, (limited ? limit : offset + length) - offset});
        std::vector<char> buffer(wanted);
        in->seekg(static_cast<std::streamoff>(offset));
        in->read(buffer.data(), static_cast<std::streamsize>(wanted));
        const auto got = static_cast<std::size_t>(in->gcount());
        // Reading nothing means the file has become shorter than announced; giving up avoids
        // calling this forever at the same offset.
        if (got == 0 || !sink.write(buffer.data(), got)) return false;
        // The pause returns false once the server is stopping, which also ends the transfer.
        if (fault.kind == PackageFault::Kind::slow) return state.pause_unless_stopping(fault.pause);
        return true;
      });
}

// The body gzip-compressed as it is read, sent in chunks.
struct GzipSource {
  std::ifstream in;
  z_stream zip{};
  bool ready = false;

  explicit GzipSource(const std::filesystem::path& file) : in(file, std::ios::binary) {
    // Adding 16 to the window bits 15 makes zlib write a gzip header and trailer instead of its
    // own format. `ready` ensures that deflateEnd runs only on an initialised stream.
    ready = deflateInit2(&zip, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~GzipSource() {
    if (ready) deflateEnd(&zip);
  }

  // Compresses one input piece per call. A call may send nothing, as deflate can hold data back
  // until later input arrives.
  bool send_next(httplib::DataSink& sink) {
    if (!ready) return false;
    std::vector<char> input(kPiece);
    in.read(input.data(), static_cast<std::streamsize>(input.size()));
    // End of file shows only when a read falls short. A file of exactly 65536 bytes therefore
    // takes a second call, which reads 0 bytes and finishes the stream.
    const int flush = in.eof() ? Z_FINISH : Z_NO_FLUSH;
    zip.next_in = reinterpret_cast<Bytef*>(input.data());
    zip.avail_in = static_cast<uInt>(in.gcount());
    std::vector<char> output(kPiece);
    // A full output buffer means that more may be pending, so deflate runs again until it leaves
    // room.
    do {
      zip.next_out = reinterpret_cast<Bytef*>(output.data());
      zip.avail_out = static_cast<uInt>(output.size());
      if (deflate(&zip, flush) == Z_STREAM_ERROR) return false;
      const std::size_t produced = output.size() - zip.avail_out;
      if (produced > 0 && !sink.write(output.data(), produced)) return false;
    } while (zip.avail_out == 0);
    if (flush == Z_FINISH) sink.done();
    return true;
  }
};

// The compressed size is unknown in advance, so the reply is chunked and carries no length.
void stream_gzip(httplib::Response& response, const std::filesystem::path& file) {
  auto source = std::make_shared<GzipSource>(file);
  response.set_header("Content-Encoding", "gzip");
  response.set_chunked_content_provider(
      "application/zip", [source](std::size_t, httplib::DataSink& sink) { return source->send_next(sink); });
}

}  // namespace

// The checks run in a fixed order: a missing package gives 404 even without a login, and faults
// show only after authorisation.
void reply_with_package(ServerState& state, const httplib::Request& request, httplib::Response& response,
                        const std::string& name) {
  auto file = package_file(state.options.packages_dir, name);
  if (!file) {
    response.status = 404;
    response.set_content("<html><body><h1>404 Not Found</h1></body></html>", "text/html");
    return;
  }
  if (!authorised(state, request)) {
    response.status = 401;
    response.set_header("WWW-Authenticate", "Basic realm=\"Quillon data\"");
    response.set_content("<html><body><h1>401 Unauthorized</h1></body></html>", "text/html");
    return;
  }
  const PackageFault fault = state.fault_of(name);
  if (fault.kind == PackageFault::Kind::redirect) {
    response.status = fault.status;
    response.set_header("Location", fault.location);
    return;
  }
  // A redirect applies to HEAD as well, but the other faults change only GET. HEAD then still
  // reports 200 and the full size of the file.
  const bool get = request.method == "GET";
  if (get && fault.kind == PackageFault::Kind::error_page) {
    response.status = fault.status;
    response.set_content("<html><body><h1>Error " + std::to_string(fault.status) + "</h1></body></html>",
                         "text/html");
    return;
  }
  const std::string last_modified =
      state.last_modified_override(name).value_or(http_date_text(modification_time(*file)));
  // An override with empty text leaves the header out, while no override means the file's own
  // time.
  if (!last_modified.empty()) response.set_header("Last-Modified", last_modified);
  response.status = 200;
  if (get && fault.kind == PackageFault::Kind::gzip)
    stream_gzip(response, *file);
  else
    stream_file(state, response, *file, get ? fault : PackageFault{});
}

}  // namespace quillon::vendor_server::detail
