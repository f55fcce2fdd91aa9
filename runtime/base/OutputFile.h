#pragma once
// A file written as a program's output, checked through its close: every write,
// every flush and the close itself is checked, the first failure is kept (and
// nothing more is written after it), and a regular file that a failure left
// partial is removed, so that no truncated output passes for a whole one.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace rt {

/// One output file, or standard output.
class OutputFile {
 public:
  OutputFile() = default;
  /// Closes what is open (a failure then removes a partial file, as close() does).
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Creates or truncates file; false with error set ("NAME: reason") when it cannot be opened.
  bool open(const std::filesystem::path& file, std::string& error);
  /// Writes to standard output, which is flushed but never closed or removed.
  void openStandardOutput();
  /// True between a successful open and the close.
  bool isOpen() const { return out_ != nullptr; }
  /// Appends bytes; false once anything has failed.
  bool write(std::string_view bytes);
  /// Hands what is buffered to the system; false once anything has failed.
  bool flush();
  /// Flushes and closes; false with error set when a write, a flush or the close failed, and then the file, when it
  /// is a regular one (through its links), is removed. Closing what is not open returns the earlier outcome.
  bool close(std::string& error);
  /// True once a write, a flush or the close has failed.
  bool failed() const { return !error_.empty(); }
  /// Why it failed ("NAME: reason"), "" when it has not.
  const std::string& error() const { return error_; }
  /// The file's path ("-" for standard output).
  const std::filesystem::path& path() const { return file_; }

 private:
  void fail(int errnum);

  std::FILE* out_ = nullptr;
  bool owned_ = false;
  std::filesystem::path file_;
  std::string error_;
};

/// Removes what a failed write left at file when it is a regular file (through its links); a device, a FIFO or a
/// folder there is left alone.
void removePartialFile(const std::filesystem::path& file);

/// Writes bytes as the whole of file, checked through its close; false with error set ("NAME: reason") when it
/// failed, and then a partial regular file is removed.
bool writeWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string& error);

}  // namespace rt
