/*
 * Checks the layouts of three data files against literal values, then the global variables that go
 * with them. Keys, sizes and offsets are compared with tables written out here, so a layout change
 * has to be made in both places. The later tests work on globals shared by the whole process, so
 * each calls reset_program_state() before relying on them. The last one writes records to a
 * temporary directory and reads them back through GRADIO, whose reads land in GRA.
 */
#include "data/records.h"

#include <gtest/gtest.h>

#include "runtime/isam/fixture.h"

namespace {

// One expected key. The layout is held by reference and so must outlive the table; number counts
// from 1, and length is in bytes.
struct KeyCase {
    const rt::FileLayout& layout;
    int number;
    const char* name;
    std::vector<std::string> components;
    std::size_t length;
    bool unique;
};

// Adds up the sizes of the fields that make up a key; components holds indexes into fields.
// KEY_RADIOCLU gives 21, of which SENAL takes 6 and RADIOCLUB the other 15.
std::size_t key_length(const rt::FileLayout& l, const rt::KeyDesc& k) {
    std::size_t n = 0;
    for (int c : k.components) n += l.fields[static_cast<std::size_t>(c)].size;
    return n;
}

TEST(Layouts, KeysAsDeclared) {
    const KeyCase cases[] = {
        {gradio_layout(), GRA_KEY_SENAL, "KEY_SENAL", {"SENAL"}, 6, true},
        {gradio_layout(), GRA_KEY_RADIOCLU, "KEY_RADIOCLU", {"RADIOCLUB", "SENAL"}, 21, false},
        {gradio_layout(), GRA_KEY_NOM, "KEY_NOM", {"NOMBRES"}, 36, false},
        {gradio_layout(), GRA_KEY_APAT, "KEY_APAT", {"AP_PAT", "AP_MAT"}, 32, false},
        {gradio_layout(), GRA_KEY_SUFIJO, "KEY_SUFIJO", {"SUFIJO"}, 3, false},
        {gradio_layout(), GRA_KEY_POBLA, "KEY_POBLA", {"POBLACION", "NOMBRES"}, 53, false},
        {gradio_layout(), GRA_KEY_ZONA, "KEY_ZONA", {"ZONA", "SUFIJO"}, 4, true},
        {fecha_layout(), FEC_KEY_FECHA, "KEY_FECHA", {"FECHA"}, 4, true},
        {estadist_layout(), EST_KEY_CAMPO2, "KEY_CAMPO2", {"CAMPO2"}, 22, true},
        {estadist_layout(), EST_KEY_REGION, "KEY_REGION", {"REGION"}, 28, true},
        {estadist_layout(), EST_KEY_PROVINCIA, "KEY_PROVINCIA", {"PROVINCIA"}, 17, true},
        {estadist_layout(), EST_KEY_COMUNA, "KEY_COMUNA", {"COMUNA"}, 17, true},
    };
    for (const auto& c : cases) {
        ASSERT_LE(static_cast<std::size_t>(c.number), c.layout.keys.size()) << c.name;
        const rt::KeyDesc& k = c.layout.keys[static_cast<std::size_t>(c.number - 1)];
        EXPECT_EQ(k.name, c.name);
        std::vector<std::string> names;
        for (int i : k.components)
            names.push_back(c.layout.fields[static_cast<std::size_t>(i)].name);
        EXPECT_EQ(names, c.components) << c.name;
        EXPECT_EQ(key_length(c.layout, k), c.length) << c.name;
        EXPECT_EQ(k.unique, c.unique) << c.name;
    }
    // The table above has a row for each of these 7 + 1 + 4 keys, so a key added to a layout
    // without a row is noticed here.
    EXPECT_EQ(gradio_layout().keys.size(), 7u);
    EXPECT_EQ(fecha_layout().keys.size(), 1u);
    EXPECT_EQ(estadist_layout().keys.size(), 4u);
}

TEST(Layouts, FieldsFollowOneAnotherWithoutGaps) {
    const std::pair<const rt::FileLayout*, std::size_t> files[] = {
        {&gradio_layout(), 21}, {&fecha_layout(), 1}, {&estadist_layout(), 22}};
    for (auto [l, count] : files) {
        EXPECT_EQ(l->fields.size(), count) << l->dos_name;
        std::size_t offset = 0;
        for (const auto& f : l->fields) {
            EXPECT_EQ(f.offset, offset) << l->dos_name << ' ' << f.name;
            // Text has no fixed size, so its own is accepted here and only the offsets and the
            // record size constrain it.
            const std::size_t want = f.type == rt::FieldType::Int16  ? 2
                                     : f.type == rt::FieldType::Text ? f.size
                                                                     : 4;
            EXPECT_EQ(f.size, want) << f.name;
            offset += f.size;
        }
        // The sizes must add up to the record size exactly, so there is no padding at the end
        // either.
        EXPECT_EQ(offset, l->record_size) << l->dos_name;
    }
    EXPECT_EQ(gradio_layout().dos_name, "GRADIO.DAT");
    EXPECT_EQ(fecha_layout().dos_name, "FECHA.DAT");
    EXPECT_EQ(estadist_layout().dos_name, "ESTADIST.DAT");
    // Dates are dates, not plain numbers: the tool and the storage treat them differently.
    EXPECT_EQ(gradio_layout().fields[3].type, rt::FieldType::Date);
    EXPECT_EQ(gradio_layout().fields[20].type, rt::FieldType::Date);
    EXPECT_EQ(fecha_layout().fields[0].type, rt::FieldType::Date);
    EXPECT_EQ(gradio_layout().fields[0].type, rt::FieldType::Int16);
    EXPECT_EQ(estadist_layout().fields[0].type, rt::FieldType::Int32);
}

TEST(ProgramState, StartValuesAndReset) {
    reset_program_state();
    EXPECT_EQ(REQUEST, 0);
    EXPECT_EQ(NO_CLUB_TEXT.str(), "???");
    EXPECT_EQ(EXPIRED_TEXT.str(), "LICENCIA VENCIDA - DEBE RENOVAR");
    EXPECT_EQ(PAGINA, 0);
    EXPECT_EQ(LINEA, 0);
    EXPECT_EQ(STOP_KEY.str(), " ");
    EXPECT_EQ(ZONA_IMP.str(), " ");

    // Plain variables and fields of all three record buffers are changed, so that the second reset
    // has something to undo.
    REQUEST = 2;
    NO_CLUB_TEXT = "X";
    PAGINA = 7;
    LINEA = 40;
    ZONA_IMP = "3";
    GRA.SENAL = "QA3ABC";
    GRA.VENCI = 72322;
    EST.TOTAL = 9;
    FEC.FECHA = 5;
    reset_program_state();
    EXPECT_EQ(REQUEST, 0);
    EXPECT_EQ(NO_CLUB_TEXT.str(), "???");
    EXPECT_EQ(PAGINA, 0);
    EXPECT_EQ(LINEA, 0);
    EXPECT_EQ(ZONA_IMP.str(), " ");
    // A reset text field holds blanks over its full width, six here; it is not an empty string.
    EXPECT_EQ(GRA.SENAL.str(), "      ");
    EXPECT_EQ(GRA.VENCI.get(), 0);
    EXPECT_EQ(EST.TOTAL.get(), 0);
    EXPECT_EQ(FEC.FECHA.get(), 0);
}

TEST(SharedFiles, ReadsFillTheSharedBuffer) {
    rt::TempDir dir;
    GradioRecord a{}, b{};
    a.SENAL = "QA3ZZZ";
    a.NOMBRES =
        "ZOILA PE\xA5"
        "A";
    a.LIC = 12;
    b.SENAL = "qa1abc";
    b.NOMBRES = "ANA";
    // Written with a first, the reverse of key order, so getting b first shows that reading
    // follows the key and not the order of writing.
    rt::write_fixture(gradio_layout(), dir.path(), std::vector<GradioRecord>{a, b});

    reset_program_state();
    GRADIO.set_directory(dir.path());
    GRADIO.open();
    ASSERT_EQ(GRADIO.error_number(), 0) << GRADIO.error_text();
    GRADIO.set_start(GRA_KEY_SENAL);
    GRADIO.next();
    ASSERT_EQ(GRADIO.error_number(), 0) << GRADIO.error_text();
    // As raw bytes, q (0x71) sorts after Q (0x51); this record comes first because QA1ABC is
    // before QA3ZZZ.
    EXPECT_EQ(GRA.SENAL.str(), "qa1abc");  // upper-cased only in the key
    GRADIO.next();
    EXPECT_EQ(GRA.NOMBRES.trimmed(),
              "ZOILA PE\xA5"
              "A");
    EXPECT_EQ(GRA.LIC.get(), 12);
    GRADIO.close();
}

}  // namespace
