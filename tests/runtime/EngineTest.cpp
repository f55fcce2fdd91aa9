#include <gtest/gtest.h>

#include "runtime/Engine.h"

TEST(Engine, Starts) {
  rt::Engine e;
  e.step();
  EXPECT_EQ(e.frameCount(), 1u);
}
