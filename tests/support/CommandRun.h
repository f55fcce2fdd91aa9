#pragma once
// Running a shell command line from a test and collecting what it printed.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testsupport {

/// How a command ended.
struct CommandRun {
  int exitCode = -1;   // -1 when it could not be started or did not exit normally
  std::string output;  // its standard output (redirect in the command line to collect more)
};

/// Runs command through the shell and waits for it to end.
inline CommandRun runCommand(const std::string& command) {
  CommandRun r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.output.append(buf, n);
  int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace testsupport
