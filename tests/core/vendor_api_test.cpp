/*
 * Runs the vendor requests against a local HTTPS server and checks both what was sent, from the
 * server's record of requests, and what the caller gets back. Replies come from the server's own
 * behaviour or from a canned reply set for one API, which stays in force until it is replaced. The
 * endpoint tests also follow the global CONF and the settings file, which a refresh changes
 * together, so use_config resets both before a case. The last test needs no server: it gives
 * hand-made replies to the two functions that interpret a login check.
 */
#include "core/vendor_api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/error_log.h"
#include "core/globals.h"
#include "tests/support/platform_facts.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vendor_server_fixture.h"

namespace quillon {
namespace {

using test::read_text;
using test::write_text;
using vendor_server::Api;
using vendor_server::CannedReply;

// This is the one account the server knows. The login tests depend on that: a wrong password and
// an unknown user must get different answers.
vendor_server::ServerOptions with_alice() {
  vendor_server::ServerOptions options;
  options.accounts = {{"alice", "s3cret"}};
  return options;
}

// Members are built before the constructor body runs, so the log is attached only once the
// temporary home and the server exist. The destructor body closes it before either is taken down.
class VendorApiTest : public ::testing::Test {
 protected:
  VendorApiTest() { attach_error_log(LOG_FILE); }
  ~VendorApiTest() override { close_error_log(); }

  // Loads "config.ini" from `text` into the file and into CONF.
  void use_config(const std::string& text) {
    // CONF is replaced by an empty Config before reading, so no key from an earlier case can
    // linger. The cases without "url_zips_sub" would otherwise prove nothing.
    write_text(CONFIG_FILE, text);
    CONF = Config();
    CONF.read_file(CONFIG_FILE);
  }

  // Must match the account in with_alice, or the probes and downloads would be sent with a login
  // the server does not know.
  const BasicAuth alice_{"alice", "s3cret"};
  test::TempHome home_{true};
  test::LocalVendorServer vendor_{with_alice()};
};

// Text whose parsed value would outgrow the process: nested 100000 deep, or three million values.
std::string nested_too_deep() { return std::string(100000, '[') + std::string(100000, ']'); }
// The result is well-formed JSON of about 6 MB: "[", three million times "0," and a closing "0]"
// that avoids a trailing comma. Only its size can therefore be the reason for refusing it.
std::string too_many_values() {
  std::string text = "[";
  for (int i = 0; i < 3000000; ++i) text += "0,";
  return text + "0]";
}
// `object`, the text of a JSON object, with the member "x": `value` added at its end.
std::string with_member_x(std::string object, const std::string& value) {
  // Drops the closing brace, then adds the member and a new brace: {"a": 1} becomes {"a": 1, "x":
  // 0}. The object must end exactly in "}" and already have a member, because a comma is put in
  // front of "x".
  object.pop_back();
  return object + R"(, "x": )" + value + "}";
}

// The comment line shows whether the file was rewritten: a rewrite drops it, even when the URL
// stays the same, while a file left alone keeps it.
const char kConfigText[] =
    "# edited by hand\n"
    "[Network]\n"
    "interval_seconds = 3600\n"
    "timeout = 15\n"
    "\n"
    "[Endpoints]\n"
    "url_zips_sub = https://old.example/data/historic/\n"
    "\n";

TEST_F(VendorApiTest, PackageListIsAFormPostWithTheUserAgentAndKeepsTheServersOrder) {
  vendor_.add_package("b.zip", "PK", 1700000000);  // 14/11/2023 22:13 UTC
  vendor_.add_package("A.zip", "PK", 1600000000);  // 13/09/2020 12:26 UTC
  HttpResponse reply = request_package_list(10);
  // The server's record is the evidence for what went over the wire; at(0) throws if nothing
  // arrived, which fails the test cleanly.
  const auto sent = vendor_->requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.path, "/api/get_files.php");
  EXPECT_EQ(sent.body, "type=premium");
  EXPECT_EQ(sent.header("User-Agent"), "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Quillon/3.0");
  EXPECT_EQ(sent.header("Authorization"), std::nullopt);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json().dump(),
            R"({"status":"success","files":{"A.zip":"13/09/2020 12:26","b.zip":"14/11/2023 22:13"}})");

  // The server itself lists by name, which a client that sorts would also produce. The order z, a
  // can survive only if the parsed object keeps the order of the text.
  vendor_->set_api_reply(Api::package_list,
                         CannedReply{200, R"({"status": "success", "files": {"z.zip": "x", "a.zip": "y"}})"});
  // The files are copied into a variable because items() merely refers to the object it walks, and
  // the reply is gone at the end of this statement.
  Json files = request_package_list(10).json()["files"];
  std::vector<std::string> names;
  for (const auto& [name, time] : files.items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"z.zip", "a.zip"}));
}

// A list that would outgrow the process is no JSON to its readers, like any malformed body.
TEST_F(VendorApiTest, PackageListPastTheParsingBoundsIsNotJson) {
  const std::string list = R"({"status": "success", "files": {"a.zip": "01/01/2024 00:00"}})";
  // Without "x" the list would be accepted, so the refusal can come only from the added depth or
  // number of values.
  for (const std::string& x : {nested_too_deep(), too_many_values()}) {
    vendor_->set_api_reply(Api::package_list, CannedReply{200, with_member_x(list, x)});
    HttpResponse reply = request_package_list(10);
    EXPECT_EQ(reply.status, 200);
    // The request itself succeeds and the refusal comes on reading the body, with the same
    // exception type as for malformed text, so one handler covers both. The message shows ten
    // characters rather than megabytes.
    EXPECT_THROW(reply.json(), nlohmann::json::parse_error) << x.substr(0, 10);
  }
}

// Zero is not taken to mean "no limit": the call throws, and the server has seen no request.
TEST_F(VendorApiTest, ATimeoutSettingOfZeroFailsThePackageList) {
  EXPECT_THROW(request_package_list(0), HttpError);
  EXPECT_TRUE(vendor_->requests().empty());
}

TEST_F(VendorApiTest, OnlyThePackageListSetsAUserAgent) {
  vendor_.add_package("a.zip", "PK");
  const std::string url = vendor_.package_url("a.zip");
  struct Case {
    const char* request;
    std::function<void()> send;
    bool with_user_agent;
  };
  const Case cases[] = {
      {"package list", [] { request_package_list(10); }, true},
      {"probe", [&] { probe_package(url, alice_, 10); }, false},
      {"download", [&] { download_package(url, alice_, 10, [](std::string_view) {}); }, false},
      {"endpoints", [] { request_endpoints(); }, false},
      {"login check", [] { request_login_check("alice", "s3cret"); }, false},
  };
  for (const Case& c : cases) {
    // Clearing first makes at(0) the request of this case and not that of the one before.
    vendor_->clear_requests();
    c.send();
    const auto sent = vendor_->requests().at(0);
    EXPECT_EQ(sent.header("User-Agent").has_value(), c.with_user_agent) << c.request;
    EXPECT_EQ(sent.header("Expect"), std::nullopt) << c.request;
  }
}

TEST_F(VendorApiTest, ProbeAndDownloadSendTheLoginAndStreamTheArchive) {
  const std::string archive(100000, 'z');
  vendor_.add_package("a.zip", archive, 1700000000);
  HttpResponse probe = probe_package(vendor_.package_url("a.zip"), alice_, 10);
  EXPECT_EQ(probe.status, 200);
  // The time given to add_package comes back as the header: 1700000000 seconds after the epoch is
  // 22:13:20 on that day.
  EXPECT_EQ(probe.header("last-modified"), "Tue, 14 Nov 2023 22:13:20 GMT");
  EXPECT_TRUE(probe.body.empty());
  std::string received;
  // The archive is handed over in pieces of unspecified size, so the callback has to append; the
  // comparison below then also proves their order.
  HttpResponse download = download_package(vendor_.package_url("a.zip"), alice_, 10,
                                           [&](std::string_view piece) { received += piece; });
  EXPECT_EQ(download.status, 200);
  EXPECT_EQ(received, archive);
  const auto sent = vendor_->requests();
  EXPECT_EQ(sent.at(0).method, "HEAD");
  EXPECT_EQ(sent.at(1).method, "GET");
  EXPECT_EQ(sent.at(1).header("Authorization"), "Basic YWxpY2U6czNjcmV0");
}

TEST_F(VendorApiTest, ProbeOfAnOldBaseUrlAnswers404UntilTheEndpointsAreRefreshed) {
  use_config(kConfigText);
  vendor_.add_package("a.zip", "PK");
  const std::string old_url = vendor_.package_url("a.zip");
  // The base URL must be taken before set_base_path changes it. Only CONF gets it, while the file
  // still names the old example host.
  CONF.set("Endpoints", "url_zips_sub", vendor_->package_base_url());
  vendor_->set_base_path("/data/v2/");
  EXPECT_EQ(probe_package(old_url, alice_, 10).status, 404);
  ASSERT_TRUE(update_endpoints_from_server());
  EXPECT_EQ(CONF.get("Endpoints", "url_zips_sub"), vendor_->url("/data/v2/"));
  // The base URL ends in a slash, so the file name is simply appended.
  EXPECT_EQ(probe_package(CONF.get("Endpoints", "url_zips_sub") + "a.zip", alice_, 10).status, 200);
}

TEST_F(VendorApiTest, EndpointRefreshStoresOnlyAUsableUrlAndRewritesTheFile) {
  const std::string old_url = "https://old.example/data/historic/";
  const char kNewUrlReply[] = R"({"status": "success", "endpoints": {"url_zips_sub": "https://n/"}})";
  struct Case {
    const char* name;
    std::optional<CannedReply> reply;  // nullopt: the server's own, naming its base URL
    // The expected return value, and also whether the file is rewritten. It can be true with
    // new_url false: a successful reply that names no URL leaves the old one in place but still
    // counts as a refresh.
    bool refreshed;
    bool new_url;  // the server's base URL stored; else the old one kept
  };
  // A missing "url_zips_sub" is no error, but one that is present and unusable is: {"x": "y"}
  // refreshes and keeps the old URL, while a null value fails.
  const Case cases[] = {
      {"server's reply", std::nullopt, true, true},
      {"no endpoints", CannedReply{200, R"({"status": "success"})"}, true, false},
      {"empty endpoints", CannedReply{200, R"({"status": "success", "endpoints": {}})"}, true, false},
      {"other endpoints", CannedReply{200, R"({"status": "success", "endpoints": {"x": "y"}})"}, true, false},
      {"number", CannedReply{200, R"({"status": "success", "endpoints": {"url_zips_sub": 5}})"}, false, false},
      {"null", CannedReply{200, R"({"status": "success", "endpoints": {"url_zips_sub": null}})"}, false, false},
      {"percent escape", CannedReply{200, R"({"status": "success", "endpoints": {"url_zips_sub": "https://n/a%20b/"}})"},
       false, false},
      {"plain http", CannedReply{200, R"({"status": "success", "endpoints": {"url_zips_sub": "http://n/data/"}})"},
       false, false},
      {"other scheme", CannedReply{200, R"({"status": "success", "endpoints": {"url_zips_sub": "ftp://n/data/"}})"},
       false, false},
      {"no scheme", CannedReply{200, R"({"status": "success", "endpoints": {"url_zips_sub": "/data/historic/"}})"},
       false, false},
      // Values that "config.ini" could not give back as they are.
      {"carriage return", CannedReply{200, R"({"status": "success", "endpoints": {"url_zips_sub": "https://n/\r"}})"},
       false, false},
      {"CR LF inside", CannedReply{200, R"({"status": "success", "endpoints": {"url_zips_sub": "https://n/\r\nx"}})"},
       false, false},
      {"final line feed", CannedReply{200, R"({"status": "success", "endpoints": {"url_zips_sub": "https://n/\n"}})"},
       false, false},
      {"trailing blank", CannedReply{200, R"({"status": "success", "endpoints": {"url_zips_sub": "https://n/ "}})"},
       false, false},
      {"endpoints not an object", CannedReply{200, R"({"status": "success", "endpoints": "https://n/"})"}, false,
       false},
      {"endpoints null", CannedReply{200, R"({"status": "success", "endpoints": null})"}, false, false},
      {"status 500", CannedReply{500, R"({"status": "success", "endpoints": {"url_zips_sub": "https://n/"}})"}, false,
       false},
      {"not JSON", CannedReply{200, "<html>maintenance</html>", "text/html"}, false, false},
      {"JSON array", CannedReply{200, R"([{"status": "success"}])"}, false, false},
      {"error status", CannedReply{200, R"({"status": "error", "message": "x"})"}, false, false},
      {"no status", CannedReply{200, R"({"endpoints": {"url_zips_sub": "https://n/"}})"}, false, false},
      {"nested too deep", CannedReply{200, with_member_x(kNewUrlReply, nested_too_deep())}, false, false},
      {"too many values", CannedReply{200, with_member_x(kNewUrlReply, too_many_values())}, false, false},
  };
  for (const Case& c : cases) {
    // Starting each case from the same text keeps a URL stored by an earlier case from passing for
    // the old one.
    use_config(kConfigText);
    vendor_->set_api_reply(Api::endpoints, c.reply);
    EXPECT_EQ(update_endpoints_from_server(), c.refreshed) << c.name;
    const std::string expected_url = c.new_url ? vendor_->package_base_url() : old_url;
    EXPECT_EQ(CONF.get("Endpoints", "url_zips_sub"), expected_url) << c.name;
    const std::string file = read_text(CONFIG_FILE);
    if (c.refreshed) {
      // The rewritten file has lost its comment line and uses the line ends of the platform.
      EXPECT_EQ(file, test::with_line_ends("[Network]\ninterval_seconds = 3600\ntimeout = 15\n\n"
                                           "[Endpoints]\nurl_zips_sub = " + expected_url + "\n\n"))
          << c.name;
    } else {
      // After a failed refresh the file must be the same byte for byte, comment line included.
      EXPECT_EQ(file, kConfigText) << c.name;
    }
  }
}

TEST_F(VendorApiTest, EndpointRefreshFailsWithoutTheKeyOrWithoutAnswer) {
  struct Case {
    const char* name;
    std::string config;
    std::function<void(vendor_server::VendorServer&)> misbehave;
  };
  // The two cases with a missing key come first, while the server still behaves, so the
  // configuration alone explains their failure. What misbehave does to the server is not undone
  // between cases.
  const Case cases[] = {
      {"no url_zips_sub key", "[Network]\ntimeout = 15\n\n[Endpoints]\n\n", nullptr},
      {"no Endpoints section", "[Network]\ntimeout = 15\n\n", nullptr},
      {"untrusted certificate", kConfigText, [](auto& server) { server.set_untrusted_certificate(true); }},
      {"server gone", kConfigText, [](auto& server) { server.stop(); }},
  };
  for (const Case& c : cases) {
    use_config(c.config);
    // An empty function means the server is left as it is; calling one would throw
    // std::bad_function_call.
    if (c.misbehave) c.misbehave(vendor_.server());
    EXPECT_FALSE(update_endpoints_from_server()) << c.name;
    EXPECT_EQ(read_text(CONFIG_FILE), c.config) << c.name;
  }
  close_error_log();
  EXPECT_EQ(read_text(LOG_FILE), "");  // the refresh reports nothing
}

TEST_F(VendorApiTest, EndpointRefreshKeepsWhatTheOtherProcessSavedMeanwhile) {
  use_config(kConfigText);
  // The window's settings dialog saves a new time-out after this process read the file.
  write_text(CONFIG_FILE, std::string(kConfigText).replace(std::string(kConfigText).find("timeout = 15"), 12,
                                                           "timeout = 99"));
  // CONF still holds a time-out of 15 here while the file says 99. Writing CONF out as it stands
  // would undo the other process's change, so the refresh has to build on the file's present
  // content.
  ASSERT_TRUE(update_endpoints_from_server());
  const std::string file = read_text(CONFIG_FILE);
  EXPECT_THAT(file, ::testing::HasSubstr(test::with_line_ends("timeout = 99\n")));
  EXPECT_THAT(file, ::testing::HasSubstr(test::with_line_ends("url_zips_sub = " + vendor_->package_base_url() + "\n")));
}

TEST_F(VendorApiTest, LoginCheckPostsActionUserAndPwdInThisOrder) {
  HttpResponse reply = request_login_check("alice", "s3 cret&");
  const auto sent = vendor_->requests().at(0);
  EXPECT_EQ(sent.path, "/api/api.php");
  // The blank is sent as %20 and the ampersand as %26. Unescaped, the ampersand would end the
  // password field early and the server would check a shorter password.
  EXPECT_EQ(sent.body, "action=check_login&user=alice&pwd=s3%20cret%26");
  EXPECT_EQ(sent.header("Authorization"), std::nullopt);
  EXPECT_EQ(reply.json()["message"], "WRONG_PASSWORD");
}

// A 307 repeats the POST with its body, so following it to another origin would hand over the user
// name and password. The second server's certificate is trusted, so a failed TLS handshake cannot
// be what stops the request.
TEST_F(VendorApiTest, LoginCheckRedirectedTo307GoesOnOnlyWithinTheOrigin) {
  vendor_server::ServerOptions other_options;
  other_options.cert_dir = vendor_.cert_dir();  // trusted by the same bundle
  vendor_server::VendorServer other(other_options);
  const auto redirect_to = [](const std::string& location) {
    return CannedReply{307, "", "text/html", {{"Location", location}}};
  };
  vendor_->set_api_reply(Api::login_check, redirect_to(other.url("/echo")));
  EXPECT_EQ(login_check_outcome("alice", "s3cret"), std::nullopt);
  EXPECT_TRUE(other.requests().empty());

  vendor_->set_api_reply(Api::login_check, redirect_to(vendor_->url("/echo")));
  const auto outcome = login_check_outcome("alice", "s3cret");
  ASSERT_TRUE(outcome.has_value());
  // The echoed body shows that the redirected request still carried the whole form.
  EXPECT_EQ(outcome->json()["body"], "action=check_login&user=alice&pwd=s3cret");
}

TEST_F(VendorApiTest, LoginCheckAgainstTheServerReadsAsEachCallerNeeds) {
  struct Case {
    const char* user;
    const char* pwd;
    LoginResult window;
    bool rejected_by_service;
  };
  const Case cases[] = {
      {"alice", "s3cret", LoginResult::success, false},
      {"alice", "wrong", LoginResult::wrong_password, true},
      {"bob", "s3cret", LoginResult::new_user, true},
  };
  for (const Case& c : cases) {
    // One outcome is given to both readers, so any difference between them lies in how they
    // interpret it, not in the reply.
    const auto outcome = login_check_outcome(c.user, c.pwd);
    ASSERT_TRUE(outcome.has_value()) << c.user;
    EXPECT_EQ(read_login_reply_for_window(outcome), c.window) << c.user << " " << c.pwd;
    EXPECT_EQ(login_rejected_for_service(outcome), c.rejected_by_service) << c.user << " " << c.pwd;
  }
  // With a certificate that is not trusted no reply is obtained, which callers see as nullopt
  // rather than as an exception.
  vendor_->set_untrusted_certificate(true);
  EXPECT_EQ(login_check_outcome("alice", "s3cret"), std::nullopt);
  close_error_log();
  EXPECT_EQ(read_text(LOG_FILE), "");  // not through safe_request: no warning
}

// An empty reply stands for a request that got no answer. The two expected values are separate
// because the window names the kind of failure, while the service only asks whether the login was
// turned down.
struct ReplyCase {
  const char* name;
  std::optional<HttpResponse> reply;
  LoginResult window;
  bool rejected_by_service;
};

std::optional<HttpResponse> reply(long status, std::string body) { return HttpResponse{status, {}, std::move(body)}; }

TEST(LoginReadings, WindowAndServiceReadTheSameRepliesDifferently) {
  using R = LoginResult;
  // The service rejects a login only for status 200 with "status" equal to "error" and one of
  // three exact messages. "No record found" is where the readers part: a plain error for the
  // window, a rejection for the service. False does not mean accepted: "Database busy" or a failed
  // request says nothing about the login.
  const ReplyCase cases[] = {
      {"success", reply(200, R"({"status": "success"})"), R::success, false},
      {"wrong password", reply(200, R"({"status": "error", "message": "WRONG_PASSWORD"})"), R::wrong_password, true},
      {"new user", reply(200, R"({"status": "error", "message": "NEW_USER"})"), R::new_user, true},
      {"no record", reply(200, R"({"status": "error", "message": "No record found"})"), R::error, true},
      {"other message", reply(200, R"({"status": "error", "message": "Database busy"})"), R::error, false},
      {"no message", reply(200, R"({"status": "error"})"), R::error, false},
      {"message not text", reply(200, R"({"status": "error", "message": ["NEW_USER"]})"), R::error, false},
      {"message in other case", reply(200, R"({"status": "error", "message": "wrong_password"})"), R::error, false},
      {"status 500 wrong password", reply(500, R"({"status": "error", "message": "WRONG_PASSWORD"})"), R::error,
       false},
      {"status 500 success", reply(500, R"({"status": "success"})"), R::error, false},
      {"status 201 no record", reply(201, R"({"status": "error", "message": "No record found"})"), R::error, false},
      {"other status", reply(200, R"({"status": "pending", "message": "NEW_USER"})"), R::error, false},
      {"status in capitals", reply(200, R"({"status": "ERROR", "message": "NEW_USER"})"), R::error, false},
      {"no status", reply(200, R"({"message": "NEW_USER"})"), R::error, false},
      {"not JSON", reply(200, "<html>NEW_USER</html>"), R::error, false},
      {"JSON array", reply(200, R"([{"status": "error", "message": "NEW_USER"}])"), R::error, false},
      {"JSON text", reply(200, R"("success")"), R::error, false},
      {"empty body", reply(200, ""), R::error, false},
      {"nested too deep",
       reply(200, with_member_x(R"({"status": "error", "message": "WRONG_PASSWORD"})", nested_too_deep())), R::error,
       false},
      {"too many values",
       reply(200, with_member_x(R"({"status": "error", "message": "NEW_USER"})", too_many_values())), R::error, false},
      {"request failed", std::nullopt, R::error, false},
  };
  for (const ReplyCase& c : cases) {
    // Both readers must cope with every row without throwing, including bodies that are not JSON
    // and the missing reply.
    EXPECT_EQ(read_login_reply_for_window(c.reply), c.window) << c.name;
    EXPECT_EQ(login_rejected_for_service(c.reply), c.rejected_by_service) << c.name;
  }
}

}  // namespace
}  // namespace quillon
