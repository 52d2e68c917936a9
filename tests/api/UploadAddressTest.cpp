// Joining an upload's answered address to the service's base URL.
#include "core/api/UploadAddress.h"

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

struct Case {
    const char* base;
    const char* returned;
    const char* expected;
};

class UploadAddressTest : public ::testing::TestWithParam<Case> {};

TEST_P(UploadAddressTest, JoinsWithExactlyOneSlash) {
    const Case& c = GetParam();
    EXPECT_EQ(core::UploadAddress::absolute(QUrl(QString::fromUtf8(c.base)), QString::fromUtf8(c.returned)),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UploadAddressTest,
    ::testing::Values(
        // Absolute answers are kept, whatever the letter case of their scheme.
        Case{"https://api.example.com/", "https://cdn.example.com/a.png", "https://cdn.example.com/a.png"},
        Case{"https://api.example.com/", "HTTPS://cdn.example.com/a.png", "HTTPS://cdn.example.com/a.png"},
        Case{"https://api.example.com/", "Http://cdn.example.com/a.png", "Http://cdn.example.com/a.png"},
        // Site-relative paths: one slash, whether or not the base ends with one.
        Case{"https://api.example.com/", "/uploads/a.png", "https://api.example.com/uploads/a.png"},
        Case{"https://api.example.com", "/uploads/a.png", "https://api.example.com/uploads/a.png"},
        Case{"https://api.example.com//", "//uploads/a.png", "https://api.example.com/uploads/a.png"},
        // Without a leading slash the host is not extended ("...com" + "evil.net/x").
        Case{"https://api.example.com", "evil.net/a.png", "https://api.example.com/evil.net/a.png"},
        // "httpfoo" is a path, not a scheme.
        Case{"http://127.0.0.1:8787/", "httpfoo/a.png", "http://127.0.0.1:8787/httpfoo/a.png"},
        // A base with its own path keeps it.
        Case{"https://example.com/service/", "/uploads/a.png", "https://example.com/service/uploads/a.png"}));

} // namespace
} // namespace cadrel::test
