#include "Scripts/EndScript.h"

#include "platform/SceneManager.h"

void EndScript::NextScene() { SceneManager::LoadScene("Maine01"); }

const ClassInfo& EndScript::Info() {
  using Self = EndScript;
  static const ClassInfo info = ClassTable<Self>("EndScript")
      HANDLER(NextScene)
      VAR(DeruTori)
      VAR(MojiDeru)
      VAR(OpenOrClose)
      .Build();
  return info;
}

BUILD_TABLE_AT_STARTUP(EndScript)
