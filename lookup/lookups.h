// The six look-ups of the guide.
#pragma once

void TAB_SEN();     // by call sign
void TAB_SUFIJO();  // by suffix
void TAB_NOM();     // by name
void TAB_APAT();    // by paternal surname
void TAB_POBLA();   // by commune
void TAB_RADIOC();  // by radio club
