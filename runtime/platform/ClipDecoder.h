#pragma once
// Clip decoding through libsndfile (WAV, FLAC, OGG and the other formats it reads).
#include <filesystem>
#include <string>

#include "runtime/core/FieldValues.h"

namespace rt::platform {

/// Decodes a sound file into a clip named by its asset path; null with error set (naming that path) when the file
/// is no sound, holds no samples, has an unusable rate or is longer than AudioClip::kMaxSeconds / kMaxSamples.
/// The clip keeps the first two channels of a wider file and only as much memory as its decoded samples take,
/// whatever the file's header claims.
ClipRef decodeClip(const std::string& path, const std::filesystem::path& file, std::string& error);

}  // namespace rt::platform
