// An operator's record as the service answers it: every text in UTF-8, trimmed, dates as
// YYYY-MM-DD; the protocols pick from it what the field set exposes.
#pragma once

#include <string>

#include "data/records.h"

namespace service {

struct OperatorView {
    std::string call;
    std::string name;                // NOMBRES, the whole name as the guide writes it
    std::string given_names;         // NOMBRES without the surnames at its end
    std::string paternal, maternal;  // AP_PAT, AP_MAT
    std::string qsl_address;         // the street address or the post-office box (qsl_address())
    std::string commune;             // its commune or city
    std::string club;                // RADIOCLUB
    std::string email, web, phone, fax;
    std::string licence_class;  // CL
    std::string expiry;         // VENCI as YYYY-MM-DD, empty when undated
    std::string birth;          // NACIM as YYYY-MM-DD, empty when undated
    std::string licence;        // LIC in decimal, empty when 0

    // The surnames, paternal then maternal.
    std::string surnames() const;
    // "via the bureau of CLUB", or empty when the operator has no club.
    std::string qsl_via() const;
};

OperatorView operator_view(const GradioRecord& r);

// YYYY-MM-DD of a day number; empty for 0 or a day outside the calendar.
std::string iso_date(std::int32_t day);

}  // namespace service
