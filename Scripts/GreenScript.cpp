#include "Scripts/GreenScript.h"

std::int32_t GreenScript::GetGreenKagiOpen() { return GreenKagiOpen; }
std::int32_t GreenScript::GetHanmerHasiraOwari() { return HanmerHasiraOwari; }

const ClassInfo& GreenScript::Info() {
  using Self = GreenScript;
  static const ClassInfo info = ClassTable<Self>("GreenScript")
      VAR(GreenBasho)
      VAR(GreenKagiOpen)
      VAR(SwtchNo00) VAR(SwtchNo01) VAR(SwtchNo02) VAR(SwtchNo03)
      VAR(SwtchNo04) VAR(SwtchNo05) VAR(SwtchNo06)
      VAR(SwtchX00) VAR(SwtchX01) VAR(SwtchX02) VAR(SwtchX03)
      VAR(SwtchX04) VAR(SwtchX05) VAR(SwtchX06)
      VAR(Hanmer)
      VAR(Hasira)
      VAR(HanmerX)
      VAR(HasiraX)
      VAR(HanmerHasiraOwari)
      VAR(HanmerHasiraInput)
      VAR(HanmerHasiraAnser)
      .Build();
  return info;
}

BUILD_TABLE_AT_STARTUP(GreenScript)
