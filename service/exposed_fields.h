// Which of an operator's fields the service shows: the --fields list and its default.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace service {

// The fields a look-up can show, by the names --fields and the own JSON use.
enum class Field {
    Call,        // SENAL, always shown
    Name,        // NOMBRES, AP_PAT, AP_MAT
    QslAddress,  // the street or the post-office box the QSL card goes to
    Commune,     // the commune or the city of that address
    Club,        // RADIOCLUB, and the bureau route it gives
    Email,       // EMAIL1
    Web,         // EMAIL2
    Phone,       // TELEFONO
    Fax,         // FAX
    Class,       // CL
    Expiry,      // VENCI
    Birth,       // NACIM, only when named
    Licence,     // LIC, only when named
};
constexpr std::size_t kFieldCount = 13;

struct FieldInfo {
    Field field;
    std::string_view name;
};
constexpr std::array<FieldInfo, kFieldCount> kFields = {{
    {Field::Call, "call"},
    {Field::Name, "name"},
    {Field::QslAddress, "qsl_address"},
    {Field::Commune, "commune"},
    {Field::Club, "club"},
    {Field::Email, "email"},
    {Field::Web, "web"},
    {Field::Phone, "phone"},
    {Field::Fax, "fax"},
    {Field::Class, "class"},
    {Field::Expiry, "expiry"},
    {Field::Birth, "birth"},
    {Field::Licence, "licence"},
}};

class FieldSet {
  public:
    // What the printed guide publishes: call sign, names, QSL address, commune or city, club.
    static FieldSet published();
    // The fields of a comma-separated list of names; "published" stands for the default set,
    // "all" for every field but the date of birth and the licence number, which only their own
    // names expose. The call sign is always in. nullopt, with `error` set, on an unknown name.
    static std::optional<FieldSet> parse(std::string_view list, std::string& error);

    bool has(Field f) const { return on_[static_cast<std::size_t>(f)]; }
    void add(Field f) { on_[static_cast<std::size_t>(f)] = true; }
    // The names in the set, comma-separated, in the order of kFields.
    std::string names() const;

  private:
    std::array<bool, kFieldCount> on_{};
};

}  // namespace service
