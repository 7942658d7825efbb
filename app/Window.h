#pragma once
// The window lives in a module beside this executable, loaded only when a
// window is wanted, so that a run without one never loads SDL and its
// libraries.

// Loads the windowed game and runs it with this command line, in this
// process. Its exit status; 2 when it cannot be loaded.
int RunWindowed(int argc, char** argv);
