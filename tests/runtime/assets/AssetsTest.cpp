// The asset cache's clips: decoded at first use, within one budget of decoded samples that the clips in use share.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/assets/Assets.h"
#include "runtime/audio/AudioClip.h"
#include "runtime/base/Log.h"
#include "tests/support/SceneTestSupport.h"

namespace {

// A cache over a scratch folder whose clips decode (by a stand-in decoder) to as many samples as the table says.
struct BudgetedClips {
  explicit BudgetedClips(int64_t budget) {
    for (const auto& [path, samples] : sizes) folder.write(path, "a clip");
    assets.setClipBudget(budget);
    assets.setClipLoader([this](const std::string& path, const std::filesystem::path&, std::string&) {
      decodes.push_back(path);
      return std::make_shared<const rt::AudioClip>(path, std::vector<float>(sizes.at(path), 0.0f), 1, 8000);
    });
  }
  rt::ClipRef clip(const std::string& path) {
    std::string error;
    rt::ClipRef c = assets.clip(path, error);
    EXPECT_TRUE(c) << error;
    return c;
  }

  std::map<std::string, size_t> sizes = {{"clips/a.wav", 400}, {"clips/b.wav", 400}, {"clips/c.wav", 400},
                                         {"clips/d.wav", 400}, {"clips/whole.wav", 1000}, {"clips/over.wav", 1001}};
  scenetest::AssetsFolder folder;
  rt::Assets assets{folder.root()};
  std::vector<std::string> decodes;
};

TEST(ClipBudget, ClipsInUseShareTheBudgetAndWhatNothingHoldsGivesWay) {
  BudgetedClips cache(1000);
  rt::LogCapture log;
  rt::ClipRef a = cache.clip("clips/a.wav"), b = cache.clip("clips/b.wav"), c = cache.clip("clips/c.wav");
  EXPECT_TRUE(cache.decodes.empty()) << "decoded at first use, not when named";
  EXPECT_EQ(a->samples().size(), 400u);
  EXPECT_EQ(b->samples().size(), 400u);
  EXPECT_EQ(cache.assets.decodedSamples(), 800);

  // Over the budget while a and b are in use: refused, with one error naming the clip and the budget.
  EXPECT_TRUE(c->samples().empty());
  EXPECT_NE(c->error().find("sound clip 'clips/c.wav' is over the decoded-sound budget"), std::string::npos)
      << c->error();
  ASSERT_EQ(log.count(rt::LogLevel::Error), 1);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "would take the clips in use to 1200 samples, and they share at most 1000"),
            1)
      << log.at(rt::LogLevel::Error)[0];
  EXPECT_EQ(cache.assets.decodedSamples(), 800);

  // A clip nothing but the cache holds stays cached while there is room ...
  std::weak_ptr<const rt::AudioClip> gone = a;
  a.reset();
  EXPECT_EQ(cache.clip("clips/a.wav"), gone.lock());
  EXPECT_EQ(cache.assets.decodedSamples(), 800);
  // ... and is freed when another needs the room.
  rt::ClipRef d = cache.clip("clips/d.wav");
  EXPECT_EQ(d->samples().size(), 400u);
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(cache.assets.decodedSamples(), 800);

  // The refused clip, once nothing holds it, is tried afresh and fits where b was.
  c.reset();
  b.reset();
  rt::ClipRef again = cache.clip("clips/c.wav");
  EXPECT_EQ(again->samples().size(), 400u);
  EXPECT_TRUE(again->error().empty());
  EXPECT_EQ(cache.decodes, (std::vector<std::string>{"clips/a.wav", "clips/b.wav", "clips/c.wav", "clips/d.wav",
                                                     "clips/c.wav"}));
  EXPECT_EQ(log.count(rt::LogLevel::Error), 1);
}

TEST(ClipBudget, OneClipMayTakeTheWholeBudgetAndNoMore) {
  BudgetedClips cache(1000);
  rt::LogCapture log;
  EXPECT_EQ(cache.clip("clips/over.wav")->samples().size(), 0u);
  EXPECT_EQ(log.count(rt::LogLevel::Error, "sound clip 'clips/over.wav' is over the decoded-sound budget"), 1);
  EXPECT_EQ(cache.clip("clips/whole.wav")->samples().size(), 1000u);
  EXPECT_EQ(cache.assets.decodedSamples(), 1000);
  EXPECT_EQ(log.count(rt::LogLevel::Error), 1);
}

}  // namespace
