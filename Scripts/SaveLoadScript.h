#pragma once

#include <cstdint>
#include <span>

#include "platform/Controller.h"

// Moves the persisted counters between the progress registry and the store:
// the restore when the game scene starts, and the save-all routine.
class SaveLoadScript : public Controller {
 public:
  // One persisted counter and the key it is stored under.
  struct SavedCounter {
    const char* key;
    std::int32_t* counter;
  };

  // The values the game itself writes under a key, low to high, and the one
  // read in place of any other: a value outside them is a damaged store
  // (the handlers test exact values, so it would disable both branches).
  struct KnownValues {
    const char* key;
    std::int32_t low;
    std::int32_t high;
    std::int32_t safe;
    // Where no one value can serve: the value the other counters imply,
    // read once every known value is restored.
    std::int32_t (*implied)() = nullptr;
  };

  // The strips of inventory slots 1 to 5.
  UiRect ItemBox01;
  UiRect ItemBox02;
  UiRect ItemBox03;
  UiRect ItemBox04;
  UiRect ItemBox05;

  // The restore: every key into its counter (a value the game never writes
  // is rejected and read as its safe value), then the held items laid out.
  void Start();

  // Writes every persisted counter under its key, then flushes the store.
  static void SaveAll();

  // The persisted counters, in the order the restore reads and save-all writes.
  static std::span<const SavedCounter> Keys();
  // Each key's known values, in the order of Keys().
  static std::span<const KnownValues> Values();

  static const ClassInfo& Info();
};
