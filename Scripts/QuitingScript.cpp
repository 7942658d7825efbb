/*
 * Opens the quit panel on the Back key, which Android reports as Escape, and leaves the game only
 * after the player confirms.
 */
#include "Scripts/QuitingScript.h"

#include "Scripts/SaveLoadScript.h"
#include "platform/Application.h"
#include "platform/Input.h"

void QuitingScript::Update() {
  if (Application::platform() != RuntimePlatform::Android) return;
  if (Input::GetKeyDown(KeyCode::Escape)) QPanel();
}

void QuitingScript::QPanel() { QuitPanel.SetActive(true); }

// Saving comes first, because progress must be written before the application is told to quit.
void QuitingScript::OnClickQB() {
  SaveLoadScript::SaveAll();
  Application::Quit();
}

void QuitingScript::OnClickNoB() { QuitPanel.SetActive(false); }

const ClassInfo& QuitingScript::Info() {
  using Self = QuitingScript;
  static const ClassInfo info = ClassTable<Self>("QuitingScript")
      FIELD(QuitPanel)
      HANDLER(QPanel)
      HANDLER(OnClickQB)
      HANDLER(OnClickNoB)
      .OnFrame(&Self::Update)
      .Build();
  return info;
}
