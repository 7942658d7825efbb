#pragma once
// Engine internals. Controllers reach the engine only through the narrow
// interface headers in platform/.
#ifdef ESCAPE_CONTROLLER_CODE
#error "controller code may include only the narrow interface headers of platform/"
#endif
