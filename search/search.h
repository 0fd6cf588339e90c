// The search anywhere: a window that finds operators by any part of their text.
#pragma once

// The search window, opened by F3 or Ctrl-F on the main menu and in the six guide look-ups.
void TAB_TEXTO();
