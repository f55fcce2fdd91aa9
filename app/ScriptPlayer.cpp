#include "app/ScriptPlayer.h"

#include <algorithm>
#include <numeric>

#include "runtime/Engine.h"
#include "runtime/base/Log.h"
#include "runtime/ui/UIControl.h"
#include "runtime/ui/UIRect.h"

namespace app {

namespace {
constexpr double kTimeSlack = 1e-6;  // script times are written to 6 decimals or better
constexpr int kPointer = rt::Input::kMousePointer;  // a script's one pointer

// True when g is on screen and a tap at its centre is caught by it or by the control it is part of (an arrow of a
// selector is a part of the selector): nothing covers it.
bool takesTapAtItsCentre(const std::vector<rt::UIElement>& shown, const rt::GameObject& g) {
  const auto* r = g.getComponent<rt::UIRect>();
  if (!r || !g.activeInHierarchy()) return false;
  const rt::ScreenRect rect = r->screenRect();
  const rt::GameObject* hit = rt::UI::hitTest(shown, rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f);
  for (const rt::Transform* t = &g.transform(); hit && t; t = t->parent())
    if (&t->gameObject() == hit) return true;
  return false;
}
}  // namespace

rt::GameObject* findNamed(rt::Engine& engine, const std::string& name) {
  if (name.find('/') == std::string::npos) {
    // A bare name may be shared by a hidden control (another mode's) and a shown one: the person means the one
    // on screen that a tap reaches, the first such in hierarchy order.
    const std::vector<rt::UIElement> shown = rt::UI::drawList(engine);
    rt::GameObject* onScreen = nullptr;
    engine.forEachObject([&](rt::GameObject& g) {
      if (!onScreen && g.name() == name && takesTapAtItsCentre(shown, g)) onScreen = &g;
    });
    return onScreen ? onScreen : engine.find(name);
  }
  rt::GameObject* exact = nullptr;
  rt::GameObject* tail = nullptr;
  engine.forEachObject([&](rt::GameObject& g) {
    if (exact) return;
    std::string p = g.path();
    if (p == name) exact = &g;
    else if (!tail && p.size() > name.size() && p.compare(p.size() - name.size(), name.size(), name) == 0 &&
             p[p.size() - name.size() - 1] == '/')
      tail = &g;
  });
  return exact ? exact : tail;
}

ScriptPlayer::ScriptPlayer(const std::vector<ScriptCommand>& script) : script_(script), order_(script.size()) {
  std::iota(order_.begin(), order_.end(), size_t{0});
  std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) { return script_[a].time < script_[b].time; });
}

void ScriptPlayer::play(rt::Engine& engine, double now, ScriptTarget& target) {
  releasing_.swap(pressedForAFrame_);
  while (!holds_.empty() && now + kTimeSlack >= holds_.top().at) {
    releasing_.push_back(holds_.top());
    holds_.pop();
  }
  std::sort(releasing_.begin(), releasing_.end(), [](const Release& a, const Release& b) { return a.seq < b.seq; });
  for (const Release& r : releasing_) target.releaseKey(r.key);
  releasing_.clear();

  due_.clear();
  while (next_ < order_.size() && script_[order_[next_]].time <= now + kTimeSlack) due_.push_back(order_[next_++]);
  std::sort(due_.begin(), due_.end());
  for (size_t i : due_) runCommand(engine, now, script_[i], target);
}

void ScriptPlayer::runCommand(rt::Engine& engine, double now, const ScriptCommand& c, ScriptTarget& target) {
  switch (c.kind) {
    case ScriptCommand::Kind::Tap:
    case ScriptCommand::Kind::Press:
    case ScriptCommand::Kind::Release: {
      rt::GameObject* g = findNamed(engine, c.name);
      const rt::UIRect* r = g ? g->getComponent<rt::UIRect>() : nullptr;
      // A hidden object (a closed panel, the close control of an ad that is not on screen) cannot be
      // tapped: a tap at its place would reach whatever is shown there instead.
      const char* why = !g ? nullptr : !r ? "has no on-screen control" : !g->activeInHierarchy() ? "is not shown" : nullptr;
      if (!g || why) {
        const bool release = c.kind == ScriptCommand::Kind::Release;
        const char* outcome = c.kind == ScriptCommand::Kind::Tap ? "; nothing is tapped"
                              : release                          ? "; the press is cancelled"
                                                                 : "; nothing is pressed";
        rt::Log::warning("script line " + std::to_string(c.line) + ": " +
                         (g ? "'" + echoed(c.name) + "' " + why : "no object '" + echoed(c.name) + "'") + outcome);
        // What the script pressed still ends.
        if (release) target.cancelPress(kPointer);
        return;
      }
      rt::ScreenRect rect = r->screenRect();
      const float x = rect.x + rect.width * 0.5f, y = rect.y + rect.height * 0.5f;
      if (c.kind == ScriptCommand::Kind::Tap) target.tap(x, y, rt::Handle<rt::GameObject>(g), c.name);
      else if (c.kind == ScriptCommand::Kind::Press) target.press(x, y, rt::Handle<rt::GameObject>(g), c.name, kPointer);
      else target.release(x, y, c.name, kPointer);
      return;
    }
    case ScriptCommand::Kind::PressAt: target.press(c.x, c.y, {}, "", kPointer); return;
    case ScriptCommand::Kind::ReleaseAt: target.release(c.x, c.y, "", kPointer); return;
    case ScriptCommand::Kind::Cancel: target.cancelPress(kPointer); return;
    case ScriptCommand::Kind::TapAt: target.tap(c.x, c.y, {}, ""); return;
    case ScriptCommand::Kind::Key:
      target.pressKey(c.key);
      pressedForAFrame_.push_back({now, presses_++, c.key});
      return;
    case ScriptCommand::Kind::Hold:
      target.pressKey(c.key);
      holds_.push({now + c.seconds, presses_++, c.key});
      return;
    case ScriptCommand::Kind::Screenshot: target.screenshot(c.name); return;
    case ScriptCommand::Kind::Gif: target.gif(c.name, c.seconds); return;
    case ScriptCommand::Kind::Quit: target.quit(); return;
  }
}

}  // namespace app
