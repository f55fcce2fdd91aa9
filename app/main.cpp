// Until the app's scenes exist: a short headless demo of the runtime that prints what it does.
#include <cstdio>

#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/Reflection.h"

namespace {
class Ticker : public rt::Component {
 public:
  static void Reflect(rt::TypeBuilder<Ticker>& t) { t.name("Ticker"); }

 protected:
  void onStart() override { startRoutine(run()); }
  rt::Routine run() {
    for (int i = 1; i <= 3; ++i) {
      rt::Log::info("tick " + std::to_string(i) + " at game time " + std::to_string(rt::Time::time()));
      co_await rt::WaitSeconds{0.5f};
    }
    rt::Log::info("demo done after " + std::to_string(rt::Engine::current().frameCount()) + " frames");
  }
};
}  // namespace

int main() {
  rt::Engine engine;
  engine.createObject("Ticker").addComponent<Ticker>();
  engine.run(100);
  return 0;
}
