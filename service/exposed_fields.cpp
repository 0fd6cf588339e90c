#include "service/exposed_fields.h"

namespace service {

FieldSet FieldSet::published() {
    FieldSet s;
    for (Field f : {Field::Call, Field::Name, Field::QslAddress, Field::Commune, Field::Club})
        s.add(f);
    return s;
}

std::optional<FieldSet> FieldSet::parse(std::string_view list, std::string& error) {
    FieldSet s;
    s.add(Field::Call);
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        if (name.empty()) continue;
        if (name == "published") {
            for (const FieldInfo& i : kFields)
                if (published().has(i.field)) s.add(i.field);
            continue;
        }
        if (name == "all") {
            for (const FieldInfo& i : kFields)
                if (i.field != Field::Birth && i.field != Field::Licence) s.add(i.field);
            continue;
        }
        bool known = false;
        for (const FieldInfo& i : kFields)
            if (i.name == name) s.add(i.field), known = true;
        if (!known) {
            error = "'" + std::string(name) + "' is no field (";
            for (const FieldInfo& i : kFields) error += std::string(i.name) + ", ";
            error += "published, all)";
            return std::nullopt;
        }
    }
    return s;
}

std::string FieldSet::names() const {
    std::string out;
    for (const FieldInfo& i : kFields)
        if (has(i.field)) out += (out.empty() ? "" : ",") + std::string(i.name);
    return out;
}

}  // namespace service
