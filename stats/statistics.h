// The statistics menu, its three lists and the statistics sheets.
#pragma once

void ESTADISTICAS();
void ESTREGIONES();
void ESTPROVINC();
void ESTCOMUNAS();
void FORM_REGION();
void FORM_PROVI();
void FORM_COMU();
