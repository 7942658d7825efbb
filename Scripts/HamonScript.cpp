#include "Scripts/HamonScript.h"

const ClassInfo& HamonScript::Info() {
  using Self = HamonScript;
  static const ClassInfo info = ClassTable<Self>("HamonScript")
      VAR(OnOffHamon)
      .Build();
  return info;
}

BUILD_TABLE_AT_STARTUP(HamonScript)
