// Time of parsing a package list of N names, and of reading its names in order
// as the synchronization pass does. Run by hand:
//
//   quillon_bench_list_parse [N...]     (default: 10000 40000 100000 250000)
//
// With --library, nlohmann's own ordered parser is timed beside it, for sizes
// up to 100000 (it is quadratic: minutes beyond that). A list of more than
// about 260000 names needs more memory than a parsed value may hold, and is
// reported as refused.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/json_text.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string package_list(long names) {
  std::string text = R"({"status": "success", "files": {)";
  for (long i = 0; i < names; ++i) {
    if (i > 0) text += ", ";
    text += "\"MarketData_" + std::to_string(names - i) + ".zip\": \"14/11/2023 22:13\"";
  }
  text += "}}";
  return text;
}

template <typename Parse>
double seconds_to_read(const std::string& text, long names, Parse parse) {
  const auto start = Clock::now();
  const quillon::Json list = parse(text);
  std::vector<std::string> in_order;
  for (const auto& item : list.at("files").items()) in_order.push_back(item.key());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (static_cast<long>(in_order.size()) != names) {
    std::fprintf(stderr, "read %zu names of %ld\n", in_order.size(), names);
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  bool library = false;
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--library") == 0)
      library = true;
    else
      sizes.push_back(std::atol(argv[i]));
  }
  if (sizes.empty()) sizes = {10000, 40000, 100000, 250000};

  std::printf("%10s %10s %14s%s\n", "names", "MB", "parse_json_text", library ? "  ordered_json::parse" : "");
  for (long names : sizes) {
    const std::string text = package_list(names);
    std::printf("%10ld %10.1f", names, static_cast<double>(text.size()) / 1e6);
    try {
      std::printf(" %13.3fs", seconds_to_read(text, names, [](const std::string& t) { return quillon::parse_json_text(t); }));
    } catch (const quillon::Json::parse_error&) {
      std::printf(" %14s\n", "refused");
      continue;
    }
    if (library && names <= 100000)
      std::printf(" %19.3fs", seconds_to_read(text, names, [](const std::string& t) { return quillon::Json::parse(t); }));
    std::printf("\n");
  }
  return 0;
}
