// The matching rule over the guide: case and accents do not count, every word must occur in a
// searched field, the code, licence class and QSL flag are not searched, results in call-sign
// order with a blank call sign first.
#include <gtest/gtest.h>

#include "data/records.h"
#include "data/search_fold.h"
#include "runtime/core/cp850.h"
#include "runtime/isam/fixture.h"
#include "runtime/textindex/text_search.h"

namespace {

// A field value from UTF-8 text.
std::string cp(std::string_view utf8) {
    return rt::cp850_from_utf8(utf8);
}

// SENAL is stored as given, so call signs must be plain ASCII; the other arguments go through cp
// because the record holds code page 850.
GradioRecord op(std::string_view senal, std::string_view nombres, std::string_view pat,
                std::string_view mat, std::string_view comuna) {
    GradioRecord r{};
    r.SENAL = senal;
    r.NOMBRES = cp(nombres);
    r.AP_PAT = cp(pat);
    r.AP_MAT = cp(mat);
    r.POBLACION = cp(comuna);
    // These three values are the same in every record, so a search that read CL would find all
    // five operators for "general" instead of none.
    r.C = "X";
    r.CL = "GENERAL";
    r.DR = "S";
    return r;
}

std::vector<GradioRecord> guide() {
    std::vector<GradioRecord> v;
    v.push_back(op("CE3BBB", "ANA NÚÑEZ MUÑOZ", "NÚÑEZ", "MUÑOZ", "CONCEPCIÓN"));
    v.back().RADIOCLUB = "RC ARAUCO";
    v.push_back(op("CE3AAA", "PEDRO ÁLVAREZ SOTO", "ÁLVAREZ", "SOTO", "ÑUÑOA"));
    v.back().EMAIL1 = "pedro@radio.example";
    v.push_back(op("CE2CCC", "JOSÉ ARAYA PEÑA", "ARAYA", "PEÑA", "TALCA"));
    v.back().CALLE = cp("AV. GÜEMES 12");
    v.back().TELEFONO = "(55)1234567";
    v.push_back(op("", "LUIS ÇAÑAS", "ÇAÑAS", "", "TALCA"));
    v.push_back(op("CE1DDD", "maría soto", "soto", "", "talca"));
    v.back().CASILLA = "CASILLA 9";
    v.push_back(op("CE4EEE", "SØREN ÆBY", "ÝÐÞ", "", "øresund"));
    return v;
}

struct MatchCase {
    const char* name;
    const char* query;  // UTF-8, as typed
    // Trimmed call signs in result order: {""} expects the one operator with a blank call sign, {}
    // expects no result.
    std::vector<std::string> calls;
};

const MatchCase kCases[] = {
    {"PlainCapitals", "ALVAREZ", {"CE3AAA"}},
    {"LowerCase", "alvarez", {"CE3AAA"}},
    {"AccentTyped", "álvarez", {"CE3AAA"}},
    {"EnyeAsN", "nunez", {"CE3BBB"}},
    {"EnyeTyped", "ñuñez", {"CE3BBB"}},
    {"EnyeOnlyInTheRecord", "NUNOA", {"CE3AAA"}},
    {"DiaeresisAndCedilla", "guemes canas", {}},
    {"Cedilla", "canas", {""}},
    {"Diaeresis", "GUE", {"CE2CCC"}},
    {"MaternalSurname", "muñoz", {"CE3BBB"}},
    {"PartOfAWord", "ONCEPC", {"CE3BBB"}},
    {"SeveralWords", "ana nunez", {"CE3BBB"}},
    {"WordsInDifferentFields", "soto talca", {"CE1DDD"}},
    {"WordsOfTwoRecordsFindNeither", "ana alvarez", {}},
    {"EMail", "pedro@radio", {"CE3AAA"}},
    {"Telephone", "1234", {"CE2CCC"}},
    {"CallSign", "ce3", {"CE3AAA", "CE3BBB"}},
    {"ShortWord", "ar", {"CE1DDD", "CE2CCC", "CE3AAA", "CE3BBB"}},
    {"OneLetterInCallSignOrder", "l", {"", "CE1DDD", "CE2CCC", "CE3AAA"}},
    {"ShortAndLongWords", "a soto", {"CE1DDD", "CE3AAA"}},
    {"OneCharacterEndingTheText", "9", {"CE1DDD"}},
    {"TwoCharactersEndingTheText", "67", {"CE2CCC"}},
    {"TwoCharactersNoRecordHolds", "q7", {}},
    {"AWordAcrossTwoFieldsIsNotFound", "SOTOÑUÑOA", {}},
    {"LicenceClassIsNotSearched", "general", {}},
    {"BlanksAroundWords", "  soto   ", {"CE1DDD", "CE3AAA"}},
    {"NoMatch", "zzz", {}},
    {"LettersWithoutAPlainFormCaseBlind", "søren æby ØRESUND", {"CE4EEE"}},
    {"AccentedYAndIcelandicLettersCaseBlind", "ýðþ", {"CE4EEE"}},
};

// The cases only read the guide, so it is written once and shared; dir_ is static because the
// suite set-up and tear-down run without a test object.
class Matching : public ::testing::TestWithParam<MatchCase> {
  protected:
    static void SetUpTestSuite() {
        dir_ = new rt::TempDir;
        rt::write_fixture(gradio_layout(), dir_->path(), guide());
    }
    static void TearDownTestSuite() { delete dir_; }
    static rt::TempDir* dir_;
};
rt::TempDir* Matching::dir_ = nullptr;

TEST_P(Matching, FindsTheseOperatorsInThisOrder) {
    const MatchCase& c = GetParam();
    // GRADIO is global and carries over from case to case, so each one resets it and sets the
    // directory before opening.
    reset_program_state();
    GRADIO.set_directory(dir_->path());
    GRADIO.open();
    ASSERT_EQ(GRADIO.error_number(), 0) << GRADIO.error_detail();
    rt::TextSearch search(GRADIO);
    // The query is converted first so that its words are in the same code page as the fields.
    search.set_words(rt::split_words(cp(c.query)));
    std::vector<std::string> calls;
    // Thirteen places exceed the five records, so one call from the start returns every match and
    // count() must equal the list's size.
    for (const rt::SearchPlace& p : search.after(nullptr, 13)) {
        // get loads the record into GRA, so the call sign is copied out before the next get
        // replaces it.
        GRADIO.get(p.pos);
        calls.push_back(GRA.SENAL.trimmed());
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(search.count(), static_cast<std::int64_t>(c.calls.size()));
    GRADIO.close();
}

// GoogleTest needs these names to be unique and made of letters and digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, Matching, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The search takes the first kMaxWords words and ignores the rest: more words never make a
// query SQLite refuses.
TEST(SearchWords, PastTheLimitAreIgnored) {
    rt::TempDir dir;
    rt::write_fixture(gradio_layout(), dir.path(), guide());
    reset_program_state();
    GRADIO.set_directory(dir.path());
    GRADIO.open();
    ASSERT_EQ(GRADIO.error_number(), 0) << GRADIO.error_detail();
    rt::TextSearch search(GRADIO);
    search.set_words({"a"});
    const std::int64_t with_a = search.count();
    ASSERT_GT(with_a, 0);
    std::vector<std::string> words(rt::TextSearch::kMaxWords, "a");
    words.push_back("zzz");
    search.set_words(words);
    EXPECT_EQ(search.count(), with_a);
    search.set_words(std::vector<std::string>(997, "a"));
    EXPECT_EQ(search.count(), with_a) << GRADIO.error_detail();
    EXPECT_EQ(search.after(nullptr, 13).size(), static_cast<std::size_t>(with_a));
    GRADIO.close();
}

TEST(SearchFold, EveryFoldingLetterAndNothingElse) {
    EXPECT_EQ(fold_search_text(cp("ÁÀÂÄÃÅáàâäãå ÉÈÊËéèêë ÍÌÎÏíìîï ÓÒÔÖÕóòôöõ ÚÙÛÜúùûü Ññ Çç")),
              "AAAAAAAAAAAA EEEEEEEE IIIIIIII OOOOOOOOOO UUUUUUUU NN CC");
    EXPECT_EQ(fold_search_text("abc xyz ABC 09@.-_"), "ABC XYZ ABC 09@.-_");
    // Every letter of the code page with both cases compares case-blind.
    EXPECT_EQ(fold_search_text(cp("Ýýÿ ı Ææ Øø Ðð Þþ")), "YYY I ÆÆ ØØ ÐÐ ÞÞ");
    // Other characters compare as they are (back in UTF-8).
    EXPECT_EQ(fold_search_text(cp("ß µ ƒ ¿ ½")), "ß µ ƒ ¿ ½");
}

}  // namespace
