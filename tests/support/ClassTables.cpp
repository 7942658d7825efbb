// Every test process builds the class tables first thing in main, as the
// game does: what they record as class initial values is what the classes
// declare, not what a test set before its first look at a table.

#include <gtest/gtest.h>

#include "Scripts/Controllers.h"

namespace {

class BuildClassTables : public testing::Environment {
 public:
  void SetUp() override { ControllerClasses(); }
};

// Only the registration runs before main; the tables are built in SetUp.
[[maybe_unused]] testing::Environment* const kBuildClassTables =
    testing::AddGlobalTestEnvironment(new BuildClassTables);

}  // namespace
