// The ripple controller, and its request kept apart from the yellow room's.

#include <gtest/gtest.h>

#include <string>

#include "Scripts/HamonScript.h"
#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "Scripts/YellowScript.h"
#include "tests/support/YellowFixture.h"

namespace {

using yellow_fixture::Lines;

// Treats a ripple as two steps: OnClickHamon raises its class's static OnOffHamon, and the next
// frame places the ripple at the pointer and lowers the flag. Objects under /h belong to
// HamonScript and those under /y to YellowScript, so looking at both shows that neither class
// serves the other's request.
class Ripples : public yellow_fixture::YellowTest {
 protected:
  HamonScript& hamon() { return game.Get<HamonScript>(); }
  // Canvas x is the pointer's x minus 360 and canvas y is 640 minus its y, so (160, 1000) lands on
  // (-200, -360).
  void FrameWithPointer(float x, float y) {
    engine::FrameInput in;
    in.pointer = engine::Vec2{x, y};
    game.engine->Frame(in, 1.0f / 60.0f);
  }
};

TEST_F(Ripples, EachClassPlacesOnlyItsOwnRipple) {
  MainScript::YellowOpenCloseNo = 2;
  hamon().OnClickHamon();
  EXPECT_EQ(HamonScript::OnOffHamon, 1);
  EXPECT_EQ(YellowScript::OnOffHamon, 0);
  EXPECT_EQ(MainScript::YellowOpenCloseNo, 2) << "only the pond's tap resets the door count";
  EXPECT_TRUE(game.TakeLogs().empty());
  FrameWithPointer(160, 1000);  // canvas (-200, -360)
  EXPECT_TRUE(game.Active("/h/HamonObject"));
  EXPECT_EQ(game.Pos("/h/HamonRect"), (Vector3{-200, -360, 0}));
  EXPECT_FALSE(Shown("HamonObject"));
  EXPECT_EQ(game.Pos("/y/HamonRect"), yellow_fixture::kAuthored);
  // The logged flag is already 0, so the request is cleared before the line is written.
  EXPECT_EQ(game.TakeLogs(), (Lines{"OnOffHamon0HamonPosition.x-200HamonPosition.y-360"}));

  yellow().OnClickHamon();
  EXPECT_EQ(HamonScript::OnOffHamon, 0);
  FrameWithPointer(360, 640);
  EXPECT_TRUE(Shown("HamonObject"));
  EXPECT_EQ(game.Pos("/y/HamonRect"), (Vector3{0, 0, 0}));
  EXPECT_EQ(game.Pos("/h/HamonRect"), (Vector3{-200, -360, 0})) << "the other class's ripple stays";
}

TEST_F(Ripples, NetInHandMakesNoRipple) {
  // With the net's counter at 2, the selected state, the click raises no request and the frame has
  // nothing to place.
  ItemScript::BlueAmiToru = 2;
  hamon().OnClickHamon();
  EXPECT_EQ(HamonScript::OnOffHamon, 0);
  FrameWithPointer(100, 100);
  EXPECT_FALSE(game.Active("/h/HamonObject"));
  EXPECT_TRUE(game.TakeLogs().empty());
}

TEST_F(Ripples, EndOfTheRippleHidesIt) {
  hamon().OnClickHamon();
  FrameWithPointer(100, 100);
  ASSERT_TRUE(game.Active("/h/HamonObject"));
  hamon().HamonFalse();
  EXPECT_FALSE(game.Active("/h/HamonObject"));
}

TEST_F(Ripples, AHiddenControllerLeavesTheRequestPending) {
  // The direct call still raises the flag, but an inactive controller gets no frame, so the
  // request waits at 1 until the node is active again.
  game.Node("/h").active = false;
  hamon().OnClickHamon();
  FrameWithPointer(100, 100);
  EXPECT_EQ(HamonScript::OnOffHamon, 1);
  game.Node("/h").active = true;
  FrameWithPointer(100, 100);
  EXPECT_EQ(HamonScript::OnOffHamon, 0);
  EXPECT_TRUE(game.Active("/h/HamonObject"));
}

}  // namespace
