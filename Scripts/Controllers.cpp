/*
 * Collects the descriptions of the controller classes into one list, built on the first call and
 * returned by reference after that.
 */
#include "Scripts/Controllers.h"

#include "Scripts/AdmobScript.h"
#include "Scripts/BlueScript.h"
#include "Scripts/EndScript.h"
#include "Scripts/GreenScript.h"
#include "Scripts/HamonScript.h"
#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "Scripts/MenuScript.h"
#include "Scripts/QuitingScript.h"
#include "Scripts/RedScript.h"
#include "Scripts/RewardedAdsScript.h"
#include "Scripts/SaveLoadScript.h"
#include "Scripts/YellowScript.h"

const std::vector<const ClassInfo*>& ControllerClasses() {
  // Holds addresses, not copies, so an Info must return an object that outlives this list, as the
  // function-local static in BlueScript::Info does.
  static const std::vector<const ClassInfo*> classes = {
      &MainScript::Info(),   &ItemScript::Info(),        &RedScript::Info(),
      &BlueScript::Info(),   &YellowScript::Info(),      &HamonScript::Info(),
      &GreenScript::Info(),  &MenuScript::Info(),        &EndScript::Info(),
      &AdmobScript::Info(),  &RewardedAdsScript::Info(), &SaveLoadScript::Info(),
      &QuitingScript::Info(),
  };
  return classes;
}
