/*
 * Drives the transition preview tool from its command line and checks the JSON plan, exit code and
 * messages that come back. A test passes its options either to run(), for raw output and exit
 * code, or to dump(), which builds on run() and hands back parsed JSON. Successful plans are
 * compared with worked-out grids, groups and start times, while rejected options must give exit
 * code 2 and a telling message. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/CommandRun.h"

namespace {

using testsupport::CommandRun;

// Its output is the tool's standard output, or standard output and error together when asked.
CommandRun run(const std::string& args, bool withStderr = false) {
  // Discarding standard error by default keeps diagnostics out of the text that dump() parses as
  // JSON.
  return testsupport::runCommand(std::string(TRANSITION_PREVIEW) + " " + args + (withStderr ? " 2>&1" : " 2>/dev/null"));
}

// Uses ordered_json because plain nlohmann::json sorts its keys, which would hide the order the
// tool wrote them in. A non-zero exit code doesn't stop the helper; if the output then isn't JSON,
// parse() throws and the calling test fails on that too.
nlohmann::ordered_json dump(const std::string& args) {
  CommandRun r = run(args + " --dump");
  EXPECT_EQ(r.exitCode, 0) << args;
  return nlohmann::ordered_json::parse(r.output);
}

TEST(PreviewTool, DumpHasTheFixedFormInOrder) {
  auto d = dump("--order TransitionOrderSpiral --grid 3x3");
  std::vector<std::string> keys;
  for (const auto& [k, v] : d.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"order", "type", "columns", "rows", "blockSize", "scale", "settings",
                                            "groups", "starts"}));
  EXPECT_EQ(d["order"], "TransitionOrderSpiral");
  EXPECT_EQ(d["type"], "Out");
  EXPECT_EQ(d["columns"], 3);
  EXPECT_EQ(d["rows"], 3);
  EXPECT_EQ(d["blockSize"], 1.0);
  EXPECT_EQ(d["scale"], nlohmann::json::parse("[1, 1, 1]"));
  EXPECT_EQ(d["settings"], nlohmann::json::parse(R"({"_spiralDirection": "Clockwise", "_transitionStartCorner": "TopLeft"})"));
  // Read as row and column with row 0 at the bottom, this runs along the top row, down the right
  // side, back along the bottom, up the left side and ends in the centre.
  EXPECT_EQ(d["groups"], nlohmann::json::parse("[[[2,0]],[[2,1]],[[2,2]],[[1,2]],[[0,2]],[[0,1]],[[0,0]],[[1,0]],[[1,1]]]"));
  // The starts are the pacing's running single-precision sum.
  float step = 1.0f / 9, at = step * 0.5f;
  // Nine groups give a step of 1/9, with the first start half a step in: about 0.056, then 0.167,
  // 0.278. The comparison is exact, so the expected value must be summed in float the same way;
  // computing each start by multiplication could differ in the last bits.
  ASSERT_EQ(d["starts"].size(), 9u);
  for (const auto& s : d["starts"]) {
    EXPECT_EQ(s.get<float>(), at);
    at += step;
  }
}

TEST(PreviewTool, ShortNamesSettingsAndType) {
  auto d = dump("--order Teeth --grid 3x3 --set _direction=Vertical --type In");
  EXPECT_EQ(d["order"], "TransitionOrderTeeth");
  EXPECT_EQ(d["type"], "In");
  EXPECT_EQ(d["settings"]["_direction"], "Vertical");
  // The outer columns fill from row 0 upwards while the middle one fills from row 2 downwards, so
  // each group holds one block per column.
  EXPECT_EQ(d["groups"], nlohmann::json::parse("[[[0,0],[2,1],[0,2]],[[1,0],[1,1],[1,2]],[[2,0],[0,1],[2,2]]]"));
  auto r = dump("--order Random --grid 3x3 --set _blocksPerGroup=4 --seed 5");
  EXPECT_EQ(r["settings"], nlohmann::json::object()) << "a group size is no direction setting";
  std::vector<size_t> sizes;
  for (const auto& g : r["groups"]) sizes.push_back(g.size());
  // Nine blocks in groups of four leave a last group of one. Only sizes are compared, not which
  // blocks landed where.
  EXPECT_EQ(sizes, (std::vector<size_t>{4, 4, 1}));
}

TEST(PreviewTool, RandomSettingsResolveReproduciblyWithASeed) {
  auto a = dump("--order CornerWipe --grid 5x3 --set _transitionStartCorner=Random --seed 42");
  auto b = dump("--order CornerWipe --grid 5x3 --set _transitionStartCorner=Random --seed 42");
  EXPECT_EQ(a, b);
  EXPECT_NE(a["settings"]["_transitionStartCorner"], "Random");
  // Diagonals of a 5x3 grid number 5 + 3 - 1 = 7 from whichever corner the seed picks.
  EXPECT_EQ(a["groups"].size(), 7u);
}

TEST(PreviewTool, CameraGridsGoThroughTheSetup) {
  auto ortho = dump("--order AllAtOnce --ortho-size 5 --aspect 0.5625 --width 8");
  EXPECT_EQ(ortho["columns"], 9);
  EXPECT_EQ(ortho["rows"], 17);
  // 0.6875 is 11/16, exact in binary, so no tolerance is needed.
  EXPECT_EQ(ortho["blockSize"], 0.6875);
  EXPECT_EQ(ortho["scale"], nlohmann::json::parse("[1, 1, 1]"));
  EXPECT_EQ(ortho["groups"][0].size(), 153u);

  auto persp = dump("--order Diamond --ortho-size 5 --aspect 0.5625 --width 9 --perspective --fov 60 --near 0.3");
  EXPECT_EQ(persp["columns"], 9);
  EXPECT_EQ(persp["rows"], 17);
  // Plain 0.3 * tan(30 degrees) / 5 gives about 0.0346410, which misses this value by more than
  // the tolerance.
  EXPECT_NEAR(persp["scale"][0].get<double>(), 0.0346422, 1e-7);
  EXPECT_EQ(persp["scale"][1], persp["scale"][0]);
  EXPECT_EQ(persp["scale"][2], 1.0);
  // From the centre of 9x17 the farthest block is 4 + 8 = 12 steps away, so distances 0 to 12 make
  // 13 groups.
  EXPECT_EQ(persp["groups"].size(), 13u);
}

TEST(PreviewTool, BadArgumentsExitWithTwoAndSayWhy) {
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"", "--order is required"},
      {"--order Nope --grid 3x3", "unknown order 'Nope'"},
      {"--order Lines", "give --grid CxR"},
      {"--order Lines --grid 3by3", "--grid takes CxR"},
      {"--order Lines --grid 0x3", "at least one column"},
      {"--order Lines --grid 3x3 --width 9", "exclude each other"},
      {"--order Lines --grid 3x3 --set _nope=1", "has no field '_nope'"},
      {"--order Lines --grid 3x3 --set _direction=Diagonal", "'Diagonal' is not a value of"},
      {"--order Lines --grid 3x3 --set _direction", "--set takes FIELD=VALUE"},
      {"--order Random --grid 3x3 --set _blocksPerGroup=0", "outside the accepted range"},
      {"--order Random --grid 3x3 --set _blocksPerGroup=many", "is not a value of kind int"},
      {"--order Lines --grid 3x3 --type Sideways", "--type takes In or Out"},
      {"--order Lines --grid 3x3 --seed -1", "--seed takes a number"},
      {"--order Lines --ortho-size 5 --aspect nan --width 9", "finite number"},
      {"--order Lines --ortho-size 5 --aspect 1 --width 9 --perspective", "--perspective needs --fov"},
      {"--order Lines --ortho-size 0 --aspect 1 --width 9", "refused this camera"},
      {"--order Lines --ortho-size 5 --aspect 0.5625 --width 3000", "blocks, more than 500000"},
      {"--order Lines --grid 1000x1000", "--grid of more than 500000 blocks"},
      // The ranges a scene's camera accepts.
      {"--order Lines --ortho-size 5 --aspect 1 --width 9 --perspective --fov 0", "--fov 0 lies outside the range"},
      {"--order Lines --ortho-size 5 --aspect 1 --width 9 --perspective --fov 179.5", "(1 to 179)"},
      {"--order Lines --ortho-size 5 --aspect 1 --width 9 --perspective --fov 60 --near 1e38", "--near 1e38 lies outside"},
      {"--order Lines --ortho-size 5 --aspect 1 --width 9 --perspective --fov 60 --near 0", "(0.001 to 1000)"},
      {"--order Lines --ortho-size 5 --aspect 0.00001 --width 9", "--aspect 0.00001 lies outside the range"},
      {"--order Lines --ortho-size 5 --aspect 21 --width 9", "(0.05 to 20)"},
      {"--order Lines --ortho-size 100001 --aspect 1 --width 9", "(0.001 to 100000)"},
      {"--order Lines --grid 3x3 --dump=1", "--dump takes no value"},
      {"--order", "--order"},
      {"--order Lines --grid 3x3 --bogus", "unknown argument '--bogus'"},
  };
  for (const auto& c : cases) {
    CommandRun r = run(c.args, true);
    // EXPECT rather than ASSERT lets the remaining cases run after one fails.
    EXPECT_EQ(r.exitCode, 2) << c.args;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

TEST(PreviewTool, HelpDescribesEveryOption) {
  CommandRun r = run("--help");
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option : {"--order", "--grid", "--ortho-size", "--aspect", "--width", "--perspective", "--fov",
                             "--near", "--set", "--type", "--seed", "--dump", "--help"})
    EXPECT_NE(r.output.find(option), std::string::npos) << option;
  EXPECT_NE(r.output.find("more than 500000 blocks"), std::string::npos) << "the block cap";
  EXPECT_NE(r.output.find("field of view 1 to 179"), std::string::npos) << "the camera ranges";

  // Takes the lower end of --ortho-size and the upper ends of --aspect, --fov and --near, so a
  // bound turned exclusive there would fail.
  CommandRun edge = run("--order Diamond --ortho-size 0.001 --aspect 20 --width 9 --perspective --fov 179 --near 1000 --dump");
  EXPECT_EQ(edge.exitCode, 0) << "the ends of every range are accepted";
}

}  // namespace
