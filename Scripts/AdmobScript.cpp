#include "Scripts/AdmobScript.h"

#include <string>

const ClassInfo& AdmobScript::Info() {
  using Self = AdmobScript;
  static const ClassInfo info = ClassTable<Self>("AdmobScript")
      .Opaque("_bannerView",
              [] { return std::string(_bannerView ? "banner" : "none"); },
              [] { _bannerView = nullptr; })
      VAR(requNo)
      .Build();
  return info;
}

BUILD_TABLE_AT_STARTUP(AdmobScript)
