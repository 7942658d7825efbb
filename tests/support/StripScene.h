#pragma once
// An item slot as the inventory draws one: a 125 x 125 window (a mask,
// anchored at its top-left corner) over a strip of 3 x 15 cells of 125 units,
// the strip placed at (x, y) and cell (column c, row r) filled with fill(c, r).

#include <functional>
#include <sstream>
#include <string>

inline std::string SlotStripScene(float x, float y, const std::function<std::string(int c, int r)>& fill) {
  std::ostringstream s;
  s << "scene: T\nroot:\n  children:\n"
    << "    - { name: bg, size: [720, 1280], draw: { shape: rect, fill: \"#000000\" } }\n"
    << "    - name: window\n      pos: [-62.5, 62.5]\n      size: [125, 125]\n      pivot: [0, 1]\n      mask: true\n"
    << "      children:\n        - name: strip\n          pos: [" << x << ", " << y << "]\n"
    << "          size: [375, 1875]\n          pivot: [0, 1]\n          children:\n";
  for (int r = 0; r < 15; ++r)
    for (int c = 0; c < 3; ++c)
      s << "            - { name: c" << c << "_" << r << ", pos: [" << 125 * c << ", " << -125 * r
        << "], size: [125, 125], pivot: [0, 1], draw: { shape: rect, fill: \"" << fill(c, r) << "\" } }\n";
  return s.str();
}
