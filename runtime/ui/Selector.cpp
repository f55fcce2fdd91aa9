/*
 * Steps an index through a list of entries, shows the selected one in a text and stores the index
 * in the settings. Arrow taps, Previous and Next go through step, which reads the saved index if
 * that has not happened yet and leaves clamping, storing and showing to setIndex.
 */
#include "runtime/ui/Selector.h"

#include <algorithm>

#include "runtime/core/Reflection.h"
#include "runtime/core/Stage.h"
#include "runtime/settings/SettingsStore.h"

namespace rt {

void Selector::Reflect(TypeBuilder<Selector>& t) {
  t.name("Selector").describe("Horizontal selector: arrows step through entries; the position is saved.").requires_<UIRect>();
  t.field("entries", &Selector::entries_).describe("Entries shown, in order");
  t.field("settingsKey", &Selector::settingsKey_).describe("Settings key of the saved position; empty saves nothing");
  t.field("index", &Selector::index_).range(0, 1e9).describe("Position shown when none is saved");
  t.field("wrap", &Selector::wrap_).describe("Stepping past an end continues at the other end");
  t.field("arrowWidth", &Selector::arrowWidth_).range(0, 1e6).describe("Width in pixels of each arrow zone");
  t.field("label", &Selector::label_).describe("Text showing the selected entry; none: a Text on this object");
  // Registered by name, so a button binding can call them.
  t.op("Previous", &Selector::Previous);
  t.op("Next", &Selector::Next);
}

void Selector::setEntries(std::vector<std::string> entries) {
  entries_ = std::move(entries);
  // The empty case stands apart because std::clamp needs its upper bound not to be below the lower
  // one. The clamped index is not stored.
  index_ = entries_.empty() ? 0 : std::clamp(index_, 0, static_cast<int>(entries_.size()) - 1);
  show();
}

void Selector::setIndex(int index) {
  restored_ = true;  // an explicit choice wins over the saved one
  index_ = entries_.empty() ? 0 : std::clamp(index, 0, static_cast<int>(entries_.size()) - 1);
  if (!settingsKey_.empty()) stage().settings().setInt(settingsKey_, index_);
  show();
}

const std::string& Selector::currentEntry() const {
  static const std::string none;
  return index_ >= 0 && static_cast<size_t>(index_) < entries_.size() ? entries_[static_cast<size_t>(index_)] : none;
}

void Selector::Previous() { step(-1); }

void Selector::Next() { step(1); }

void Selector::step(int by) {
  // Without this, a step before the start-up would count from the default and overwrite the saved
  // position: with 3 saved, Next would store 1 and not 4.
  restore();
  if (entries_.empty()) return;
  int n = static_cast<int>(entries_.size());
  int next = index_ + by;
  // With 4 entries, -1 becomes 3 and 4 becomes 0. Without wrap, setIndex clamps, so the selection
  // stays at the end.
  if (wrap_) next = ((next % n) + n) % n;
  setIndex(next);
}

void Selector::onStart() { restore(); }

void Selector::restore() {
  if (restored_) return;
  restored_ = true;
  SettingsStore& store = stage().settings();
  int saved = !settingsKey_.empty() && store.hasKey(settingsKey_) ? store.getInt(settingsKey_) : index_;
  index_ = entries_.empty() ? 0 : std::clamp(saved, 0, static_cast<int>(entries_.size()) - 1);
  show();
}

void Selector::tapped(float x, float, const ScreenRect& rect) {
  float local = x - rect.x;
  // In a rectangle 400 wide with arrows of 80, 0 to 79 steps back, 320 and up steps on, and
  // between them nothing happens. If the zones overlap, the left one wins.
  if (local < arrowWidth_) Previous();
  else if (local >= rect.width - arrowWidth_) Next();
}

void Selector::show() {
  Text* label = label_.get();
  if (!label) label = getComponent<Text>();
  if (label) label->setText(currentEntry());
}

}  // namespace rt
