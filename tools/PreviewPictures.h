#pragma once
// The transition preview's pictures: one frame, a contact sheet of orders by
// moments, and an animated GIF of a whole transition, all drawn by PreviewStage.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/PreviewStage.h"

namespace preview {

/// How a picture came out: written, refused for its input (the scene, the order), or not written.
enum class Outcome { Written, BadInput, Failed };

/// Told the share done, 0 to 1, while a sheet or GIF is written.
using ProgressFn = std::function<void(double done)>;

/// Writes the frame at progress (0 to 1 of the whole transition) as a PNG file; error set unless written.
Outcome writeFrame(const StageConfig& config, double progress, const std::filesystem::path& file, std::string& error);

/// What a contact sheet shows.
struct SheetLayout {
  std::vector<std::string> orders;  // class names, one row each
  std::vector<double> moments;      // progress values, one column each
  int cellWidth = 135, cellHeight = 240;
};

/// Sheet geometry, for the writer and for whoever checks a sheet.
struct SheetGeometry {
  int labelWidth, headerHeight, gap, width, height;
  /// Top-left pixel of the cell of row r, column c.
  int cellX(int c, int cellWidth) const { return labelWidth + gap + c * (cellWidth + gap); }
  int cellY(int r, int cellHeight) const { return headerHeight + gap + r * (cellHeight + gap); }
};
/// The sheet's size and where its cells lie.
SheetGeometry sheetGeometry(const SheetLayout& layout);

/// The largest sheet written: some 64 MB a copy of its pixels, and within what an offscreen target takes.
inline constexpr int64_t kMaxSheetPixels = 16 * 1024 * 1024;
inline constexpr int kMaxSheetSide = 16384;

/// Writes a contact sheet of base played as each of layout's orders, as a PNG file; error set unless written
/// (BadInput for a sheet larger than kMaxSheetPixels or kMaxSheetSide).
Outcome writeSheet(const StageConfig& base, const SheetLayout& layout, const std::filesystem::path& file,
                std::string& error, const ProgressFn& progress = {});

/// Writes the whole transition as a looping GIF at fps; frames at 0, 1/fps, ... and one at the end.
/// Sets frames to the number written; error set unless written.
Outcome writeGif(const StageConfig& config, double fps, const std::filesystem::path& file, int& frames, std::string& error,
              const ProgressFn& progress = {});

}  // namespace preview
