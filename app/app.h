// Start-up and the main menu.
#pragma once

namespace rt {
class IndexedFile;
}

// The main procedure: opens the data files and runs the main menu; returns the exit status.
int MAIN_PROCEDURE();
void G_OPENFILES();
void G_OPENFILES2(rt::IndexedFile& file);
void BASEDATOS();
