// quillon_vendor_server: the local vendor server as a program, for demos and
// end-to-end runs. It serves until interrupted (Ctrl-C or SIGTERM).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "tools/vendor_server/test_certificates.h"
#include "tools/vendor_server/vendor_server.h"

namespace {

using namespace quillon::vendor_server;

// The handler may run at any instant, and volatile sig_atomic_t is a type the language lets it
// write. main polls this flag every 100 ms.
volatile std::sig_atomic_t stop_requested = 0;
// Sets the flag and nothing else, because stopping the server takes calls that are not allowed
// inside a signal handler.
extern "C" void request_stop(int) { stop_requested = 1; }

const char kUsage[] =
    "usage: quillon_vendor_server [options]\n"
    "  --port N                 port on 127.0.0.1 (default 8443; 0 picks a free one)\n"
    "  --packages DIR           folder of the ZIP packages (default .)\n"
    "  --account USER:PASSWORD  an account (repeatable)\n"
    "  --cert-dir DIR           certificates kept here, made when missing (default vendor-certs);\n"
    "                           clients trust DIR/ca.pem (copy it beside the program as cacert.pem)\n"
    "  --base-path PATH         where packages are served (default /data/historic/)\n"
    "  --endpoints-url URL      the url_zips_sub that get_endpoints names\n"
    "  --untrusted-cert         present a self-signed certificate that no bundle trusts\n"
    "  --fault KIND             a fault of every package: error-page[:STATUS], redirect:STATUS:URL,\n"
    "                           cut-off:BYTES, gzip, slow:BYTES:MILLISECONDS, stall:BYTES\n"
    "  --api-reply API=STATUS:BODY  a fixed JSON reply; API is package-list, endpoints or login-check\n"
    "  --endless-list           a package list that never ends\n";

// Returns the colon-separated field at `index`, counting from 0, and throws when the text has too
// few colons. For "slow:1024:50" and index 1, start moves from 0 to 5, the next colon is at 9, and
// substr(5, 4) gives "1024". In the last field find returns npos, so the count is huge and substr
// runs to the end of the text.
std::string part(const std::string& text, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = text.find(':', start);
    if (start == std::string::npos) throw std::invalid_argument("missing part in \"" + text + "\"");
    ++start;
  }
  return text.substr(start, text.find(':', start) - start);
}

// Unlike part, this keeps later colons, which a URL or a JSON body may contain:
// "redirect:302:/a:b" with index 2 gives "/a:b".
std::string rest_from(const std::string& text, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) start = text.find(':', start) + 1;
  return text.substr(start);
}

PackageFault parse_fault(const std::string& text) {
  const std::string kind = part(text, 0);
  // Text equal to its kind has no colon, so the status defaults to 500; "error-page:503" gives
  // 503.
  if (kind == "error-page") return PackageFault::error_page(text == kind ? 500 : std::stoi(part(text, 1)));
  if (kind == "redirect") return PackageFault::redirect(std::stoi(part(text, 1)), rest_from(text, 2));
  if (kind == "cut-off") return PackageFault::cut_off_after(std::stoul(part(text, 1)));
  if (kind == "gzip") return PackageFault::gzip_encoded();
  if (kind == "slow")
    return PackageFault::slow(std::stoul(part(text, 1)), std::chrono::milliseconds(std::stol(part(text, 2))));
  if (kind == "stall") return PackageFault::stall_after(std::stoul(part(text, 1)));
  throw std::invalid_argument("unknown fault \"" + text + "\"");
}

std::pair<Api, CannedReply> parse_api_reply(const std::string& text) {
  // Splitting at the first '=' leaves any later one in the body. In endpoints=503:{"a":1} the API
  // is endpoints, the status 503 and the body {"a":1}.
  const auto equals = text.find('=');
  if (equals == std::string::npos) throw std::invalid_argument("--api-reply needs API=STATUS:BODY");
  const std::string api = text.substr(0, equals);
  const std::string reply = text.substr(equals + 1);
  CannedReply canned{std::stoi(part(reply, 0)), rest_from(reply, 1)};
  if (api == "package-list") return {Api::package_list, canned};
  if (api == "endpoints") return {Api::endpoints, canned};
  if (api == "login-check") return {Api::login_check, canned};
  throw std::invalid_argument("unknown API \"" + api + "\"");
}

}  // namespace

int main(int argc, char** argv) {
  ServerOptions options;
  options.port = 8443;
  options.packages_dir = ".";
  options.cert_dir = "vendor-certs";
  std::optional<std::string> endpoints_url;
  std::optional<PackageFault> fault;
  std::vector<std::pair<Api, CannedReply>> api_replies;
  bool untrusted = false;
  bool endless_list = false;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string option = argv[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(option + " needs a value");
        return argv[++i];
      };
      if (option == "--port") {
        options.port = std::stoi(value());
      } else if (option == "--packages") {
        options.packages_dir = value();
      } else if (option == "--account") {
        const std::string account = value();
        const auto colon = account.find(':');
        if (colon == std::string::npos) throw std::invalid_argument("--account needs USER:PASSWORD");
        options.accounts.push_back({account.substr(0, colon), account.substr(colon + 1)});
      } else if (option == "--cert-dir") {
        options.cert_dir = value();
      } else if (option == "--base-path") {
        options.base_path = value();
      } else if (option == "--endpoints-url") {
        endpoints_url = value();
      } else if (option == "--untrusted-cert") {
        untrusted = true;
      } else if (option == "--endless-list") {
        endless_list = true;
      } else if (option == "--fault") {
        fault = parse_fault(value());
      } else if (option == "--api-reply") {
        api_replies.push_back(parse_api_reply(value()));
      } else if (option == "--help" || option == "-h") {
        std::cout << kUsage;
        return 0;
      } else {
        throw std::invalid_argument("unknown option " + option);
      }
    }
  } catch (const std::exception& error) {
    std::cerr << "quillon_vendor_server: " << error.what() << "\n" << kUsage;
    return 2;
  }

  try {
    const std::filesystem::path cert_dir = options.cert_dir;
    VendorServer server(std::move(options));
    server.set_endpoints_url(endpoints_url);
    if (fault) server.set_package_fault(*fault);
    for (auto& [api, reply] : api_replies) server.set_api_reply(api, reply);
    server.set_untrusted_certificate(untrusted);
    server.set_endless_package_list(endless_list);
    std::signal(SIGINT, request_stop);
    std::signal(SIGTERM, request_stop);
    std::cout << "Vendor server listening on " << server.origin() << "\n"
              << "Packages: " << server.package_base_url() << "\n"
              << "CA certificate: " << (cert_dir / kCaFile).string() << std::endl;
    while (stop_requested == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
  } catch (const std::exception& error) {
    std::cerr << "quillon_vendor_server: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
