#pragma once
// Scenes for ItemScript tests, put together from the parts each test needs:
// the five slot strips (always), the close-up canvas, a place, the slot bar
// and a second ItemScript object. Every part's objects are bound to the
// ItemScript fields that name them.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Scripts/ItemScript.h"
#include "tests/support/TestSupport.h"

namespace item_fixture {

// Where the scenes put the strips: off every slot-table coordinate, so an
// untouched strip shows.
inline constexpr Vector3 kAuthored{7, 7, 0};
// A strip out of the way: its slot holds nothing any more.
inline constexpr Vector3 kEmpty{0, 0, 0};
inline Vector3 Held(float y) { return {-125, y, 0}; }
inline Vector3 Selected(float y) { return {-250, y, 0}; }

inline const std::vector<std::string> kBoxes = {"/slots/box01", "/slots/box02", "/slots/box03", "/slots/box04",
                                                "/slots/box05"};

// Every close-up picture, in field order.
inline const std::vector<std::string> kPictures = {
    "UpRedKagi", "UpMegane", "UpSalt",   "UpHitode", "UpHitodeKagi", "UpTonnkati",   "UpAmi",
    "UpTomato",  "UpMusi01", "UpMusi02", "UpTana01", "UpTana02",     "UpTomatoMemo", "UpHasami"};

class ItemScene {
 public:
  explicit ItemScene(std::string scene, Vector3 strips = kAuthored) : scene_(std::move(scene)), strips_(strips) {}

  // The close-up canvas at /canvas with these pictures under it.
  ItemScene& Canvas(bool shown, std::vector<std::string> pictures, std::set<std::string> hidden = {}) {
    canvas_ = true;
    canvasShown_ = shown;
    pictures_ = std::move(pictures);
    hiddenPictures_ = std::move(hidden);
    return *this;
  }
  // The place at /place: two animations, a cover, three items and a back
  // control; the ItemScript sits on it.
  ItemScene& Place(std::set<std::string> hidden) {
    place_ = true;
    hiddenPlace_ = std::move(hidden);
    return *this;
  }
  // The slot bar at /bar: five controls whose taps call OnClickItem01..05.
  // Without a place the ItemScript sits on the bar.
  ItemScene& Bar() {
    bar_ = true;
    return *this;
  }
  // A second ItemScript on /other, bound only to the first strip and its own
  // item1: the two share the counters, not their objects.
  ItemScene& SecondObject() {
    second_ = true;
    return *this;
  }

  std::string host() const { return place_ || !bar_ ? "/place" : "/bar"; }

  std::string Yaml() const {
    std::ostringstream y, fields;
    y << "scene: " << scene_ << "\nroot:\n  children:\n    - name: slots\n      children:\n";
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      y << "        - { name: box0" << n << ", pos: [" << strips_.x << ", " << strips_.y << "], size: [120, 120] }\n";
      fields << "            ItemBox0" << n << ": /slots/box0" << n << "\n";
    }
    if (canvas_) {
      y << "    - name: canvas\n" << (canvasShown_ ? "" : "      active: false\n") << "      children:\n";
      fields << "            ItemUpCanvas: /canvas\n";
      for (const auto& p : pictures_) {
        y << "        - { name: " << p << (hiddenPictures_.count(p) ? ", active: false" : "") << " }\n";
        fields << "            " << p << ": /canvas/" << p << "\n";
      }
    }
    if (place_ || !bar_) {
      y << "    - name: place\n";
      if (place_) {
        y << "      children:\n";
        for (const auto& [name, field] : kPlace) {
          y << "        - { name: " << name << (hiddenPlace_.count(name) ? ", active: false" : "") << " }\n";
          fields << "            " << field << ": /place/" << name << "\n";
        }
      }
      y << Controller(fields.str());
    }
    if (bar_) {
      y << "    - name: bar\n      children:\n";
      for (int i = 1; i <= 5; ++i)
        y << "        - { name: slot" << i << ", pos: [" << 140 * (i - 3) << ", -560], size: [120, 120], tap: "
          << "[ItemScript.OnClickItem0" << i << "] }\n";
      if (!place_) y << Controller(fields.str());
    }
    if (second_)
      y << "    - name: other\n      children:\n        - { name: item1 }\n"
        << Controller("            ItemBox01: /slots/box01\n            Item01Object: /other/item1\n");
    return y.str();
  }

 private:
  static constexpr std::pair<const char*, const char*> kPlace[] = {
      {"ani1", "AniObject01"},  {"ani2", "AniObject02"},  {"cover", "CaverItemOject"}, {"item1", "Item01Object"},
      {"item2", "Item02Object"}, {"item3", "Item03Object"}, {"back", "ItemBackButton"}};

  static std::string Controller(const std::string& fields) {
    return "      controllers:\n        - class: ItemScript\n          fields:\n" + fields +
           "          clips: [click, crumble]\n";
  }

  std::string scene_;
  Vector3 strips_;
  bool canvas_ = false, canvasShown_ = true, place_ = false, bar_ = false, second_ = false;
  std::vector<std::string> pictures_;
  std::set<std::string> hiddenPictures_, hiddenPlace_;
};

// A fixture with the scene loaded fresh for each test and its start-up logs
// taken; item() is the ItemScript on the scene's place (or bar).
class ItemTest : public ::testing::Test {
 protected:
  explicit ItemTest(const ItemScene& scene) : yaml_(scene.Yaml()), host_(scene.host()) {}
  void SetUp() override {
    testing_support::ResetRegistry();
    game.Load(yaml_);
    game.TakeLogs();
  }
  ItemScript& item() { return game.Get<ItemScript>(host_); }
  testing_support::TestGame game;

 private:
  std::string yaml_, host_;
};

}  // namespace item_fixture
