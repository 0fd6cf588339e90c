// Where users send diskettes, download updates and report errors: shown by ACTUALIZAR and INFO.
// Each value fits the width its screens give it.
#pragma once

#include <string_view>

inline constexpr std::string_view CONTACT_NAME = "Rodolfo Quintanilla M.";           // width 23
inline constexpr std::string_view CONTACT_STREET = "Avda. Los Alerces 1450";         // width 23
inline constexpr std::string_view CONTACT_CITY = "Villa Nubosa";                     // width 23
inline constexpr std::string_view WEB_ADDRESS_1 = "http://www.veltramos.test/guia";  // width 34
inline constexpr std::string_view WEB_ADDRESS_2 = "ftp://ftp.veltramos.test/guia";   // width 34
inline constexpr std::string_view CONTACT_EMAIL = "guias@veltramos.test";            // width 20

static_assert(CONTACT_NAME.size() <= 23 && CONTACT_STREET.size() <= 23 &&
              CONTACT_CITY.size() <= 23);
static_assert(WEB_ADDRESS_1.size() <= 34 && WEB_ADDRESS_2.size() <= 34);
static_assert(CONTACT_EMAIL.size() <= 20);
