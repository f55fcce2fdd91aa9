// What the page's address names, held to the asset path rule, and the one sentence of each refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"
#include "app/PageAddress.h"
#include "app/Script.h"

namespace {

// An empty sentence means the list is accepted. One bad entry is enough to refuse it, even after
// good ones.
TEST(PageAddress, EveryEntryOfTheAssetsListKeepsThePathRuleOrTheWholeListIsRefused) {
  struct Case {
    const char* list;
    const char* sentence;  // empty: accepted
  };
  const Case cases[] = {
      {R"(["scenes/scenes.json", "clips/a b.wav", "./sprites/x.png"])", ""},
      {R"(["scenes/scenes.json", "../settings/settings.json"])",
       "The assets list /a/files.json is refused, none of its files used: its entry '../settings/settings.json' "
       "leaves its folder."},
      {R"(["scenes/../../settings/settings.json"])", "its entry 'scenes/../../settings/settings.json' leaves its folder."},
      {R"(["/settings/settings.json"])", "its entry '/settings/settings.json' is absolute."},
      {R"(["ok.json", ""])", "its entry '' is empty."},
      {R"(["fonts/DejaVuSans.ttf\u0000x"])", "its entry 'fonts/DejaVuSans.ttf\\u0000x' holds a NUL character."},
      {R"(["ok.json", 3])", "its entry 2 is not a path."},
      {R"({"files": []})", "it is not a JSON list of file paths."},
      {"[\"unterminated", "it is not a JSON list of file paths."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const std::string sentence = app::assetsListProblem("/a/files.json", c.list);
    // Acceptance needs its own check, since searching for an empty string succeeds in any
    // sentence.
    if (!*c.sentence) {
      EXPECT_EQ(sentence, "");
      continue;
    }
    // Most cases give only the reason, so it may stand anywhere in the sentence. The next check, a
    // search from position 0 only, pins how the sentence starts.
    EXPECT_NE(sentence.find(c.sentence), std::string::npos) << sentence;
    EXPECT_EQ(sentence.rfind("The assets list /a/files.json is refused", 0), 0u) << sentence;
  }
}

TEST(PageAddress, RefusalsNameWhatThePersonGave) {
  EXPECT_EQ(app::scriptAddressProblem("tests/board.script"), "");
  EXPECT_EQ(app::scriptAddressProblem("../tests/board.script"),
            "The script address ../tests/board.script leaves its folder: a script is named relative to the page, "
            "inside its folder.");
  // A browser reads a leading // as another host, so it must count as absolute and not as a path
  // inside the page's folder.
  EXPECT_NE(app::scriptAddressProblem("//elsewhere.example/x.script").find("is absolute"), std::string::npos);

  // The option parser's own message, as the page's address wrote the option.
  const char* argv[] = {"soundboard", "--frames", "abc"};
  app::AppOptions options;
  std::string error;
  // The sentence below is built from the error this call fills in, so the test stops here if the
  // options are not refused.
  ASSERT_EQ(app::parseOptions(3, argv, options, error), 2);
  EXPECT_EQ(app::addressSentence(error),
            "The page's address gives frames=abc, which is not a whole number of frames (digits only).");

  // The script loader's message names the file the page wrote; the sentence names the address instead.
  std::vector<app::ScriptCommand> commands;
  ASSERT_FALSE(app::parseScript("# first\n0 tap A\n0.5 jump high\n", "/run/input.script", commands, error));
  const std::string sentence = app::scriptSentence("tests/bad.script", "/run/input.script", error);
  EXPECT_EQ(sentence.rfind("Line 3 of the script tests/bad.script is refused: ", 0), 0u) << sentence;
  EXPECT_NE(sentence.find("jump"), std::string::npos) << sentence;
  // The path the loader read from must not show, only the address the person gave.
  EXPECT_EQ(sentence.find("/run/"), std::string::npos) << sentence;
  // An error about the whole file has no line number, so the sentence opens with the script
  // instead of a line.
  EXPECT_EQ(app::scriptSentence("big.script", "/run/input.script", "script '/run/input.script' is larger than 16 MB"),
            "The script big.script is refused: it is larger than 16 MB.");
}

}  // namespace
