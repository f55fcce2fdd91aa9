#pragma once
// A horizontal selector: shows one of its entries, with an arrow zone at
// each end of its rectangle (arrowWidth pixels wide) that steps to the
// previous or next entry. The selected position (0 for the first entry) is
// saved as an integer under settingsKey on every step and read back at
// start-up (or at the first step, when a tap comes before the start-up); an
// empty key saves nothing. A saved position outside the entries is shown
// clamped but not rewritten until the next step.
#include <string>
#include <vector>

#include "runtime/core/Handle.h"
#include "runtime/core/ReflectFwd.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/UIControl.h"

namespace rt {

/// Steps through a list of entries and keeps the selected position in the settings store.
class Selector : public UIControl {
 public:
  static void Reflect(TypeBuilder<Selector>& t);
  /// The entries shown, in order.
  const std::vector<std::string>& entries() const { return entries_; }
  /// Replaces the entries (the selection is clamped to them).
  void setEntries(std::vector<std::string> entries);
  /// The selected position (0 when there are no entries).
  int index() const { return index_; }
  /// Selects a position, clamped to the entries, and saves it.
  void setIndex(int index);
  /// The selected entry ("" when there are none).
  const std::string& currentEntry() const;
  /// The settings key the position is saved under ("" saves nothing).
  const std::string& settingsKey() const { return settingsKey_; }
  /// Sets the settings key.
  void setSettingsKey(std::string key) { settingsKey_ = std::move(key); }
  /// Steps to the previous entry (wrapping from the first to the last when wrap is set).
  void Previous();
  /// Steps to the next entry (wrapping from the last to the first when wrap is set).
  void Next();
  /// Width in pixels of each arrow zone.
  float arrowWidth() const { return arrowWidth_; }
  /// True while the selector is active and enabled.
  bool catchesTaps() const override { return true; }

 protected:
  void onStart() override;
  void tapped(float x, float y, const ScreenRect& rect) override;

 private:
  void step(int by);
  void restore();
  void show();

  std::vector<std::string> entries_;
  std::string settingsKey_;
  int index_ = 0;
  bool wrap_ = true;
  float arrowWidth_ = 80;
  Handle<Text> label_;
  bool restored_ = false;  // the saved position has been read (a tap can come before the start-up)
};

}  // namespace rt
