// Compiled as controller code: must fail, the engine's headers are out of its reach.
#include "platform/core/Engine.h"
