/*
 * Renders a transition through PreviewStage and saves it as a single PNG frame, a labelled contact
 * sheet or a GIF. Each writer opens a stage, moves it forward in time, draws, and hands the pixels
 * to an encoder. A stage that will not open is reported as BadInput, while trouble in drawing
 * labels or writing the file is Failed. The sheet takes two passes: cells are first collected in
 * one buffer, then copied over a page of labels drawn separately.
 */
#include "tools/PreviewPictures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numeric>

#include "runtime/draw/TextLayout.h"
#include "runtime/platform/GifWriter.h"
#include "runtime/platform/SdlVideoDevice.h"

namespace preview {

namespace {
constexpr int kLabelWidth = 250, kHeaderHeight = 34, kGap = 6;
constexpr int kNameSize = 17, kSettingSize = 13, kMomentSize = 15;
const rt::Rgba8 kPaper{250, 250, 250, 255}, kInk{30, 30, 36, 255}, kFaint{95, 95, 110, 255};

// Without a format or precision, std::to_chars gives the shortest text that reads back as the same
// double, so 0.25 gives "0.25" where std::to_string would give "0.250000".
std::string shortNumber(double v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

// Drops the shared prefix to save label width; a name without it is returned whole.
std::string shortOrderName(const std::string& order) {
  constexpr std::string_view prefix = "TransitionOrder";
  return order.starts_with(prefix) ? order.substr(prefix.size()) : order;
}
}  // namespace

Outcome writeFrame(const StageConfig& config, double progress, const std::filesystem::path& file, std::string& error) {
  auto stage = PreviewStage::open(config, error);
  if (!stage) return Outcome::BadInput;
  stage->advanceTo(std::clamp(progress, 0.0, 1.0) * stage->duration());
  stage->draw();
  return stage->savePng(file, error) ? Outcome::Written : Outcome::Failed;
}

// Each cell brings one gap after it, so the right and bottom edges get a margin too. Three columns
// of 135 and two rows of 240 give 250 + 6 + 3 * 141 = 679 wide and 34 + 6 + 2 * 246 = 532 high.
SheetGeometry sheetGeometry(const SheetLayout& layout) {
  SheetGeometry g{kLabelWidth, kHeaderHeight, kGap, 0, 0};
  const int columns = static_cast<int>(layout.moments.size()), rows = static_cast<int>(layout.orders.size());
  g.width = g.labelWidth + kGap + columns * (layout.cellWidth + kGap);
  g.height = g.headerHeight + kGap + rows * (layout.cellHeight + kGap);
  return g;
}

Outcome writeSheet(const StageConfig& base, const SheetLayout& layout, const std::filesystem::path& file,
                std::string& error, const ProgressFn& progress) {
  const SheetGeometry g = sheetGeometry(layout);
  // Checked before the buffer is allocated or any stage is opened. The product is taken in 64 bits
  // so it cannot overflow int. A sheet exactly at a limit passes, such as 4096x4096.
  if (static_cast<int64_t>(g.width) * g.height > kMaxSheetPixels || g.width > kMaxSheetSide || g.height > kMaxSheetSide) {
    error = "a sheet of " + std::to_string(g.width) + "x" + std::to_string(g.height) + " pixels is larger than " +
            std::to_string(kMaxSheetSide) + " a side or " + std::to_string(kMaxSheetPixels) +
            " pixels in all: give a smaller --size, fewer --moments or fewer --order";
    return Outcome::BadInput;
  }
  const size_t columns = layout.moments.size(), rows = layout.orders.size();
  std::vector<uint8_t> sheet(static_cast<size_t>(g.width) * static_cast<size_t>(g.height) * 4, 0);
  // The moments in time order, so that one play per order passes them all.
  std::vector<size_t> byTime(columns);
  std::iota(byTime.begin(), byTime.end(), size_t{0});
  // Sorts column numbers, not the moments themselves: moments 0.5, 0, 1 give 1, 0, 2. Time then
  // only moves forward within a row, while each cell still knows its own column.
  std::stable_sort(byTime.begin(), byTime.end(), [&](size_t a, size_t b) { return layout.moments[a] < layout.moments[b]; });

  std::vector<nlohmann::ordered_json> settings(rows);
  for (size_t r = 0; r < rows; ++r) {
    StageConfig config = base;
    config.order = layout.orders[r];
    config.width = layout.cellWidth;
    config.height = layout.cellHeight;
    auto stage = PreviewStage::open(config, error);
    if (!stage) return Outcome::BadInput;
    // Kept for the labels, which are drawn after this stage is gone.
    settings[r] = stage->settings();
    for (size_t k = 0; k < columns; ++k) {
      size_t c = byTime[k];
      stage->advanceTo(std::clamp(layout.moments[c], 0.0, 1.0) * stage->duration());
      stage->draw();
      const std::vector<uint8_t>& cell = stage->pixels();
      const size_t rowBytes = static_cast<size_t>(layout.cellWidth) * 4;
      // The position uses c, the column the caller asked for, not k, the place in time order.
      const int x0 = g.cellX(static_cast<int>(c), layout.cellWidth), y0 = g.cellY(static_cast<int>(r), layout.cellHeight);
      // Copied row by row because a sheet row is longer than a cell row. On a sheet 679 wide, the
      // cell at x 397, y 40 starts at byte (40 * 679 + 397) * 4 = 110228.
      for (int y = 0; y < layout.cellHeight; ++y)
        std::memcpy(&sheet[(static_cast<size_t>(y0 + y) * static_cast<size_t>(g.width) + static_cast<size_t>(x0)) * 4],
                    &cell[static_cast<size_t>(y) * rowBytes], rowBytes);
      // Counts cells in drawing order, so the share rises steadily. It reaches 1 with the last
      // cell, before the labels are drawn and the file is saved.
      if (progress) progress(static_cast<double>(r * columns + k + 1) / static_cast<double>(rows * columns));
    }
  }

  // Paper and labels, drawn by the same text layout as the app; the cells go on top of them.
  auto device = rt::SdlVideoDevice::openOffscreen(g.width, g.height, error);
  if (!device) return Outcome::Failed;
  rt::DrawList list;
  list.reset(g.width, g.height, {0, 0, g.width, g.height}, kPaper);
  const std::string type = base.type == transitions::TransitionType::Out ? "Out" : "In";
  rt::layoutText(list, *device, type + " · " + base.scene.filename().string(), kMomentSize,
                 {static_cast<float>(kGap), 0, static_cast<float>(g.labelWidth - kGap), static_cast<float>(g.headerHeight)},
                 rt::TextAlignment::MiddleLeft, kFaint);
  for (size_t c = 0; c < columns; ++c)
    rt::layoutText(list, *device, shortNumber(layout.moments[c]), kMomentSize,
                   {static_cast<float>(g.cellX(static_cast<int>(c), layout.cellWidth)), 0,
                    static_cast<float>(layout.cellWidth), static_cast<float>(g.headerHeight)},
                   rt::TextAlignment::MiddleCenter, kInk);
  for (size_t r = 0; r < rows; ++r) {
    const float y = static_cast<float>(g.cellY(static_cast<int>(r), layout.cellHeight));
    const float x = static_cast<float>(kGap + 4), w = static_cast<float>(g.labelWidth - kGap - 8);
    rt::layoutText(list, *device, shortOrderName(layout.orders[r]), kNameSize, {x, y + 6, w, 30},
                   rt::TextAlignment::TopLeft, kInk);
    std::string lines;
    // get throws on a value that is not a string, so settings must hold strings only.
    for (const auto& [name, value] : settings[r].items())
      lines += (lines.empty() ? "" : "\n") + name + " = " + value.get<std::string>();
    if (lines.empty()) lines = "(no direction settings)";
    rt::layoutText(list, *device, lines, kSettingSize, {x, y + 34, w, static_cast<float>(layout.cellHeight - 34)},
                   rt::TextAlignment::TopLeft, kFaint);
  }
  device->present(list);
  std::vector<uint8_t> paper;
  if (!device->readPixels({0, 0, g.width, g.height}, paper, error)) return Outcome::Failed;
  // Where a cell lies, its pixels win.
  for (size_t r = 0; r < rows; ++r)
    for (int y = 0; y < layout.cellHeight; ++y) {
      // Byte offset of the row's first cell. It serves both buffers, since paper and sheet share
      // the same width and four bytes a pixel.
      const size_t at = (static_cast<size_t>(g.cellY(static_cast<int>(r), layout.cellHeight) + y) * static_cast<size_t>(g.width) +
                         static_cast<size_t>(g.cellX(0, layout.cellWidth))) * 4;
      for (size_t c = 0; c < columns; ++c) {
        // Steps over one cell and its gap, 141 pixels or 564 bytes at the default width. The gaps
        // are not copied, so the paper shows through there.
        const size_t x = at + c * static_cast<size_t>(layout.cellWidth + kGap) * 4;
        std::memcpy(&paper[x], &sheet[x], static_cast<size_t>(layout.cellWidth) * 4);
      }
    }

  return rt::savePngFile(paper.data(), g.width, g.height, file, error) ? Outcome::Written : Outcome::Failed;
}

// fps must be above zero, since frame times are divided by it.
Outcome writeGif(const StageConfig& config, double fps, const std::filesystem::path& file, int& frames, std::string& error,
              const ProgressFn& progress) {
  // Cleared first, so a return before the last frame is added leaves zero.
  frames = 0;
  auto stage = PreviewStage::open(config, error);
  if (!stage) return Outcome::BadInput;
  const double duration = stage->duration();
  // Frames at whole multiples of the frame time, and the end itself when it falls between two.
  const int regular = static_cast<int>(std::floor(duration * fps + 1e-6)) + 1;
  // The small tolerances absorb rounding in duration * fps. At 30 fps, a duration of 1 gives 31
  // regular frames, the last exactly on the end, so none is added. A duration of 1.01 also gives
  // 31, but the last falls at 1.0, so a 32nd frame shows the end.
  const bool endFrame = static_cast<double>(regular - 1) / fps < duration - 1e-6;
  const int total = regular + (endFrame ? 1 : 0);
  rt::platform::GifWriter gif;
  if (!gif.open(file, stage->width(), stage->height(), fps, error)) return Outcome::Failed;
  for (int i = 0; i < total; ++i) {
    // Each time is computed from the index, not summed, so rounding does not build up over a long
    // GIF.
    stage->advanceTo(i < regular ? static_cast<double>(i) / fps : duration);
    stage->draw();
    if (!gif.addFrame(stage->pixels().data(), error)) return Outcome::Failed;
    if (progress) progress(static_cast<double>(i + 1) / total);
  }
  // Taken before closing, so the caller has the count even when close fails.
  frames = gif.frameCount();
  return gif.close(error) ? Outcome::Written : Outcome::Failed;
}

}  // namespace preview
