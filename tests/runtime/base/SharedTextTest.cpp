// Values that their copies share (SharedConst, SharedString, and curves built on them): a copy reaches the same
// storage, replacing one holder leaves the others as they were, and the value goes with its last holder.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "runtime/base/Curve.h"
#include "runtime/base/SharedConst.h"
#include "runtime/base/SharedString.h"

namespace {

struct Counted {
  int* alive;
  explicit Counted(int* a) : alive(a) { ++*alive; }
  Counted(const Counted& o) : alive(o.alive) { ++*alive; }
  Counted(Counted&& o) noexcept : alive(o.alive) { ++*alive; }
  ~Counted() { --*alive; }
};

}  // namespace

TEST(SharedTextTest, TheValueGoesWithItsLastHolderWhateverTheOrderOfCopiesMovesAndAssignments) {
  int alive = 0;
  {
    rt::SharedConst<Counted> a{Counted(&alive)};
    EXPECT_EQ(alive, 1);
    rt::SharedConst<Counted> b = a;
    EXPECT_EQ(b.get(), a.get()) << "a copy shares the value";
    rt::SharedConst<Counted> c = std::move(a);
    EXPECT_FALSE(a) << "moved from: holds nothing";
    EXPECT_EQ(c.get(), b.get());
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
