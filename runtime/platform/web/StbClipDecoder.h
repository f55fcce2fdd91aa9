#pragma once
// Clip decoding for the web build: Ogg Vorbis through stb_vorbis, which
// compiles to WebAssembly (the desktop build decodes through libsndfile).
#include <filesystem>
#include <string>

#include "runtime/core/FieldValues.h"

namespace rt::platform {

/// Decodes an Ogg Vorbis file into a clip named by its asset path; null with error set (naming that path) when the
/// file is no Vorbis stream, holds no samples, has an unusable rate or is longer than AudioClip::kMaxSeconds /
/// kMaxSamples. The clip keeps the first two channels of a wider stream; samples that decode to NaN or infinity are
/// kept as silence.
ClipRef decodeVorbisClip(const std::string& path, const std::filesystem::path& file, std::string& error);

}  // namespace rt::platform
