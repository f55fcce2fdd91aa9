// The command line's values at the edges of what they accept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

namespace {

int parse(const std::vector<std::string>& args, app::AppOptions& out) {
  std::vector<const char*> argv{"soundboard"};
  for (const auto& a : args) argv.push_back(a.c_str());
  return app::parseOptions(static_cast<int>(argv.size()), argv.data(), out);
}

// The help says each side is from 1 to 8192 pixels: both ends are accepted, one past either is refused.
TEST(Options, ViewSizeAcceptsOneTo8192ASide) {
  struct Case {
    const char* size;
    int width, height;  // 0: refused
  };
  const Case cases[] = {
      {"8192x8192", 8192, 8192}, {"1x8192", 1, 8192}, {"8192x1", 8192, 1}, {"1x1", 1, 1},
      {"8193x960", 0, 0},        {"540x8193", 0, 0},  {"0x960", 0, 0},
  };
  for (const Case& c : cases) {
    app::AppOptions o;
    int code = parse({"--size", c.size}, o);
    if (c.width == 0) {
      EXPECT_EQ(code, 2) << c.size;
      continue;
    }
    EXPECT_EQ(code, -1) << c.size;
    EXPECT_EQ(o.outputWidth, c.width) << c.size;
    EXPECT_EQ(o.outputHeight, c.height) << c.size;
  }
}

}  // namespace
