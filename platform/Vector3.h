/*
 * Holds three floats, zero by default, compared member by member.
 */
#pragma once

struct Vector3 {
  float x = 0;
  float y = 0;
  float z = 0;
  friend bool operator==(const Vector3&, const Vector3&) = default;
};
