#include "service/public_view.h"

namespace service {

std::vector<PublicField> public_fields(const OperatorView& op, const FieldSet& f) {
    std::vector<PublicField> out;
    auto add = [&](Field field, std::string_view name, std::string_view label,
                   const std::string& value, bool date = false) {
        if (f.has(field)) out.push_back({name, label, value, date});
    };
    add(Field::Call, "call", "Call sign", op.call);
    add(Field::Name, "name", "Name", op.name);
    add(Field::Name, "paternal_surname", "Paternal surname", op.paternal);
    add(Field::Name, "maternal_surname", "Maternal surname", op.maternal);
    add(Field::QslAddress, "qsl_address", "QSL address", op.qsl_address);
    add(Field::Commune, "commune", "Commune or city", op.commune);
    add(Field::Club, "club", "Radio club", op.club);
    add(Field::Club, "qsl_via", "QSL via", op.qsl_via());
    add(Field::Email, "email", "E-mail", op.email);
    add(Field::Web, "web", "Web", op.web);
    add(Field::Phone, "phone", "Telephone", op.phone);
    add(Field::Fax, "fax", "Fax", op.fax);
    add(Field::Class, "class", "Licence class", op.licence_class);
    add(Field::Expiry, "expiry", "Licence expiry", op.expiry, true);
    add(Field::Birth, "birth", "Date of birth", op.birth, true);
    add(Field::Licence, "licence", "Licence number", op.licence);
    return out;
}

}  // namespace service
