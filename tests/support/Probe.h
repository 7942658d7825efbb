/*
 * A test controller whose handlers mostly append their names to one static list, so a test can
 * compare the order in which the engine called them, while a few act on the platform's services
 * instead. Info hands out the table of fields, variables and handlers.
 */
#pragma once
// A controller for engine tests: records every handler call in order.

#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Controller.h"
#include "platform/Debug.h"
#include "platform/PrefsStore.h"
#include "platform/SceneManager.h"

class Probe : public Controller {
 public:
  SceneObject Target;
  SceneObject Other;
  UiRect Rect;
  SoundSet audioClip;

  // Shared by all instances and not listed under VAR; nothing in this class empties it.
  static inline std::vector<std::string> calls;
  static inline std::int32_t Counter = 7;
  static inline std::string Text = "start";
  static inline bool Flag = false;

  void Start() { audioClip.Attach(); calls.push_back("Start"); }
  void Update() { calls.push_back("Update"); }
  void A() { calls.push_back("A"); }
  void B() { calls.push_back("B"); }
  void HideTarget() { calls.push_back("HideTarget"); Target.SetActive(false); }
  void ShowTarget() { calls.push_back("ShowTarget"); Target.SetActive(true); }
  void Load() { calls.push_back("Load"); }
  // A is asked for by name, half a second after Later is recorded.
  void Later() { calls.push_back("Later"); Invoke("A", 0.5f); }
  void Sound() { audioClip.Play(1); }
  void Say() { Debug::Log("Counter----" + std::to_string(Counter)); }
  void Store() { PrefsStore::SetInt("CounterSave", Counter); }
  void Quit() { Application::Quit(); }
  void GoNowhere() { SceneManager::LoadScene("NoSuchScene"); }

  static const ClassInfo& Info() {
    using Self = Probe;
    // Built once, on the first call; a new handler needs an entry here besides its method.
    static const ClassInfo info = ClassTable<Self>("Probe")
        FIELD(Target) FIELD(Other) FIELD(Rect) CLIPS(audioClip, 2)
        VAR(Counter) VAR(Text) VAR(Flag)
        HANDLER(A) HANDLER(B) HANDLER(HideTarget) HANDLER(ShowTarget) HANDLER(Load) HANDLER(Later) HANDLER(Sound) HANDLER(Say) HANDLER(Store) HANDLER(Quit) HANDLER(GoNowhere)
        .OnCreate(&Self::Start)
        .OnFrame(&Self::Update)
        .Build();
    return info;
  }
};
