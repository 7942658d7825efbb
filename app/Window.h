#pragma once
// The window lives in its own executable beside this one, so that a run
// without a window never loads SDL and its libraries.

// Replaces this process with the windowed game, same arguments, same process
// id. Returns only when that fails: the exit status to give up with.
int RunWindowed(char** argv);
