#include "Scripts/RedScript.h"

std::int32_t RedScript::GetRedKaidanOwari() { return RedKaidanOwari; }

const ClassInfo& RedScript::Info() {
  using Self = RedScript;
  static const ClassInfo info = ClassTable<Self>("RedScript")
      VAR(RedBasho)
      VAR(NCx) VAR(ECx) VAR(SCx) VAR(WCx)
      VAR(NCNo) VAR(ECNo) VAR(SCNo) VAR(WCNo)
      VAR(NIconx) VAR(EIconx) VAR(SIconx) VAR(WIconx)
      VAR(NIconNo) VAR(EIconNo) VAR(SIconNo) VAR(WIconNo)
      VAR(RedKaidanOwari)
      .Build();
  return info;
}

BUILD_TABLE_AT_STARTUP(RedScript)
