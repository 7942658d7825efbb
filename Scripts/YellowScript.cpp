#include "Scripts/YellowScript.h"

std::int32_t YellowScript::GetYellowPaneOwari() { return YellowPaneOwari; }
std::int32_t YellowScript::GetAmiKaisuu() { return AmiKaisuu; }

const ClassInfo& YellowScript::Info() {
  using Self = YellowScript;
  static const ClassInfo info = ClassTable<Self>("YellowScript")
      VAR(YellowBasho)
      VAR(Yellow01) VAR(Yellow02) VAR(Yellow03) VAR(Yellow04) VAR(Yellow05)
      VAR(Yellow01X) VAR(Yellow02X) VAR(Yellow03X) VAR(Yellow04X) VAR(Yellow05X)
      VAR(YellowPaneOwari)
      VAR(OnOffHamon)
      VAR(AmiKaisuu)
      .Build();
  return info;
}

BUILD_TABLE_AT_STARTUP(YellowScript)
