// A package list that never ends, for the clients' bound on what they read.
#include <httplib.h>

#include <cstdio>
#include <memory>

#include "tools/vendor_server/server_state.h"

namespace quillon::vendor_server::detail {
namespace {

constexpr std::size_t kPiece = 65536;

// The text of the list from its start: the opening, then names one after another.
class EndlessList {
 public:
  std::string next_piece() {
    std::string piece;
    if (next_name_ == 0) piece = R"({"status": "success", "files": {)";
    while (piece.size() < kPiece) {
      char entry[64];
      std::snprintf(entry, sizeof entry, R"(%s"MarketData_%09zu.zip": "14/11/2023 22:13")", next_name_ == 0 ? "" : ", ",
                    next_name_);
      piece += entry;
      ++next_name_;
    }
    return piece;
  }

 private:
  std::size_t next_name_ = 0;
};

}  // namespace

void reply_endless_package_list(ServerState& state, httplib::Response& response) {
  auto list = std::make_shared<EndlessList>();
  auto sent = std::make_shared<std::size_t>(0);
  response.status = 200;
  // A content type that cpp-httplib does not compress: the count is what goes out.
  response.set_chunked_content_provider("application/json; charset=utf-8", [&state, list, sent](std::size_t,
                                                                                                httplib::DataSink& sink) {
    if (*sent >= kEndlessListCap || state.is_stopping()) return false;
    const std::string piece = list->next_piece();
    // Counted before the write: a client that goes mid-piece may have read part
    // of it, and the failed write must still count it.
    *sent += piece.size();
    state.endless_bytes += piece.size();
    return sink.write(piece.data(), piece.size());
  });
}

}  // namespace quillon::vendor_server::detail
