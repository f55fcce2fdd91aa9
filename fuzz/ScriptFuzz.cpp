// Fuzz target: the --script parser. The input is a script file's text. The
// parser must accept or refuse it without a fault; a refusal names the source
// and a line that exists; every accepted command must format to a line that
// parses back to the same command, so a recording replays exactly.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Script.h"
#include "fuzz/FuzzTarget.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "script fuzz: %s\n", what);
    std::abort();
  }
}

// Equal as commands; a key's name is the spelling the line used, so keys compare by code.
bool same(const app::ScriptCommand& a, const app::ScriptCommand& b) {
  using K = app::ScriptCommand::Kind;
  const bool named = a.kind == K::Tap || a.kind == K::Screenshot;
  return a.time == b.time && a.kind == b.kind && (!named || a.name == b.name) && a.x == b.x && a.y == b.y &&
         a.key == b.key && a.seconds == b.seconds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<app::ScriptCommand> commands;
  std::string error;
  const bool ok = app::parseScript(text, "fuzz.script", commands, error);
  if (!ok) {
    check(error.rfind("fuzz.script:", 0) == 0, "a refusal does not name its source");
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    const int line = std::atoi(error.c_str() + std::string("fuzz.script:").size());
    check(line >= 1 && line <= lines, "a refusal names a line the text does not have");
    return 0;
  }
  // One line may give more than one command (a recording is a press and, later, its release), never fewer.
  int lastLine = 0;
  for (const auto& c : commands) {
    check(c.line >= lastLine, "commands are not in file order");
    lastLine = c.line;
    check(c.time >= 0 && c.time <= 1e9, "a time out of range was accepted");
    const std::string line = app::formatCommand(c);
    std::vector<app::ScriptCommand> back;
    std::string backError;
    check(app::parseScript(line, "formatted", back, backError), "a formatted command does not parse");
    check(back.size() == 1, "a formatted command parses to another number of commands");
    back[0].line = c.line;
    check(same(back[0], c), "a formatted command parses back to a different command");
  }
  return 0;
}
