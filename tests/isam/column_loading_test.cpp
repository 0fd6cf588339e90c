// Columns into record images: the short way for ASCII and two-byte characters gives, byte for
// byte, what the one conversion of every field gives.
#include "runtime/bulk/column_loading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/storage/record_columns.h"
#include "runtime/storage/sqlite_db.h"

namespace {

TEST(ColumnLoading, TextsComeOutAsTheirFieldsConversionMakesThem) {
    const char* const texts[] = {
        "",
        "SHORT",
        "LONGER THAN THE NARROW FIELD",  // cut
        "MUÑOZ",
        "ÑANDÚ ÁRBOL ÉXITO",  // accents where a word of eight begins and ends
        "ABCDEFGÑ",           // the accent just past a word of eight
        "ABCDEFGHIJKLÑ",      // in the narrow field's last byte
        "ABCDEFGHIJKÑÑ",      // the field full before the second
        "ÁÉÍÓÚÑÜ áéíóúñü",    // nothing but accents
        "EURO € SIGN",        // a three-byte character: the long way
        "BAD \xC3 BYTE",      // a broken sequence
        "TAIL \xC3",          // one cut at the end
        "TAB\tAND\x7F",
    };
    rt::FileLayout layout{"T.DAT", 40, {}, {}};
    layout.fields.push_back({"NARROW", rt::FieldType::Text, 0, 12});
    layout.fields.push_back({"WIDE", rt::FieldType::Text, 12, 28});
    rt::isam::Db db;
    ASSERT_EQ(db.open_private(), SQLITE_OK);
    rt::isam::Stmt st(db.get(), "SELECT ?1, ?1");
    ASSERT_TRUE(st.ok());
    const std::vector<int> fields = {0, 1};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        st.bind_text(1, text);
        ASSERT_EQ(st.step(), SQLITE_ROW);
        std::vector<unsigned char> loaded(layout.record_size, 'x'),
            expected(layout.record_size, 'x');
        std::string scratch;
        rt::isam::load_columns(layout, fields, st, 0, loaded.data(), scratch);
        for (const rt::FieldDesc& f : layout.fields)
            rt::isam::load_text_field(f, text, expected.data(), scratch);
        st.reset();
        EXPECT_EQ(std::string(loaded.begin(), loaded.end()),
                  std::string(expected.begin(), expected.end()));
    }
}

}  // namespace
