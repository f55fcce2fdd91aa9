#pragma once
// The document stage of loading scene data. A scene, template or scene-list
// file is read whole only when it is a regular file within the size cap, and
// parsed only when no bracket nests deeper than the limit and no object repeats
// a key; nothing is built here. The scene list reads a scene's name from the
// start of its file alone.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace rt {

/// Scene documents and the wording their refusals share.
namespace scenedoc {

/// The largest scene, template or list file read.
inline constexpr std::uintmax_t kMaxFileBytes = 16u * 1024 * 1024;
/// The deepest bracket nesting a document may have: deeper ones are refused before parsing, so that nothing
/// downstream (printing a value, walking children) recurses without bound.
inline constexpr int kMaxDepth = 256;
/// Values quoted in messages are cut to this length, and messages to the other, to keep one readable line.
inline constexpr std::size_t kMaxQuote = 120;
inline constexpr std::size_t kMaxMessage = 600;

/// s cut to limit characters, "..." marking a cut.
std::string cut(std::string s, std::size_t limit);
/// A value as JSON text for a message, cut to kMaxQuote.
std::string quote(const nlohmann::json& j);

/// Reads a whole file; on failure returns false with error set to "file ..." (without the file's name).
bool readText(const std::filesystem::path& file, std::string& out, std::string& error);

/// Parses a document; on failure sets error to "label:line:column: message" (the position where known).
bool parseDocument(const std::string& text, const std::string& label, nlohmann::json& out, std::string& error);

/// A scene file's top-level "name", read without building its document; false with error set (naming label)
/// when there is none.
bool readSceneName(const std::filesystem::path& file, const std::string& label, std::string& name, std::string& error);

/// A file's name for messages: relative to the assets folder when inside it.
std::string labelOf(const std::filesystem::path& file, const std::filesystem::path& assetsRoot);

}  // namespace scenedoc
}  // namespace rt
