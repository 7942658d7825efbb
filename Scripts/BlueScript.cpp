#include "Scripts/BlueScript.h"

std::int32_t BlueScript::GetOnOff864Owari() { return OnOff864Owari; }
std::int32_t BlueScript::GetBlueOwari() { return BlueOwari; }
std::int32_t BlueScript::GetBlueMemo() { return BlueMemo02; }
std::int32_t BlueScript::GetHanmerAkeru() { return HanmerAkeru; }
std::int32_t BlueScript::GetSoutiCountDown() { return SoutiCountDown; }

const ClassInfo& BlueScript::Info() {
  using Self = BlueScript;
  static const ClassInfo info = ClassTable<Self>("BlueScript")
      VAR(OnOff864)
      VAR(OnOff864Owari)
      VAR(BlueBasho)
      VAR(BlueOwari)
      VAR(BlueMemo)
      VAR(BlueMemo02)
      VAR(Alfa00) VAR(Alfa01) VAR(Alfa02) VAR(Alfa03) VAR(Alfa04)
      VAR(Alfa05) VAR(Alfa06) VAR(Alfa07) VAR(Alfa08) VAR(Alfa09)
      VAR(AlfaX00) VAR(AlfaX01) VAR(AlfaX02) VAR(AlfaX03) VAR(AlfaX04)
      VAR(AlfaX05) VAR(AlfaX06) VAR(AlfaX07) VAR(AlfaX08) VAR(AlfaX09)
      VAR(HanmerAkeru)
      VAR(SoutiCountDown)
      VAR(Tontonton)
      VAR(TontontonAnser)
      .Build();
  return info;
}

BUILD_TABLE_AT_STARTUP(BlueScript)
