// The operator detail form, opened on a guide record by the look-ups and the search window.
#pragma once

void FORM_SEN();
