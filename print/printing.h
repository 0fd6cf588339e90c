// The print menu, the two notices, both listings and the information screens.
#pragma once

void MENUIMPRES();
void AVISO1();
void AVISO2();
void IMPRTODO();
void ZONA_0();
void INFO();
void ACTUALIZAR();
