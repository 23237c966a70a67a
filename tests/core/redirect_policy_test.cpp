/*
 * Tests the rules for following redirects as plain functions on URL strings and status numbers,
 * without any network. Tables of URL pairs settle when credentials may go along and when two URLs
 * share an origin; short lists settle what counts as an https URL, which statuses are followed and
 * which turn a POST into a GET.
 */
#include "core/redirect_policy.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(AuthSurvivesRedirect, OnlySameSiteOrHttpToHttpsOnDefaultPorts) {
  struct Case {
    const char* from;
    const char* to;
    bool kept;
  };
  const Case cases[] = {
      {"https://h/a", "https://h/b", true},
      {"https://h/a", "https://H:443/b", true},
      {"https://h:8443/a", "https://h:8443/b?x", true},
      {"https://localhost/a", "https://127.0.0.1/a", false},
      {"https://h:8443/a", "https://h:9443/a", false},
      {"https://h/a", "https://h:8443/a", false},
      {"http://h/a", "https://h/a", true},
      {"http://h:80/a", "https://h:443/a", true},
      {"http://h:8080/a", "https://h:8443/a", false},
      {"http://h/a", "https://h:8443/a", false},
      {"https://h/a", "http://h/a", false},
      {"http://h/a", "https://other/a", false},
      {"https://h/a", "not a url", false},
  };
  for (const Case& c : cases) EXPECT_EQ(auth_survives_redirect(c.from, c.to), c.kept) << c.from << " -> " << c.to;
}

TEST(SameOrigin, SchemeHostAndPortAllMatch) {
  struct Case {
    const char* one;
    const char* other;
    bool same;
  };
  // Stricter than the table above: http to https is a different origin here, even with the same
  // port number, as in the row with port 80 on both sides. Text that is not a URL matches nothing.
  const Case cases[] = {
      {"https://h/a", "https://h/b?x", true},
      {"https://h/a", "HTTPS://H:443/b", true},
      {"https://h:8443/a", "https://h:8443/", true},
      {"https://h/a", "https://h:8443/a", false},
      {"https://h/a", "http://h/a", false},
      {"http://h/a", "https://h:80/a", false},
      {"https://h/a", "https://g/a", false},
      {"https://localhost/a", "https://127.0.0.1/a", false},
      {"https://h/a", "not a url", false},
  };
  for (const Case& c : cases) EXPECT_EQ(same_origin(c.one, c.other), c.same) << c.one << " ~ " << c.other;
}

TEST(HttpsUrl, OnlyAParsedHttpsUrl) {
  for (const char* url : {"https://h/data/", "HTTPS://h:8443/", "https://127.0.0.1/x%20y/"})
    EXPECT_TRUE(is_https_url(url)) << url;
  for (const char* url : {"http://h/data/", "ftp://h/", "//h/data/", "/data/historic/", "https://", "",
                          "file:///etc/passwd", "httpsx://h/"})
    EXPECT_FALSE(is_https_url(url)) << url;
}

TEST(RedirectStatus, FollowedStatusesAndPostToGet) {
  for (long status : {301L, 302L, 303L, 307L, 308L}) EXPECT_TRUE(is_followed_redirect_status(status)) << status;
  for (long status : {200L, 300L, 304L, 305L, 306L, 404L}) EXPECT_FALSE(is_followed_redirect_status(status)) << status;
  // 307 and 308 are followed as well but keep the method, so a POST is sent again as a POST.
  for (long status : {301L, 302L, 303L}) EXPECT_TRUE(redirect_turns_post_into_get(status)) << status;
  for (long status : {307L, 308L}) EXPECT_FALSE(redirect_turns_post_into_get(status)) << status;
}

}  // namespace
}  // namespace quillon
