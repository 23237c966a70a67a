/*
 * Drives the HTTP client against real servers on the loopback interface: an https vendor server
 * that can be told to misbehave, and a small plain-http server that records what reaches it. Tests
 * call send_request directly, or safe_request, which additionally logs certificate failures. Each
 * test prepares a package, a fault or a redirect, sends the request, and then checks both ends:
 * the reply or HttpError on the client side, and the recorded requests on the server side. The
 * server side matters most for secrets, since only its record shows that a login or password form
 * was never sent.
 */
#include "core/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/error_log.h"
#include "core/globals.h"
#include "tests/support/connection_buffers.h"
#include "tests/support/environment.h"
#include "tests/support/platform_facts.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vendor_server_fixture.h"

namespace quillon {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using test::read_text;
using vendor_server::PackageFault;
using vendor_server::ServerOptions;

// Bytes that differ from piece to piece, so that a lost or repeated piece shows.
std::string pattern_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  // The factor 7 alone would repeat every 256 bytes; i / 251 shifts each further stretch. Byte 0
  // is 0, byte 256 is (1792 + 1) & 0xFF = 1, and byte 65536 is 5, so swapped or repeated 64 KiB
  // pieces differ.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

ServerOptions with_accounts() {
  ServerOptions options;
  // The second account has non-ASCII letters, written here as UTF-8, for the test of how a login
  // is encoded.
  options.accounts = {{"alice", "s3cret"}, {"jos\xC3\xA9", "p\xC3\xA4ss"}};
  return options;
}

// A plain-http server on 127.0.0.1: answers every GET and POST with 200 and
// "plain", or as `reply` says, and keeps what arrived.
class PlainHttpServer {
 public:
  // One recorded request. Only the presence of the Authorization header is kept, as no plain-http
  // case expects a login to arrive.
  struct Arrival {
    std::string method;
    std::string body;
    bool with_authorization;
  };

  // Starts serving before it returns: the handlers are registered first, then the port is bound,
  // then the listener thread starts, and the constructor waits until the server runs. The handler
  // captures this, so the object must stay at its address.
  explicit PlainHttpServer(httplib::Server::Handler reply = {}) {
    auto record = [this, reply](const httplib::Request& request, httplib::Response& response) {
      {
        // Handlers run on the server's threads while the test reads the list, hence the lock. It
        // is released before reply runs, so a slow handler does not block arrivals().
        std::lock_guard lock(mutex_);
        arrivals_.push_back({request.method, request.body, request.has_header("Authorization")});
      }
      if (reply)
        reply(request, response);
      else
        response.set_content("plain", "text/plain");
    };
    server_.Get(".*", record);
    server_.Post(".*", record);
    // The system picks a free port, so several servers can run at once and url() has to read the
    // port from here.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until stop() is called, so it needs a thread of its own.
    listener_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~PlainHttpServer() {
    // Stopping must come before the join, which would otherwise wait forever; destroying the
    // thread without joining it would end the program.
    server_.stop();
    listener_.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Returns a copy taken under the lock, so the caller can inspect it while further requests
  // arrive.
  std::vector<Arrival> arrivals() {
    std::lock_guard lock(mutex_);
    return arrivals_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread listener_;
  std::mutex mutex_;
  std::vector<Arrival> arrivals_;
};

class HttpClientTest : public ::testing::Test {
 protected:
  // Closes the log before log_dir_ removes the folder it lies in, also when a test ended early.
  void TearDown() override { close_error_log(); }

  HttpResponse get(const std::string& url, std::optional<BasicAuth> auth = std::nullopt, long timeout = 10) {
    return send_request({.method = "get", .url = url, .auth = auth, .timeout_seconds = timeout});
  }
  // A streamed GET; the pieces as they arrived.
  HttpResponse get_streamed(const std::string& url, std::vector<std::string>& pieces, long timeout = 10) {
    // Each piece is copied into a string of its own, so the tests can check the piece sizes as
    // well as the joined content. The pieces stay with the caller even if the request throws.
    return send_request({.method = "get",
                         .url = url,
                         .auth = alice_,
                         .timeout_seconds = timeout,
                         .body_sink = [&](std::string_view piece) { pieces.emplace_back(piece); }});
  }
  static std::string joined(const std::vector<std::string>& pieces) {
    std::string all;
    for (const auto& piece : pieces) all += piece;
    return all;
  }
  std::filesystem::path log_file() const { return log_dir_.path() / "error_log.txt"; }

  const BasicAuth alice_{"alice", "s3cret"};
  test::TempDir log_dir_;
  test::LocalVendorServer vendor_{with_accounts()};
};

TEST_F(HttpClientTest, StreamedBodyArrivesInPiecesOfAtMost64KiB) {
  // 300000 bytes need at least five pieces, since four times 65536 is only 262144.
  const std::string bytes = pattern_bytes(300000);
  vendor_.add_package("big.zip", bytes);
  std::vector<std::string> pieces;
  HttpResponse reply = get_streamed(vendor_.package_url("big.zip"), pieces);
  EXPECT_EQ(reply.status, 200);
  // With a sink set, the body goes to the sink alone and the reply's own body stays empty.
  EXPECT_TRUE(reply.body.empty());
  EXPECT_EQ(joined(pieces), bytes);
  for (const auto& piece : pieces) {
    EXPECT_FALSE(piece.empty());
    EXPECT_LE(piece.size(), 65536u);
  }
  EXPECT_EQ(get(vendor_.package_url("big.zip"), alice_).body, bytes);  // and whole
}

TEST_F(HttpClientTest, GzipIsAnnouncedAndDecoded) {
  const std::string bytes = pattern_bytes(200000);
  vendor_.add_package("packed.zip", bytes);
  vendor_->set_package_fault(PackageFault::gzip_encoded());
  std::vector<std::string> pieces;
  HttpResponse reply = get_streamed(vendor_.package_url("packed.zip"), pieces);
  EXPECT_EQ(reply.header("Content-Encoding"), "gzip");
  // The sink receives decoded bytes although the reply still carries its Content-Encoding header,
  // so a caller must not decode again.
  EXPECT_EQ(joined(pieces), bytes);
  EXPECT_EQ(vendor_->requests().back().header("Accept-Encoding"), "gzip, deflate");
}

TEST_F(HttpClientTest, HeadersOfTheFinalReplyAreFoundInAnyLetterCase) {
  // The third argument is the modification time in Unix seconds: 1700000000 is 14 November 2023,
  // 22:13:20 GMT, as expected in the header below.
  vendor_.add_package("a.zip", "x", 1700000000);
  HttpResponse reply = send_request({.method = "HEAD", .url = vendor_.package_url("a.zip"), .auth = alice_});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("last-modified"), "Tue, 14 Nov 2023 22:13:20 GMT");
  EXPECT_EQ(reply.header("LAST-MODIFIED"), reply.header("Last-Modified"));
  EXPECT_EQ(reply.header("X-Not-There"), std::nullopt);

  // The redirect path is the status, a slash and the target. A target that is itself a path gives
  // the double slash; an absolute URL follows the single one.
  HttpResponse followed = get(vendor_->url("/redirect/302//echo"));
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.header("location"), std::nullopt);  // that was the first reply's
  EXPECT_EQ(followed.header("content-type"), "application/json");
}

TEST_F(HttpClientTest, MethodNameIsMatchedInAnyCaseAndAnUnknownOneFails) {
  for (const char* method : {"GET", "Get", "post", "hEaD"})
    EXPECT_EQ(send_request({.method = method, .url = vendor_->url("/echo")}).status, 200) << method;
  vendor_->clear_requests();
  for (const char* method : {"put", "delete", ""}) {
    EXPECT_THROW(safe_request({.method = method, .url = vendor_->url("/echo")}), HttpError) << method;
  }
  // Nothing arrived, so an unknown method, the empty one included, is refused before a request
  // goes out.
  EXPECT_TRUE(vendor_->requests().empty());
}

TEST_F(HttpClientTest, TimeoutOfZeroOrLessFailsBeforeAnythingIsSent) {
  for (long timeout : {0L, -1L}) {
    try {
      get(vendor_->url("/echo"), std::nullopt, timeout);
      ADD_FAILURE() << "no failure for " << timeout;
    } catch (const HttpError& error) {
      EXPECT_THAT(error.what(), HasSubstr("time-out"));
    }
  }
  // The empty record shows that the bad time-out was caught up front and did not run out during a
  // transfer.
  EXPECT_TRUE(vendor_->requests().empty());
}

TEST_F(HttpClientTest, StalledBodyTimesOutWhileASlowSteadyOneIsNotCut) {
  const std::string bytes = pattern_bytes(8000);
  vendor_.add_package("slow.zip", bytes);
  vendor_.add_package("stalled.zip", bytes);
  // 8 pieces 400 ms apart: 3 s in all, more than the 2 s timeout, but the gaps
  // stay well inside it on a busy machine.
  vendor_->set_package_fault("slow.zip", PackageFault::slow(1000, std::chrono::milliseconds(400)));
  // Sends the first 1000 bytes and then nothing more, so the time-out has to be triggered by the
  // silence and not by a closed connection.
  vendor_->set_package_fault("stalled.zip", PackageFault::stall_after(1000));

  std::vector<std::string> slow_pieces;
  // The time-out of 2 s bounds the wait for more data and not the whole transfer, so a large
  // download on a slow line can finish.
  EXPECT_EQ(get_streamed(vendor_.package_url("slow.zip"), slow_pieces, 2).status, 200);
  EXPECT_EQ(joined(slow_pieces), bytes);

  std::vector<std::string> stalled_pieces;
  try {
    get_streamed(vendor_.package_url("stalled.zip"), stalled_pieces, 2);
    ADD_FAILURE() << "the stalled body did not time out";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), HttpError::Kind::timeout) << error.what();
  }
  // What came before the stall has already gone to the sink. A caller that stores pieces must
  // therefore deal with a partial body when the request throws.
  EXPECT_EQ(joined(stalled_pieces), bytes.substr(0, 1000));
}

TEST_F(HttpClientTest, BodyCutOffMidTransferFails) {
  vendor_.add_package("cut.zip", pattern_bytes(100000));
  vendor_->set_package_fault(PackageFault::cut_off_after(10000));
  std::vector<std::string> pieces;
  try {
    get_streamed(vendor_.package_url("cut.zip"), pieces);
    ADD_FAILURE() << "a cut-off body counted as complete";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), HttpError::Kind::other) << error.what();
  }
  // Only an upper limit is checked, because how much of the sent data is delivered before the cut
  // is not fixed.
  EXPECT_LE(joined(pieces).size(), 10000u);
}

TEST_F(HttpClientTest, ErrorPageIsAReplyNotAFailure) {
  vendor_.add_package("a.zip", "PK");
  vendor_->set_package_fault(PackageFault::error_page(500));
  std::vector<std::string> pieces;
  // An error status does not throw, and its page goes to the sink like any other body. Callers
  // have to check the status before using what the sink stored.
  EXPECT_EQ(get_streamed(vendor_.package_url("a.zip"), pieces).status, 500);
  EXPECT_THAT(joined(pieces), HasSubstr("Error 500"));
  EXPECT_EQ(get(vendor_.package_url("a.zip"), BasicAuth{"alice", "wrong"}).status, 401);
}

TEST_F(HttpClientTest, FailureOfTheSinkPassesToTheCaller) {
  vendor_.add_package("a.zip", pattern_bytes(1000));
  // The failure arises in the middle of the transfer and has to come out of send_request, so that
  // a caller learns that its own storing failed.
  auto failing = [](std::string_view) { throw std::runtime_error("disk full"); };
  EXPECT_THROW(
      send_request({.method = "get", .url = vendor_.package_url("a.zip"), .auth = alice_, .body_sink = failing}),
      std::runtime_error);
}

TEST_F(HttpClientTest, PostAfter301To303BecomesGetWithoutBodyAnd307And308RepeatIt) {
  struct Case {
    int status;
    const char* method;
    const char* body;
  };
  const Case cases[] = {
      {301, "GET", ""}, {302, "GET", ""}, {303, "GET", ""}, {307, "POST", "a=1&b=%C3%A9"}, {308, "POST", "a=1&b=%C3%A9"},
  };
  for (const Case& c : cases) {
    const std::string url = vendor_->url("/redirect/" + std::to_string(c.status) + "//echo");
    // The field b is the two UTF-8 bytes C3 A9, each escaped by itself, so a repeated form arrives
    // as a=1&b=%C3%A9.
    Json echo = send_request({.method = "post", .url = url, .form = {{"a", "1"}, {"b", "\xC3\xA9"}}}).json();
    EXPECT_EQ(echo["method"], c.method) << c.status;
    EXPECT_EQ(echo["body"], c.body) << c.status;
    // The content type describes the form, so it has to disappear together with the form when the
    // request turns into a GET.
    EXPECT_EQ(echo["headers"].contains("Content-Type"), std::string(c.method) == "POST") << c.status;
  }
}

// A login, or a form with a password, never reaches a plain-http URL, first or
// after a redirect; what carries neither still goes there.
TEST_F(HttpClientTest, LoginAndPasswordFormAreNeverSentOverPlainHttp) {
  PlainHttpServer plain;
  const std::string there = plain.url("/x");
  const FormFields login_form{{"action", "check_login"}, {"user", "alice"}, {"pwd", "s3cret"}};
  struct Case {
    const char* name;
    HttpRequest request;
    std::optional<PlainHttpServer::Arrival> arrival;  // nullopt: the request fails, nothing arrives
  };
  // The refused cases come first. The 303 case differs from its 307 twin only in the status: the
  // form is dropped on the way, so the GET that goes on carries no password and is allowed.
  const Case cases[] = {
      {"login to http", {.method = "get", .url = there, .auth = alice_}, std::nullopt},
      {"login redirected to http", {.method = "get", .url = vendor_->url("/redirect/302/" + there), .auth = alice_},
       std::nullopt},
      {"login redirected to http by 307", {.method = "get", .url = vendor_->url("/redirect/307/" + there), .auth = alice_},
       std::nullopt},
      {"password form to http", {.method = "post", .url = there, .form = login_form, .form_has_password = true},
       std::nullopt},
      {"password form repeated to http by 307",
       {.method = "post", .url = vendor_->url("/redirect/307/" + there), .form = login_form, .form_has_password = true},
       std::nullopt},
      {"password form dropped by 303, then to http",
       {.method = "post", .url = vendor_->url("/redirect/303/" + there), .form = login_form, .form_has_password = true},
       PlainHttpServer::Arrival{"GET", "", false}},
      {"no login to http", {.method = "get", .url = there}, PlainHttpServer::Arrival{"GET", "", false}},
      {"form without a password repeated to http by 307",
       {.method = "post", .url = vendor_->url("/redirect/307/" + there), .form = {{"type", "premium"}}},
       PlainHttpServer::Arrival{"POST", "type=premium", false}},
  };
  // Counts what has reached the plain server over all cases, since they share it. It stays 0
  // through the five refused cases and then grows to 1, 2 and 3.
  std::size_t arrived = 0;
  for (const Case& c : cases) {
    if (!c.arrival) {
      EXPECT_THROW(send_request(c.request), HttpError) << c.name;
      // The exception alone would not prove that the secret stayed here; the unchanged count does.
      EXPECT_EQ(plain.arrivals().size(), arrived) << c.name;
      continue;
    }
    EXPECT_EQ(send_request(c.request).body, "plain") << c.name;
    const auto arrivals = plain.arrivals();
    // Exactly one new arrival is expected, which makes back() below the request of this case.
    ASSERT_EQ(arrivals.size(), ++arrived) << c.name;
    EXPECT_EQ(arrivals.back().method, c.arrival->method) << c.name;
    EXPECT_EQ(arrivals.back().body, c.arrival->body) << c.name;
    EXPECT_FALSE(arrivals.back().with_authorization) << c.name;
  }
}

// 307 and 308 repeat a form with a password only within its origin (scheme,
// host and port); 301 to 303 drop the form and go anywhere.
TEST_F(HttpClientTest, PasswordFormIsRepeatedOnlyWithinItsOrigin) {
  vendor_server::ServerOptions second_options;
  second_options.cert_dir = vendor_.cert_dir();  // trusted by the same bundle
  vendor_server::VendorServer second(second_options);
  const std::string localhost_echo = "https://localhost:" + std::to_string(vendor_->port()) + "/echo";
  const FormFields login_form{{"user", "alice"}, {"pwd", "s3cret"}};
  struct Case {
    std::string start;
    bool has_password;
    const char* method;  // as it arrives at /echo; nullptr: the request fails
    const char* body;
  };
  // In the case with 302 followed by 307, the first step already turns the request into a GET
  // without a form, so the second may cross to another origin. Without form_has_password, even a
  // 307 carries the same fields across.
  const Case cases[] = {
      {vendor_->url("/redirect/307//echo"), true, "POST", "user=alice&pwd=s3cret"},
      {vendor_->url("/redirect/308/" + vendor_->url("/echo")), true, "POST", "user=alice&pwd=s3cret"},
      {vendor_->url("/redirect/307/" + second.url("/echo")), true, nullptr, nullptr},
      {vendor_->url("/redirect/308/" + second.url("/echo")), true, nullptr, nullptr},
      {vendor_->url("/redirect/307/" + localhost_echo), true, nullptr, nullptr},
      {vendor_->url("/redirect/302//redirect/307/" + second.url("/echo")), true, "GET", ""},
      {vendor_->url("/redirect/303/" + second.url("/echo")), true, "GET", ""},
      {vendor_->url("/redirect/307/" + second.url("/echo")), false, "POST", "user=alice&pwd=s3cret"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the check for an empty record below sees only what this case sent.
    second.clear_requests();
    const HttpRequest request{.method = "post", .url = c.start, .form = login_form, .form_has_password = c.has_password};
    if (c.method == nullptr) {
      try {
        send_request(request);
        ADD_FAILURE() << "followed: " << c.start;
      } catch (const HttpError& error) {
        // The text is checked too, because a certificate or connection failure would also throw
        // HttpError and could hide a missing origin check.
        EXPECT_THAT(error.what(), HasSubstr("another origin")) << c.start;
      }
      EXPECT_TRUE(second.requests().empty()) << c.start;
      continue;
    }
    Json echo = send_request(request).json();
    EXPECT_EQ(echo["method"], c.method) << c.start;
    EXPECT_EQ(echo["body"], c.body) << c.start;
  }
}

// A reply collected in memory fails the request once it passes the bound; the
// server has sent no more than the bound and what the connection buffers.
TEST_F(HttpClientTest, ACollectedBodyPastTheBoundFailsTheRequest) {
  vendor_->set_endless_package_list(true);
  try {
    send_request({.method = "post", .url = vendor_->url("/api/get_files.php"), .form = {{"type", "premium"}}});
    ADD_FAILURE() << "an endless reply was collected whole";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), HttpError::Kind::other);
    EXPECT_THAT(error.what(), HasSubstr("64 MiB"));
  }
  vendor_->stop();  // every byte that went out is counted
  // The lower limit shows that the client took data up to the bound and did not give up early. The
  // upper one allows only for bytes that were still in the connection when the client stopped
  // reading.
  EXPECT_GE(vendor_->endless_list_bytes_sent(), kMaxHeldReplyBytes);
  EXPECT_LT(vendor_->endless_list_bytes_sent(), kMaxHeldReplyBytes + test::loopback_bytes_in_flight());
}

// `size` blanks, gzip-compressed piece by piece: a small reply that decodes to a large body.
std::string gzip_of_blanks(std::size_t size) {
  // 15 is the largest window; adding 16 makes zlib write a gzip header and trailer in place of its
  // own format.
  z_stream zip{};
  EXPECT_EQ(deflateInit2(&zip, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // One block of 1 MiB is fed again and again, so the large body never exists in memory here.
  std::string piece(std::size_t{1} << 20, ' ');
  std::string packed;
  char out[65536];
  // Each round feeds up to 1 MiB, and the last one finishes the stream: 2.5 MiB takes two full
  // rounds and one of half a block. The end is tested inside the loop, so a size of 0 still passes
  // once and gives a valid, empty gzip stream.
  for (std::size_t left = size; ;) {
    const std::size_t now = std::min(left, piece.size());
    left -= now;
    zip.next_in = reinterpret_cast<Bytef*>(piece.data());
    zip.avail_in = static_cast<uInt>(now);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled output buffer may mean that more output is waiting, so deflate is called
    // again until it leaves some room.
    do {
      zip.next_out = reinterpret_cast<Bytef*>(out);
      zip.avail_out = sizeof out;
      deflate(&zip, flush);
      packed.append(out, sizeof out - zip.avail_out);
    } while (zip.avail_out == 0);
    if (left == 0) break;
  }
  deflateEnd(&zip);
  return packed;
}

// The bound counts the body as decoded, not as it came over the wire.
TEST_F(HttpClientTest, AGzipBodyPastTheBoundOnceDecodedFailsTheRequest) {
  // Answers with a gzip-encoded body, of a type that cpp-httplib does not compress again.
  const auto gzip_reply = [](std::string packed) {
    // The inner lambda keeps its own copy of the packed bytes, because the server calls it long
    // after the outer one has returned.
    return [packed](const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Encoding", "gzip");
      response.set_content(packed, "application/octet-stream");
    };
  };
  // One byte past the bound is the smallest body that has to fail.
  const std::string bomb = gzip_of_blanks(kMaxHeldReplyBytes + 1);
  // The packed form stays under 1 MiB, so a count of the bytes on the wire could never reach the
  // bound, and the failure must come from the decoded size.
  ASSERT_LT(bomb.size(), std::size_t{1} << 20);
  PlainHttpServer server(gzip_reply(bomb));
  try {
    send_request({.method = "get", .url = server.url("/bomb")});
    ADD_FAILURE() << "a body of more than 64 MiB was collected";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), HttpError::Kind::other);
    EXPECT_STREQ(error.what(), "The reply is larger than 64 MiB: the request was ended");
  }
  // The counterpart: a gzip body of 1 MiB decoded is taken whole, so it is the size and not the
  // encoding that is refused.
  PlainHttpServer small(gzip_reply(gzip_of_blanks(std::size_t{1} << 20)));
  EXPECT_EQ(send_request({.method = "get", .url = small.url("/fits")}).body, std::string(std::size_t{1} << 20, ' '));
}

// A header line longer than libcurl takes is a reply too large, not a lack of memory.
TEST_F(HttpClientTest, AnOverlongHeaderLineIsAReplyTooLarge) {
  PlainHttpServer server([](const httplib::Request&, httplib::Response& response) {
    response.set_header("X-Long", std::string(std::size_t{200} << 10, 'h'));
    response.set_content("plain", "text/plain");
  });
  // A reply to HEAD has no body, so there the failure can only come from the header line.
  for (const char* method : {"get", "head", "post"}) {
    try {
      send_request({.method = method, .url = server.url("/long")});
      ADD_FAILURE() << method << ": a 200 KiB header line was taken";
    } catch (const HttpError& error) {
      EXPECT_EQ(error.kind(), HttpError::Kind::other) << method;
      // The message is the one for an oversized body, although this reply is only some 200 KiB
      // long. Callers cannot tell the two cases apart by it.
      EXPECT_STREQ(error.what(), "The reply is larger than 64 MiB: the request was ended") << method;
    }
  }
}

// A sink takes any amount: large archives are streamed to disk.
TEST_F(HttpClientTest, AStreamedBodyIsNotBounded) {
  vendor_->set_endless_package_list(true);
  std::size_t received = 0;
  try {
    send_request({.method = "post",
                  .url = vendor_->url("/api/get_files.php"),
                  .body_sink = [&](std::string_view piece) { received += piece.size(); }});
    ADD_FAILURE() << "the endless reply ended normally";
  } catch (const HttpError& error) {
    EXPECT_THAT(error.what(), Not(HasSubstr("MiB")));  // the server gave up mid-body
  }
  // The server is stopped before its counter is read, so the count is final when it is compared
  // with what the sink received.
  vendor_->stop();
  EXPECT_GE(received, vendor_server::kEndlessListCap);
  // Equality shows that every byte sent before the break reached the sink: the failure at the end
  // discards nothing.
  EXPECT_EQ(received, vendor_->endless_list_bytes_sent());
}

TEST_F(HttpClientTest, FormIsSentUrlEncodedInFieldOrder) {
  vendor_->clear_requests();
  // The fields are deliberately not in alphabetical order, so sorting them would show. The blank
  // must become %20 and not a plus sign, and the value & must be escaped or it would read as a
  // separator.
  send_request({.method = "post", .url = vendor_->url("/echo"), .form = {{"z", "1 2"}, {"a", "&"}}});
  const auto sent = vendor_->requests().at(0);
  EXPECT_EQ(sent.body, "z=1%202&a=%26");
  EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(HttpClientTest, ThirtyRedirectsAreFollowedAndOneMoreFails) {
  vendor_->clear_requests();
  EXPECT_EQ(get(vendor_->url("/chain/30")).status, 200);
  // 30 redirects and the final reply make 31 requests, each seen by the server.
  EXPECT_EQ(vendor_->requests().size(), 31u);
  try {
    get(vendor_->url("/chain/31"));
    ADD_FAILURE() << "31 redirects were followed";
  } catch (const HttpError& error) {
    EXPECT_THAT(error.what(), HasSubstr("30"));
  }
}

TEST_F(HttpClientTest, HeadNeverFollowsARedirect) {
  vendor_.add_package("moved.zip", "PK");
  // The redirect points to a URL that would answer normally, so following it would show as status
  // 200 and a second request.
  vendor_->set_package_fault(PackageFault::redirect(302, vendor_->url("/echo")));
  vendor_->clear_requests();
  HttpResponse reply = send_request({.method = "head", .url = vendor_.package_url("moved.zip"), .auth = alice_});
  EXPECT_EQ(reply.status, 302);
  EXPECT_EQ(reply.header("Location"), vendor_->url("/echo"));
  // The caller gets the redirect itself, which has no modification time of the package. Code that
  // reads the header after a HEAD has to expect it to be absent.
  EXPECT_EQ(reply.header("Last-Modified"), std::nullopt);
  EXPECT_EQ(vendor_->requests().size(), 1u);
}

TEST_F(HttpClientTest, BasicAuthIsSentFirstAndDroppedWhenTheHostOrPortChanges) {
  vendor_server::ServerOptions second_options;
  second_options.cert_dir = vendor_.cert_dir();  // trusted by the same bundle
  vendor_server::VendorServer second(second_options);
  const std::string port = std::to_string(vendor_->port());
  struct Case {
    std::string start;
    bool kept;
  };
  const std::string localhost = "https://localhost:" + port;
  const Case cases[] = {
      {vendor_->url("/echo"), true},
      {vendor_->url("/redirect/302//echo"), true},
      {localhost + "/redirect/307/" + localhost + "/echo", true},
      {localhost + "/redirect/302/" + vendor_->url("/echo"), false},
      {vendor_->url("/redirect/302/" + second.url("/echo")), false},
      // there and back: once dropped, it stays dropped
      {vendor_->url("/redirect/302/" + second.url("/redirect/302/" + vendor_->url("/echo"))), false},
  };
  for (const Case& c : cases) {
    HttpResponse reply = get(c.start, alice_);
    ASSERT_EQ(reply.status, 200) << c.start;
    Json echo = reply.json();
    // The echo reports the headers of the last request in the chain, so this shows what the final
    // target received.
    EXPECT_EQ(echo["headers"].contains("Authorization"), c.kept) << c.start;
    if (c.kept) {
      EXPECT_EQ(echo["headers"]["Authorization"], "Basic YWxpY2U6czNjcmV0") << c.start;
    }
  }
}

TEST_F(HttpClientTest, LoginIsSentAsLatin1AndACharacterOutsideItFails) {
  vendor_.add_package("a.zip", "PK");
  vendor_->clear_requests();
  EXPECT_EQ(get(vendor_.package_url("a.zip"), BasicAuth{"jos\xC3\xA9", "p\xC3\xA4ss"}).status, 200);
  // In Latin-1 the two accented letters take one byte each, so name, colon and password make 9
  // bytes and 12 base64 characters. As UTF-8 they would be 11 bytes and 16 characters.
  EXPECT_EQ(vendor_->requests().at(0).header("Authorization"), "Basic am9z6Tpw5HNz");

  vendor_->clear_requests();
  // The user name is a Greek letter here and the password is the euro sign in the next line: both
  // parts are checked, and Latin-1 has neither character.
  EXPECT_THROW(get(vendor_.package_url("a.zip"), BasicAuth{"\xCE\xBB", "x"}), HttpError);
  EXPECT_THROW(get(vendor_.package_url("a.zip"), BasicAuth{"alice", "\xE2\x82\xAC"}), HttpError);
  EXPECT_TRUE(vendor_->requests().empty());
}

TEST_F(HttpClientTest, UnsafeUrlCharactersArePercentEncodedAndEscapesKept) {
  vendor_.add_package("b c.zip", "PK");
  vendor_.add_package("\xC3\xA9t\xC3\xA9.zip", "PK");
  struct Case {
    std::string name;
    const char* target;
  };
  // A blank and an existing %20 lead to the same target. Escaping the percent sign again would
  // give %2520 and ask for another file. Letters outside ASCII are escaped byte by byte as UTF-8.
  const Case cases[] = {
      {"b c.zip", "/data/historic/b%20c.zip"},
      {"b%20c.zip", "/data/historic/b%20c.zip"},
      {"\xC3\xA9t\xC3\xA9.zip", "/data/historic/%C3%A9t%C3%A9.zip"},
  };
  for (const Case& c : cases) {
    vendor_->clear_requests();
    EXPECT_EQ(get(vendor_.package_url(c.name), alice_).status, 200) << c.name;
    EXPECT_EQ(vendor_->requests().at(0).target, c.target);
  }
}

TEST_F(HttpClientTest, EveryRequestOpensItsOwnConnection) {
  vendor_->clear_requests();
  for (int i = 0; i < 3; ++i) get(vendor_->url("/echo"));
  const auto sent = vendor_->requests();
  ASSERT_EQ(sent.size(), 3u);
  // The client's port identifies the connection: a reused one would show the same port twice. The
  // first and third are not compared, as the system may hand out a port again once it is free.
  EXPECT_NE(sent[0].remote_port, sent[1].remote_port);
  EXPECT_NE(sent[1].remote_port, sent[2].remote_port);
}

TEST_F(HttpClientTest, UntrustedCertificateFailsAndOnlySafeRequestLogsIt) {
  attach_error_log(log_file());
  vendor_->set_untrusted_certificate(true);
  const std::string url = vendor_->url("/api/get_files.php");
  try {
    // The log must get its line and the caller must still get the exception: safe_request reports
    // the failure but does not swallow it.
    safe_request({.method = "post", .url = url, .form = {{"type", "premium"}}});
    ADD_FAILURE() << "an untrusted certificate was accepted";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), HttpError::Kind::tls);
    EXPECT_THAT(error.what(), HasSubstr("certificate"));
  }
  try {
    // The same failure through send_request must add nothing to the log, which the match against a
    // single line confirms below.
    send_request({.method = "post", .url = url});
    ADD_FAILURE() << "an untrusted certificate was accepted";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), HttpError::Kind::tls);
  }
  // The log is closed before it is read, so that its content is complete.
  close_error_log();
  const std::regex one_line(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d \| WARNING \| safe_request \| )"
                            R"(SSL Blocked \(Antivirus/Firewall\) for https://127\.0\.0\.1:\d+/api/get_files\.php)" +
                            std::string(test::kLineEnd));
  const std::string log = read_text(log_file());
  // regex_match has to cover the whole text, so a second line, or anything before or after the
  // expected one, fails the test.
  EXPECT_TRUE(std::regex_match(log, one_line)) << log;
  // The handshake fails before the request is sent, so the form never reached a server that could
  // not prove its identity.
  EXPECT_TRUE(vendor_->requests().empty());
}

TEST_F(HttpClientTest, OtherFailuresPassWithoutALogLine) {
  attach_error_log(log_file());
  vendor_server::VendorServer gone(ServerOptions{});
  const std::string url = gone.url("/echo");
  // Starting a server and stopping it again leaves a URL whose port nobody listens on, which makes
  // the connection fail at once.
  gone.stop();
  EXPECT_THROW(safe_request({.method = "get", .url = url}), HttpError);  // refused
  vendor_.add_package("stalled.zip", pattern_bytes(5000));
  vendor_->set_package_fault(PackageFault::stall_after(100));
  // A time-out, like the refused connection above, comes through safe_request as an HttpError
  // without being logged.
  EXPECT_THROW(safe_request({.method = "get", .url = vendor_.package_url("stalled.zip"), .auth = alice_,
                             .timeout_seconds = 1}),
               HttpError);
  close_error_log();
  EXPECT_EQ(read_text(log_file()), "");
}

TEST_F(HttpClientTest, OnlyTheBundleBesideTheProgramIsTrusted) {
  vendor_server::VendorServer stranger(ServerOptions{});  // another CA
  // Replaces the program's bundle by one that does not vouch for vendor_, while the right CA is
  // placed only where OpenSSL's defaults would look. A client that also consulted those defaults
  // would connect, and the test would fail.
  stranger.write_ca_bundle(APP_DIR / "cacert.pem");
  test::TempDir other;
  vendor_->write_ca_bundle(other.path() / "ca.pem");
  test::set_env("SSL_CERT_FILE", (other.path() / "ca.pem").string());  // OpenSSL's default store
  try {
    get(vendor_->url("/echo"));
    ADD_FAILURE() << "a CA outside cacert.pem was trusted";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), HttpError::Kind::tls);
  }
  // The variable belongs to the whole process, so it is removed again before other tests run.
  test::set_env("SSL_CERT_FILE", std::nullopt);
  // With no bundle at all the request has to fail as well; it must not fall back to the
  // certificates of the system.
  std::filesystem::remove(APP_DIR / "cacert.pem");
  EXPECT_THROW(get(vendor_->url("/echo")), HttpError);
}

}  // namespace
}  // namespace quillon
