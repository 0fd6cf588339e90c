// The six look-ups of the guide. Given a search window, F3 and Ctrl-F open it over the list and
// the list is as it was when it closes; without one, those keys only beep.
#pragma once

void TAB_SEN(void (*search)());     // by call sign
void TAB_SUFIJO(void (*search)());  // by suffix
void TAB_NOM(void (*search)());     // by name
void TAB_APAT(void (*search)());    // by paternal surname
void TAB_POBLA(void (*search)());   // by commune
void TAB_RADIOC(void (*search)());  // by radio club

// The same without a search window.
void TAB_SEN();
void TAB_SUFIJO();
void TAB_NOM();
void TAB_APAT();
void TAB_POBLA();
void TAB_RADIOC();
