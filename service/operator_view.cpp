#include "service/operator_view.h"

#include <cstdio>

#include "runtime/core/cp850.h"
#include "runtime/core/date.h"

namespace service {
namespace {

std::string utf8(std::string_view cp850) {
    while (!cp850.empty() && cp850.back() == ' ') cp850.remove_suffix(1);
    while (!cp850.empty() && cp850.front() == ' ') cp850.remove_prefix(1);
    return rt::utf8_from_cp850(cp850);
}

// NOMBRES less the surnames it ends with ("ANA MARÍA ROJAS DÍAZ" less "ROJAS DÍAZ").
std::string given(const std::string& name, const std::string& surnames) {
    if (surnames.empty() || name.size() <= surnames.size()) return name;
    const std::size_t at = name.size() - surnames.size();
    if (name.compare(at, std::string::npos, surnames) != 0 || name[at - 1] != ' ') return name;
    std::string out = name.substr(0, at - 1);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

std::string iso_date(std::int32_t day) {
    const auto c = day == 0 ? std::nullopt : rt::civil_date(day);
    if (!c) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c->year, c->month, c->day);
    return buf;
}

std::string OperatorView::surnames() const {
    if (maternal.empty()) return paternal;
    if (paternal.empty()) return maternal;
    return paternal + " " + maternal;
}

std::string OperatorView::qsl_via() const {
    return club.empty() ? std::string() : "via the bureau of " + club;
}

OperatorView operator_view(const GradioRecord& r) {
    OperatorView v;
    v.call = utf8(r.SENAL.view());
    v.name = utf8(r.NOMBRES.view());
    v.paternal = utf8(r.AP_PAT.view());
    v.maternal = utf8(r.AP_MAT.view());
    std::string both = v.surnames();
    v.given_names = given(v.name, both);
    if (v.given_names == v.name && !v.paternal.empty()) v.given_names = given(v.name, v.paternal);
    const QslAddress qsl = qsl_address(r);
    v.qsl_address = utf8(qsl.line);
    v.commune = utf8(qsl.town);
    v.club = utf8(r.RADIOCLUB.view());
    v.email = utf8(r.EMAIL1.view());
    v.web = utf8(r.EMAIL2.view());
    v.phone = utf8(r.TELEFONO.view());
    v.fax = utf8(r.FAX.view());
    v.licence_class = utf8(r.CL.view());
    v.expiry = iso_date(r.VENCI);
    v.birth = iso_date(r.NACIM);
    if (r.LIC != 0) v.licence = std::to_string(r.LIC.get());
    return v;
}

}  // namespace service
