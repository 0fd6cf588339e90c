#include "service/public_view.h"

namespace service {

std::vector<PublicField> public_fields(const OperatorView& op, const FieldSet& f) {
    std::vector<PublicField> out;
    auto add = [&](Field field, std::string_view name, std::string_view label,
                   const std::string& value, bool date = false) {
        if (f.has(field)) out.push_back({name, label, value, date});
    };
    add(Field::Call, "call", "Distintivo", op.call);
    add(Field::Name, "name", "Nombre", op.name);
    add(Field::Name, "paternal_surname", "Apellido paterno", op.paternal);
    add(Field::Name, "maternal_surname", "Apellido materno", op.maternal);
    add(Field::QslAddress, "qsl_address", "Dirección QSL", op.qsl_address);
    add(Field::Commune, "commune", "Comuna o ciudad", op.commune);
    add(Field::Club, "club", "Radio club", op.club);
    add(Field::Club, "qsl_via", "QSL", op.qsl_via());
    add(Field::Email, "email", "E-mail", op.email);
    add(Field::Web, "web", "Web", op.web);
    add(Field::Phone, "phone", "Teléfono", op.phone);
    add(Field::Fax, "fax", "Fax", op.fax);
    add(Field::Class, "class", "Clase", op.licence_class);
    add(Field::Expiry, "expiry", "Vencimiento", op.expiry, true);
    add(Field::Birth, "birth", "Nacimiento", op.birth, true);
    add(Field::Licence, "licence", "Licencia", op.licence);
    return out;
}

}  // namespace service
