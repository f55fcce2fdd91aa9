#pragma once
// A trace of what test components, routines and callbacks did, in order: they
// note() lines as they run, and a test derived from TraceTest reads them back
// from `trace`. Outside such a test a note goes nowhere.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

namespace detail {
inline std::vector<std::string>* g_trace = nullptr;  // the running TraceTest's lines
}

/// Appends a line to the running test's trace.
inline void note(std::string line) {
  if (detail::g_trace) detail::g_trace->push_back(std::move(line));
}

/// A test whose components, routines and callbacks note into trace.
class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override { detail::g_trace = &trace; }
  void TearDown() override { detail::g_trace = nullptr; }
  std::vector<std::string> trace;
};

}  // namespace testsupport
