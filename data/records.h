// The three data files, their record layouts and keys, the shared record buffers and the
// program-wide variables. Field `GRA:SENAL` is GRA.SENAL; key `GRA:KEY_SENAL` is GRA_KEY_SENAL.
//
// Records are byte images: every member is a byte array, so sizeof equals the record length and
// the buffer is the struct (offsets are checked at compile time in records.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "runtime/core/text.h"
#include "runtime/isam/indexed_file.h"
#include "runtime/storage/layout.h"

using rt::Date;
using rt::Int16;
using rt::Int32;
using rt::Text;

// GRADIO: the guide, one record per licensed operator (310 bytes).
struct GradioRecord {
    Int16 LIC;           // licence number
    Text<1> C;           // one-character code printed under "C"
    Text<11> CL;         // licence class
    Date VENCI;          // licence expiry
    Text<6> SENAL;       // call sign
    Text<3> SUFIJO;      // suffix of the call sign
    Text<1> ZONA;        // call-sign zone
    Text<36> NOMBRES;    // name
    Text<36> CALLE;      // street address
    Text<16> AP_PAT;     // paternal surname
    Text<16> AP_MAT;     // maternal surname
    Text<17> POBLACION;  // commune of the street address
    Text<15> RADIOCLUB;  // radio club (QSL bureau); blank when none
    Text<1> DR;          // "S": QSL direct to the street address; else to the postal address
    Text<30> CASILLA;    // postal address (post-office box)
    Text<17> CIUDAD;     // city of the postal address
    Text<36> EMAIL1;     // e-mail
    Text<36> EMAIL2;     // web address
    Text<11> TELEFONO;
    Text<11> FAX;
    Date NACIM;  // date of birth
};

// FECHA: the date of the last update of the guide (4 bytes, one record).
struct FechaRecord {
    Date FECHA;
};

// ESTADIST: stored statistics per region, province or commune (156 bytes).
struct EstadistRecord {
    Int32 CAMPO1;
    Text<22> CAMPO2;
    Int32 TOTAL;
    Text<28> REGION;
    Text<17> PROVINCIA;
    Text<17> COMUNA;
    Int32 MENOS20;
    Int32 DE21A30;
    Int32 DE31A40;
    Int32 DE41A50;
    Int32 DE51A60;
    Int32 MAS60;
    Int32 INSTITUCION;
    Int32 NOVICIO;
    Int32 GENERAL;
    Int32 SUPERIOR;
    Int32 MASCULINO;
    Int32 FEMENINO;
    Int32 INSTGENERO;
    Int32 VIGENTES;
    Int32 VENCIDAS;
    Int32 SININFO;
};

static_assert(sizeof(GradioRecord) == 310);
static_assert(sizeof(FechaRecord) == 4);
static_assert(sizeof(EstadistRecord) == 156);

// Keys, numbered in declaration order (the number of each key file).
enum : int {
    GRA_KEY_SENAL = 1,     // SENAL, unique
    GRA_KEY_RADIOCLU = 2,  // RADIOCLUB, SENAL
    GRA_KEY_NOM = 3,       // NOMBRES
    GRA_KEY_APAT = 4,      // AP_PAT, AP_MAT
    GRA_KEY_SUFIJO = 5,    // SUFIJO
    GRA_KEY_POBLA = 6,     // POBLACION, NOMBRES
    GRA_KEY_ZONA = 7,      // ZONA, SUFIJO, unique
};
enum : int { FEC_KEY_FECHA = 1 };
enum : int {
    EST_KEY_CAMPO2 = 1,
    EST_KEY_REGION = 2,
    EST_KEY_PROVINCIA = 3,
    EST_KEY_COMUNA = 4,
};

// Layouts of the three files (field descriptions, key components and uniqueness).
const rt::FileLayout& gradio_layout();
const rt::FileLayout& fecha_layout();
const rt::FileLayout& estadist_layout();

// The shared record buffers.
// The address an operator's QSL cards go to directly: the street address and commune when the
// QSL field DR is "S" (upper case), otherwise the post-office box and city. The detail form, the
// listings and the labels all show it so.
struct QslAddress {
    std::string_view line;  // the street address or the post-office box, as stored
    std::string_view town;  // the commune or the city, as stored
};
QslAddress qsl_address(const GradioRecord& r);

extern GradioRecord GRA;
extern FechaRecord FEC;
extern EstadistRecord EST;

// The three files, bound to their buffers; opened at start-up in the current directory.
extern rt::IndexedFile GRADIO;
extern rt::IndexedFile FECHA;
extern rt::IndexedFile ESTADIST;
// The layouts of the three files, in the order the program opens them.
std::array<const rt::FileLayout*, 3> guide_layouts();
// The name of the file of the three files' folder (rt::own_file_at: a data, key or index file, a
// journal, a lock file, the install record, ...) that `target` is or would be written as; empty
// when it is none. A listing must never be written there.
std::string guide_file_at(const std::filesystem::path& target);

// What a list asks of the form it calls, in REQUEST; the form answers kDone when it wrote the
// file. One type for the variable, its saved copies and the codes.
using Request = std::int16_t;
namespace request {
constexpr Request kDone = 0;    // nothing asked, or the form wrote the file
constexpr Request kAdd = 1;     // add the record in the buffer
constexpr Request kChange = 2;  // rewrite the current record from the buffer
constexpr Request kDelete = 3;  // delete the current record
}  // namespace request

// Program-wide variables, with the values they hold when the program starts.
extern Request REQUEST;        // a request code above
extern Text<3> NO_CLUB_TEXT;   // "???"
extern Text<31> EXPIRED_TEXT;  // "LICENCIA VENCIDA - DEBE RENOVAR"
extern std::int16_t PAGINA;    // page counter of the listings
extern std::int16_t LINEA;     // line counter of the listings
extern Text<1> STOP_KEY;       // the invisible confirm entries' variable (never used)
extern Text<1> ZONA_IMP;       // zone typed on the zone notice

// Restores every program-wide variable and buffer to its start value (tests run many programs).
void reset_program_state();
