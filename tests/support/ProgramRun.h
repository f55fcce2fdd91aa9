#pragma once
// Running the built soundboard program from a test, and reading back the files it wrote. The test target
// defines SOUNDBOARD_PROGRAM as the program's path.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/CommandRun.h"

#ifndef SOUNDBOARD_PROGRAM
#error "a test target that runs the program defines SOUNDBOARD_PROGRAM as its path"
#endif

namespace programtest {

/// One trace event, with its members in the order they were written.
using TraceEvent = nlohmann::ordered_json;

/// How a run of the program ended; its output holds standard output and error together.
using ProgramRun = testsupport::CommandRun;

/// Runs the program with args (shell words, quoted as needed) in folder, or in the test's own working folder
/// when folder is empty, and waits for it to end.
inline ProgramRun runProgram(const std::string& args, const std::filesystem::path& folder = {}) {
  std::string command = std::string(SOUNDBOARD_PROGRAM) + " " + args + " 2>&1";
  if (!folder.empty()) command = "cd '" + folder.string() + "' && " + command;
  return testsupport::runCommand(command);
}

/// A whole file's bytes; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The events of a JSON Lines trace, in order.
inline std::vector<TraceEvent> readTrace(const std::filesystem::path& p) {
  std::vector<TraceEvent> events;
  std::istringstream in(readFile(p));
  for (std::string line; std::getline(in, line);) events.push_back(TraceEvent::parse(line));
  return events;
}

/// A fresh folder for one test's files under the temporary folder, named by the process and a label; what a
/// failed run left there stays unless remove() is called.
class ProgramFolder {
 public:
  explicit ProgramFolder(const std::string& label)
      : dir_(std::filesystem::temp_directory_path() / ("soundboard-" + label + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }
  /// Writes text to the file name in the folder; returns its path.
  std::filesystem::path write(const std::string& name, const std::string& text) const {
    std::filesystem::path p = file(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  void remove() const {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path dir_;
};

/// The events of one kind, in order.
inline std::vector<TraceEvent> eventsOf(const std::vector<TraceEvent>& trace, const std::string& name) {
  std::vector<TraceEvent> out;
  for (const auto& e : trace)
    if (e["event"] == name) out.push_back(e);
  return out;
}

}  // namespace programtest
