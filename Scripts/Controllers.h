#pragma once

#include <vector>

#include "platform/Controller.h"

// Every controller class, in the order of the progress registry's tables.
const std::vector<const ClassInfo*>& ControllerClasses();
