// An operator's exposed fields by name, in one order: what the own JSON writes and the look-up
// page shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "service/exposed_fields.h"
#include "service/operator_view.h"

namespace service {

struct PublicField {
    std::string_view name;   // the JSON name ("call", "qsl_via", ...)
    std::string_view label;  // the page's label
    std::string value;
    bool date = false;
};

// The fields of `op` that `f` exposes; the club brings its bureau route (qsl_via) along.
std::vector<PublicField> public_fields(const OperatorView& op, const FieldSet& f);

// The bounds of a search request.
constexpr std::int64_t kMaxSearchLimit = 100;
constexpr std::int64_t kMaxSearchOffset = 100000;

}  // namespace service
