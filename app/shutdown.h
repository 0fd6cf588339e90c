// The end of the program: the data files stay open for the whole run and are closed here.
#pragma once

// Closes GRADIO, FECHA and ESTADIST (those that are open).
void close_data_files();
