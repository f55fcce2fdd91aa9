// Values that their copies share (SharedConst, SharedString, and curves built on them; CopyOnWrite): a copy reaches
// the same storage, replacing or writing one holder leaves the others as they were, and the value goes with its last
// holder.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "runtime/base/CopyOnWrite.h"
#include "runtime/base/Curve.h"
#include "runtime/base/SharedConst.h"
#include "runtime/base/SharedString.h"

namespace {

// Tells whether values are shared and freed by counting live instances through an int the test
// owns: a leak leaves the count above zero, a double free takes it below. Counted joins the count
// in its constructors, the move included, and Setting does so only while it has a counter. The
// tests compare addresses to prove sharing, then replace or write one holder and read the others.
// The counter is declared outside the block with the holders, so that it can still be read after
// the last of them is gone.
struct Counted {
  int* alive;
  explicit Counted(int* a) : alive(a) { ++*alive; }
  Counted(const Counted& o) : alive(o.alive) { ++*alive; }
  Counted(Counted&& o) noexcept : alive(o.alive) { ++*alive; }
  ~Counted() { --*alive; }
};

// A value a holder can make by itself (CopyOnWrite reads an empty holder as one), counted while it carries a count.
struct Setting {
  // Null in a default-made Setting, which is therefore not counted and needs the checks in the
  // copy constructor and the destructor.
  int* alive = nullptr;
  int value = 0;
  Setting() = default;
  explicit Setting(int* a) : alive(a) { ++*alive; }
  Setting(const Setting& o) : alive(o.alive), value(o.value) {
    if (alive) ++*alive;
  }
  // A memberwise assignment would overwrite alive without adjusting either count, so the balance
  // at the end would mean nothing.
  Setting& operator=(const Setting&) = delete;
  ~Setting() {
    if (alive) --*alive;
  }
};

}  // namespace

TEST(SharedTextTest, TheValueGoesWithItsLastHolderWhateverTheOrderOfCopiesMovesAndAssignments) {
  int alive = 0;
  {
    // The temporary counts itself too and takes itself off at the end of this statement, which
    // leaves 1 for the value in the holder.
    rt::SharedConst<Counted> a{Counted(&alive)};
    EXPECT_EQ(alive, 1);
    rt::SharedConst<Counted> b = a;
    EXPECT_EQ(b.get(), a.get()) << "a copy shares the value";
    rt::SharedConst<Counted> c = std::move(a);
    EXPECT_FALSE(a) << "moved from: holds nothing";
    EXPECT_EQ(c.get(), b.get());
    // Drops b's share by assigning an empty holder. The value stays because c took over a's share
    // in the move.
    b = rt::SharedConst<Counted>();
    EXPECT_EQ(alive, 1) << "one holder is left";
    const rt::SharedConst<Counted>& self = c;
    c = self;  // assigning a holder to itself keeps the value
    EXPECT_EQ(alive, 1);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->alive, &alive);
  }
  EXPECT_EQ(alive, 0) << "the last holder freed the value, once";
}

TEST(SharedTextTest, CopiesOfTextShareItsCharactersAndRenamingOneLeavesTheOthers) {
  rt::SharedString name("Block");
  rt::SharedString copy = name;
  EXPECT_EQ(&copy.str(), &name.str()) << "one text for both";
  copy = std::string("Other");
  EXPECT_EQ(name.str(), "Block");
  EXPECT_EQ(copy.str(), "Other");
  EXPECT_TRUE(rt::SharedString("Other") == copy) << "equal by characters, apart in memory";
  EXPECT_FALSE(name == copy);

  // One holder never had a text and the other was given an empty one; they must read and compare
  // alike.
  const rt::SharedString none, fromEmpty(std::string{});
  EXPECT_TRUE(none.empty() && fromEmpty.empty());
  EXPECT_EQ(none.str(), "");
  EXPECT_TRUE(none == fromEmpty);
}

TEST(SharedTextTest, ACopiedCurveSharesItsKeysAndEvaluatesAsTheOriginal) {
  const rt::Curve line = rt::Curve::linear(0, 1, 1, 3);
  const rt::Curve copy = line;
  EXPECT_EQ(&copy.keys(), &line.keys());
  EXPECT_EQ(copy.evaluate(0.5f), line.evaluate(0.5f));
  EXPECT_TRUE(copy == line);
  EXPECT_EQ(sizeof(rt::Curve), sizeof(void*)) << "a block keeps six curves: each is one pointer";
  rt::Curve replaced = copy;
  replaced = rt::Curve::constant(4);
  EXPECT_EQ(line.evaluate(1), 3.0f);
  EXPECT_EQ(replaced.evaluate(1), 4.0f);
}

TEST(SharedTextTest, AWriteThroughOneCopyOnWriteHolderGivesItsOwnValueAndLeavesTheOthers) {
  int alive = 0;
  {
    rt::CopyOnWrite<Setting> a{Setting(&alive)};
    rt::CopyOnWrite<Setting> b = a, c = a;
    EXPECT_TRUE(b.sharesWith(a) && c.sharesWith(a));
    EXPECT_EQ(&*b, &*a) << "copies read one value";
    EXPECT_EQ(alive, 1);
    // edit finds the value shared by three holders and gives b a copy to write: the count goes
    // from 1 to 2, with a and c still on the first value.
    b.edit().value = 5;
    EXPECT_FALSE(b.sharesWith(a)) << "written while shared: a value of its own";
    EXPECT_EQ(b->value, 5);
    EXPECT_EQ(a->value, 0);
    EXPECT_EQ(c->value, 0);
    EXPECT_TRUE(c.sharesWith(a)) << "the others still share theirs";
    EXPECT_EQ(alive, 2);
    const Setting* own = &*b;
    b.edit().value = 6;
    EXPECT_EQ(&*b, own) << "a value no other holder reads is written in place";
    // With b already apart, letting go of a leaves c alone on the first value, so the next edit
    // needs no copy and the count stays at 2.
    a = rt::CopyOnWrite<Setting>();
    c.edit().value = 7;
    EXPECT_EQ(alive, 2) << "the last holder of the first value writes it in place";
    rt::CopyOnWrite<Setting> moved = std::move(c);
    EXPECT_EQ(moved->value, 7);
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0) << "each value went with its last holder";
}

TEST(SharedTextTest, AnEmptyCopyOnWriteHolderReadsTheDefaultValueAndFirstWriteMakesIt) {
  struct Settings {
    float time = 1.5f;
    bool on = true;
  };
  rt::CopyOnWrite<Settings> none, other;
  EXPECT_EQ(none->time, 1.5f);
  EXPECT_TRUE(none->on);
  EXPECT_TRUE(none.sharesWith(other)) << "neither holds a value";
  // The first write starts from the defaults, so time still reads 1.5 although only on was set.
  none.edit().on = false;
  EXPECT_FALSE(none->on);
  EXPECT_EQ(none->time, 1.5f);
  EXPECT_TRUE(other->on) << "the default every empty holder reads is not written";
  EXPECT_EQ(sizeof(rt::CopyOnWrite<Settings>), sizeof(void*));
}
