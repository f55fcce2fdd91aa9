#pragma once
// A recording kept on disk: one channel of 32-bit float samples in a WAV
// file, written whole and atomically (AtomicFile.h). Reading accepts only
// what writing makes, so a damaged or foreign file is refused, not guessed at.
#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/core/FieldTraits.h"

namespace rt {

class AudioClip;

/// The longest recording a kept file may hold, in seconds (longer ones count as unreadable).
inline constexpr double kMaxKeptSeconds = 15;

/// The bytes of a mono 32-bit float WAV file of the clip's first channel.
std::string encodeRecording(const AudioClip& clip);
/// A clip named path from bytes that encodeRecording wrote; null with why set otherwise (not such a WAV, no
/// samples, longer than kMaxKeptSeconds, a sample that is not a number from -1 to 1).
ClipRef decodeRecording(const std::string& path, std::string_view bytes, std::string& why);
/// Replaces file with the clip, atomically; false with error set (the file is then as it was).
bool saveRecording(const std::filesystem::path& file, const AudioClip& clip, std::string& error);
/// The recording in file as a clip named path; null without a warning when there is none. A file that cannot be
/// read as a recording is moved aside (FILE.corrupt-<time>) and the one warning line to log is set in warning.
ClipRef loadRecording(const std::filesystem::path& file, const std::string& path, std::string& warning);

}  // namespace rt
