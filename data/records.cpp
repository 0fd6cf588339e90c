// The record layouts and keys of GRADIO, FECHA and ESTADIST, the shared buffers bound to the three
// files, and the program-wide variables. Every offset is checked against the struct at compile
// time, so the byte image and the layout the indexed-file service uses cannot drift apart.
#include "data/records.h"

#include <cstddef>
#include <type_traits>

#include "data/search_fold.h"
#include "runtime/fileset/own_files.h"

using rt::FieldDesc;
using rt::FieldType;
using rt::FileLayout;
using rt::KeyDesc;

namespace {

// The layout type of a record member, from its C++ type.
template <typename T>
constexpr FieldType field_type() {
    // The match must be exact: a member of another type, such as a 64-bit integer, would be
    // described as Text without a compile error.
    if constexpr (std::is_same_v<T, Int16>) {
        return FieldType::Int16;
    } else if constexpr (std::is_same_v<T, Int32>) {
        return FieldType::Int32;  // Date is the same type: callers say Date explicitly
    } else {
        return FieldType::Text;
    }
}

// Name, type, offset and size come from the struct member itself: SENAL in GRADIO gives its own
// name, Text, offset 18 and 6 bytes.
#define GR_FIELD(Rec, name)                                                                \
    FieldDesc {                                                                            \
#name, field_type < decltype(Rec::name)>(), offsetof(Rec, name), sizeof(Rec::name) \
    }
// The type is stated by hand because field_type would answer Int32 for a date.
#define GR_DATE(Rec, name)                                             \
    FieldDesc {                                                        \
#name, FieldType::Date, offsetof(Rec, name), sizeof(Rec::name) \
    }

// GRADIO's fields at their offsets.
static_assert(offsetof(GradioRecord, LIC) == 0);
static_assert(offsetof(GradioRecord, C) == 2);
static_assert(offsetof(GradioRecord, CL) == 3);
// CL ends at 3 + 11 = 14 and VENCI follows at once. Aligning it to 4 bytes would move it to 16, so
// added padding stops the build here.
static_assert(offsetof(GradioRecord, VENCI) == 14);
static_assert(offsetof(GradioRecord, SENAL) == 18);
static_assert(offsetof(GradioRecord, SUFIJO) == 24);
static_assert(offsetof(GradioRecord, ZONA) == 27);
static_assert(offsetof(GradioRecord, NOMBRES) == 28);
static_assert(offsetof(GradioRecord, CALLE) == 64);
static_assert(offsetof(GradioRecord, AP_PAT) == 100);
static_assert(offsetof(GradioRecord, AP_MAT) == 116);
static_assert(offsetof(GradioRecord, POBLACION) == 132);
static_assert(offsetof(GradioRecord, RADIOCLUB) == 149);
static_assert(offsetof(GradioRecord, DR) == 164);
static_assert(offsetof(GradioRecord, CASILLA) == 165);
static_assert(offsetof(GradioRecord, CIUDAD) == 195);
static_assert(offsetof(GradioRecord, EMAIL1) == 212);
static_assert(offsetof(GradioRecord, EMAIL2) == 248);
static_assert(offsetof(GradioRecord, TELEFONO) == 284);
static_assert(offsetof(GradioRecord, FAX) == 295);
static_assert(offsetof(GradioRecord, NACIM) == 306);

static_assert(offsetof(FechaRecord, FECHA) == 0);

// ESTADIST's fields at their offsets.
static_assert(offsetof(EstadistRecord, CAMPO1) == 0);
static_assert(offsetof(EstadistRecord, CAMPO2) == 4);
static_assert(offsetof(EstadistRecord, TOTAL) == 26);
static_assert(offsetof(EstadistRecord, REGION) == 30);
static_assert(offsetof(EstadistRecord, PROVINCIA) == 58);
static_assert(offsetof(EstadistRecord, COMUNA) == 75);
// From here to SININFO sixteen fields run in steps of 4 bytes, 92 to 152, so a member inserted
// among them breaks the checks after it.
static_assert(offsetof(EstadistRecord, MENOS20) == 92);
static_assert(offsetof(EstadistRecord, DE21A30) == 96);
static_assert(offsetof(EstadistRecord, DE31A40) == 100);
static_assert(offsetof(EstadistRecord, DE41A50) == 104);
static_assert(offsetof(EstadistRecord, DE51A60) == 108);
static_assert(offsetof(EstadistRecord, MAS60) == 112);
static_assert(offsetof(EstadistRecord, INSTITUCION) == 116);
static_assert(offsetof(EstadistRecord, NOVICIO) == 120);
static_assert(offsetof(EstadistRecord, GENERAL) == 124);
static_assert(offsetof(EstadistRecord, SUPERIOR) == 128);
static_assert(offsetof(EstadistRecord, MASCULINO) == 132);
static_assert(offsetof(EstadistRecord, FEMENINO) == 136);
static_assert(offsetof(EstadistRecord, INSTGENERO) == 140);
static_assert(offsetof(EstadistRecord, VIGENTES) == 144);
static_assert(offsetof(EstadistRecord, VENCIDAS) == 148);
static_assert(offsetof(EstadistRecord, SININFO) == 152);

}  // namespace

const FileLayout& gradio_layout() {
    // Field indices, for the key components below.
    enum {
        LIC,
        C,
        CL,
        VENCI,
        SENAL,
        SUFIJO,
        ZONA,
        NOMBRES,
        CALLE,
        AP_PAT,
        AP_MAT,
        POBLACION,
        RADIOCLUB,
        DR,
        CASILLA,
        CIUDAD,
        EMAIL1,
        EMAIL2,
        TELEFONO,
        FAX,
        NACIM
    };
    using R = GradioRecord;
    // The search: every text field but the code, the licence class and the QSL flag, in
    // call-sign order.
    static const rt::SearchDesc search{
        {SENAL, SUFIJO, ZONA, NOMBRES, CALLE, AP_PAT, AP_MAT, POBLACION, RADIOCLUB, CASILLA, CIUDAD,
         EMAIL1, EMAIL2, TELEFONO, FAX},
        GRA_KEY_SENAL,
        fold_search_text,
        "cp850-capitals",
        {"cp850-plain-capitals"}};
    static const FileLayout layout{
        "GRADIO.DAT",
        sizeof(R),
        {GR_FIELD(R, LIC),       GR_FIELD(R, C),      GR_FIELD(R, CL),       GR_DATE(R, VENCI),
         GR_FIELD(R, SENAL),     GR_FIELD(R, SUFIJO), GR_FIELD(R, ZONA),     GR_FIELD(R, NOMBRES),
         GR_FIELD(R, CALLE),     GR_FIELD(R, AP_PAT), GR_FIELD(R, AP_MAT),   GR_FIELD(R, POBLACION),
         GR_FIELD(R, RADIOCLUB), GR_FIELD(R, DR),     GR_FIELD(R, CASILLA),  GR_FIELD(R, CIUDAD),
         GR_FIELD(R, EMAIL1),    GR_FIELD(R, EMAIL2), GR_FIELD(R, TELEFONO), GR_FIELD(R, FAX),
         GR_DATE(R, NACIM)},
        {
            KeyDesc{"KEY_SENAL", {SENAL}, true},
            KeyDesc{"KEY_RADIOCLU", {RADIOCLUB, SENAL}, false},
            KeyDesc{"KEY_NOM", {NOMBRES}, false},
            KeyDesc{"KEY_APAT", {AP_PAT, AP_MAT}, false},
            KeyDesc{"KEY_SUFIJO", {SUFIJO}, false},
            KeyDesc{"KEY_POBLA", {POBLACION, NOMBRES}, false},
            KeyDesc{"KEY_ZONA", {ZONA, SUFIJO}, true},
        },
        &search};
    return layout;
}

const FileLayout& fecha_layout() {
    using R = FechaRecord;
    // Key component 0 is FECHA, the only field.
    static const FileLayout layout{
        "FECHA.DAT", sizeof(R), {GR_DATE(R, FECHA)}, {KeyDesc{"KEY_FECHA", {0}, true}}};
    return layout;
}

const FileLayout& estadist_layout() {
    // Stops at COMUNA because no key uses a later field; the values must still match the list
    // below, with CAMPO2 as 1 and COMUNA as 5.
    enum { CAMPO1, CAMPO2, TOTAL, REGION, PROVINCIA, COMUNA };
    using R = EstadistRecord;
    static const FileLayout layout{
        "ESTADIST.DAT",
        sizeof(R),
        {GR_FIELD(R, CAMPO1),      GR_FIELD(R, CAMPO2),    GR_FIELD(R, TOTAL),
         GR_FIELD(R, REGION),      GR_FIELD(R, PROVINCIA), GR_FIELD(R, COMUNA),
         GR_FIELD(R, MENOS20),     GR_FIELD(R, DE21A30),   GR_FIELD(R, DE31A40),
         GR_FIELD(R, DE41A50),     GR_FIELD(R, DE51A60),   GR_FIELD(R, MAS60),
         GR_FIELD(R, INSTITUCION), GR_FIELD(R, NOVICIO),   GR_FIELD(R, GENERAL),
         GR_FIELD(R, SUPERIOR),    GR_FIELD(R, MASCULINO), GR_FIELD(R, FEMENINO),
         GR_FIELD(R, INSTGENERO),  GR_FIELD(R, VIGENTES),  GR_FIELD(R, VENCIDAS),
         GR_FIELD(R, SININFO)},
        {
            KeyDesc{"KEY_CAMPO2", {CAMPO2}, true},
            KeyDesc{"KEY_REGION", {REGION}, true},
            KeyDesc{"KEY_PROVINCIA", {PROVINCIA}, true},
            KeyDesc{"KEY_COMUNA", {COMUNA}, true},
        }};
    return layout;
}

#undef GR_FIELD
#undef GR_DATE

// The files below are given the addresses of these buffers. Globals in one source file are
// constructed in order and destroyed in reverse, so the buffers must stay above the files.
GradioRecord GRA;
FechaRecord FEC;
EstadistRecord EST;

rt::IndexedFile GRADIO(gradio_layout(), &GRA);
rt::IndexedFile FECHA(fecha_layout(), &FEC);
rt::IndexedFile ESTADIST(estadist_layout(), &EST);

std::array<const rt::FileLayout*, 3> guide_layouts() {
    return {&gradio_layout(), &fecha_layout(), &estadist_layout()};
}

std::string guide_file_at(const std::filesystem::path& target) {
    return rt::own_file_at(GRADIO.directory(), guide_layouts(), target);
}

QslAddress qsl_address(const GradioRecord& r) {
    const bool street = r.DR.view() == "S";
    return {street ? r.CALLE.view() : r.CASILLA.view(),
            street ? r.POBLACION.view() : r.CIUDAD.view()};
}

Request REQUEST = request::kDone;
Text<3> NO_CLUB_TEXT = "???";
// The wording fills all 31 characters, so a longer one needs a wider type.
Text<31> EXPIRED_TEXT = "LICENCIA VENCIDA - DEBE RENOVAR";
std::int16_t PAGINA = 0;
std::int16_t LINEA = 0;
Text<1> STOP_KEY;
Text<1> ZONA_IMP;

void reset_program_state() {
    GRA = GradioRecord{};
    FEC = FechaRecord{};
    EST = EstadistRecord{};
    REQUEST = request::kDone;
    NO_CLUB_TEXT = "???";
    EXPIRED_TEXT = "LICENCIA VENCIDA - DEBE RENOVAR";
    PAGINA = 0;
    LINEA = 0;
    STOP_KEY = "";
    ZONA_IMP = "";
}
