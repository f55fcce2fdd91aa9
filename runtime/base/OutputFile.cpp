/*
 * Wraps a C stream so that a failure at any step still shows at close. A non-empty error_ is the
 * failed state: write and flush stop once it is set. Reopening or destroying the object closes it
 * but drops the report, so a caller who needs the outcome calls close first.
 */
#include "runtime/base/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace rt {

OutputFile::~OutputFile() {
  std::string ignored;
  close(ignored);
}

bool OutputFile::open(const std::filesystem::path& file, std::string& error) {
  std::string ignored;
  close(ignored);
  file_ = file;
  error_.clear();
  out_ = std::fopen(file.c_str(), "wb");
  if (!out_) {
    error = file.string() + ": " + std::strerror(errno);
    return false;
  }
  owned_ = true;
  return true;
}

void OutputFile::openStandardOutput() {
  std::string ignored;
  close(ignored);
  file_ = "-";
  error_.clear();
  out_ = stdout;
  owned_ = false;
}

void OutputFile::fail(int errnum) {
  // A call that failed without setting errno is reported as EIO, so a failure always leaves a
  // reason.
  if (error_.empty()) error_ = file_.string() + ": " + std::strerror(errnum ? errnum : EIO);
}

bool OutputFile::write(std::string_view bytes) {
  if (!out_ || failed()) return false;
  if (bytes.empty()) return true;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) fail(errno);
  return !failed();
}

bool OutputFile::flush() {
  if (!out_ || failed()) return false;
  errno = 0;
  if (std::fflush(out_) != 0 || std::ferror(out_)) fail(errno);
  return !failed();
}

bool OutputFile::close(std::string& error) {
  if (out_) {
    flush();
    if (owned_) {
      errno = 0;
      if (std::fclose(out_) != 0) fail(errno);
    }
    out_ = nullptr;
    // Standard output is not owned, so its path "-" is never taken for a file to remove.
    if (failed() && owned_) removePartialFile(file_);
    owned_ = false;
  }
  if (failed()) error = error_;
  return !failed();
}

void removePartialFile(const std::filesystem::path& file) {
  std::error_code ec;
  // Resolving links first removes the file that was written and leaves the link itself.
  std::filesystem::path target = std::filesystem::canonical(file, ec);
  if (!ec && std::filesystem::is_regular_file(target, ec)) std::filesystem::remove(target, ec);
}

bool writeWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
  OutputFile out;
  if (!out.open(file, error)) return false;
  out.write(bytes);
  return out.close(error);
}

}  // namespace rt
