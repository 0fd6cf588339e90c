// The ten items of the main menu as its table gives them (position, text, normal and highlight
// colour): the expectation of the main-menu tests, and the engine tests' realistic menu.
#pragma once

#include <vector>

#include "runtime/screen/window.h"

namespace rt::test {

inline std::vector<MenuItem> main_menu_items() {
    return {{6, 38, "DISTINTIVO", 0x1B, 0x71},
            {8, 38, "SUFIJO", 0x1B, 0x71},
            {10, 38, "NOMBRE", 0x1B, 0x71},
            {12, 38, "APELLIDO", 0x1B, 0x71},
            {14, 38, "COMUNA", 0x1B, 0x71},
            {16, 38, "RADIOCLUB", 0x1B, 0x71},
            {18, 35, "ESTADISTICAS", 0x1E, 0x61},
            {20, 33, "ACTUALIZACIONES", 0x1E, 0x74},
            {22, 30, "IMPRIMIR GUIA DE RADIO", 0x1E, 0x61},
            {24, 36, "TERMINAR", 0x1F, 0x71}};
}

}  // namespace rt::test
