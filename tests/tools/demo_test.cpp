// demo: the same data every time, consistent keys, and statistics that count the operators.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <unordered_set>

#include "runtime/bulk/bulk.h"
#include "runtime/core/date.h"
#include "runtime/isam/fixture.h"
#include "tests/tools/tool_run.h"
#include "tools/demo_data.h"

namespace {

using tools_test::read_text;
using tools_test::run;

// Upper case in code page 850 of the letters the demo's names use.
std::string upper850(std::string s) {
    for (char& ch : s) {
        // The cast matters where char is signed: the byte 0xA4 would then be -92 and match none of
        // these labels. Bytes that are neither listed nor a-z pass through unchanged.
        switch (static_cast<unsigned char>(ch)) {
            case 0xA4:
                ch = '\xA5';
                break;  // ñ
            case 0x82:
                ch = '\x90';
                break;  // é
            case 0xA0:
                ch = '\xB5';
                break;  // á
            case 0xA1:
                ch = '\xD6';
                break;  // í
            case 0xA2:
                ch = '\xE0';
                break;  // ó
            case 0xA3:
                ch = '\xE9';
                break;  // ú
            default:
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        }
    }
    return s;
}

// Reads a whole table into memory. The callback gets untyped bytes, so `Record` must be the struct
// that belongs to `layout`, such as GradioRecord with gradio_layout(); the compiler cannot check
// the pair. Returning true keeps the walk going.
template <typename Record>
std::vector<Record> records(const rt::FileLayout& layout, const std::filesystem::path& dir) {
    std::vector<Record> out;
    rt::for_each_record(layout, dir, [&](std::int32_t, const void* p) {
        Record r;
        std::memcpy(&r, p, sizeof r);
        out.push_back(r);
        return true;
    });
    return out;
}

TEST(Demo, SameDataEveryRunAndConsistentKeys) {
    rt::TempDir a, b;
    auto r = run({"demo", "--dir", a.path().string(), "--operators", "400"});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(run({"demo", "--dir", b.path().string(), "--operators", "400"}).code, 0);
    EXPECT_EQ(run({"check", "--dir", a.path().string()}).code, 0);
    for (const char* table : {"--guide", "--stats"}) {
        // Both rounds use the same file names, so the export of the second table has to overwrite
        // that of the first.
        const auto ea = a.path() / "x.csv", eb = b.path() / "x.csv";
        ASSERT_EQ(run({"export", "--dir", a.path().string(), table, ea.string()}).code, 0);
        ASSERT_EQ(run({"export", "--dir", b.path().string(), table, eb.string()}).code, 0);
        // The comparison is made on exported text, so it covers the records' contents and their
        // order but not the bytes of the database files.
        EXPECT_EQ(read_text(ea), read_text(eb)) << table;
    }
    // A second demo keeps what is there unless told to replace it.
    r = run({"demo", "--dir", a.path().string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("already exists"), std::string::npos);
    // The count shows that the refused run left the first 400 operators in place.
    EXPECT_EQ(records<GradioRecord>(gradio_layout(), a.path()).size(), 400u);
    ASSERT_EQ(run({"demo", "--dir", a.path().string(), "--operators", "30", "--replace"}).code, 0);
    // 30 and not 400: `--replace` starts the table afresh and does not write over its first
    // records.
    EXPECT_EQ(records<GradioRecord>(gradio_layout(), a.path()).size(), 30u);
    EXPECT_EQ(run({"check", "--dir", a.path().string()}).code, 0);
}

TEST(Demo, TheGuideHasTheVarietyTheScreensNeed) {
    rt::TempDir dir;
    // Without `--operators` the demo makes 3000 operators, the number asserted below.
    ASSERT_EQ(run({"demo", "--dir", dir.path().string()}).code, 0);
    const auto ops = records<GradioRecord>(gradio_layout(), dir.path());
    ASSERT_EQ(ops.size(), 3000u);
    const auto fecha = records<FechaRecord>(fecha_layout(), dir.path());
    ASSERT_EQ(fecha.size(), 1u);
    // The single FECHA record holds the day that splits expired licences from current ones further
    // down.
    const std::int32_t update = fecha[0].FECHA.get();
    EXPECT_TRUE(rt::civil_date(update));

    std::set<std::string> zones, dr;
    int expired = 0, no_expiry = 0, blank_club = 0, enye = 0, lower_case = 0, no_birth = 0;
    for (const GradioRecord& g : ops) {
        // The length check must be an ASSERT: substr(3) throws on a string shorter than 3, and at
        // least 4 characters leave one for the suffix.
        const std::string senal = g.SENAL.trimmed();
        // Two letters, the zone digit, a suffix of 1-3 letters.
        ASSERT_GE(senal.size(), 4u);
        EXPECT_EQ(senal.substr(2, 1), g.ZONA.str());
        EXPECT_EQ(senal.substr(3), g.SUFIJO.trimmed());
        EXPECT_TRUE(g.ZONA[0] >= '0' && g.ZONA[0] <= '9');
        zones.insert(g.ZONA.str());
        dr.insert(g.DR.str());
        // The comparisons add 0 or 1. A VENCI of 0 means that there is no date, and as it is less
        // than any later day number, it has to be ruled out first or it would count as expired.
        expired += g.VENCI.get() != 0 && g.VENCI.get() < update;
        no_expiry += g.VENCI.get() == 0;
        blank_club += g.RADIOCLUB.blank();
        no_birth += g.NACIM.get() == 0;
        const std::string name = g.NOMBRES.str();
        // Records hold code page 850 text, where Ñ is the single byte 0xA5, so a search for its
        // UTF-8 form would find nothing.
        enye += name.find('\xA5') != std::string::npos;
        // Looks for a-z only and counts a name once, however many small letters it has.
        lower_case += name.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos;
        EXPECT_FALSE(g.NOMBRES.blank());
        EXPECT_FALSE(g.POBLACION.blank());
    }
    EXPECT_EQ(zones.size(), 10u);
    // DR must occur in both letter cases and blank, so code that reads the flag meets each form.
    for (const char* v : {"S", "s", " ", "N"}) EXPECT_TRUE(dr.count(v)) << v;
    EXPECT_GT(expired, 0);
    EXPECT_GT(no_expiry, 0);
    EXPECT_GT(blank_club, 0);
    EXPECT_GT(enye, 0);
    EXPECT_GT(lower_case, 0);
    EXPECT_GT(no_birth, 0);
    EXPECT_LT(lower_case, 1000);  // mostly upper case
}

TEST(Demo, StatisticsCountTheOperatorsAndCarryOneKindOfName) {
    rt::TempDir dir;
    ASSERT_EQ(run({"demo", "--dir", dir.path().string(), "--operators", "1000"}).code, 0);
    const auto ops = records<GradioRecord>(gradio_layout(), dir.path());
    const auto stats = records<EstadistRecord>(estadist_layout(), dir.path());
    std::int64_t regions = 0, provinces = 0, communes = 0;
    std::map<std::string, std::int32_t> per_commune;
    // Counted under the name as stored, so spellings that differ in letter case have separate
    // entries here and are joined further down.
    for (const GradioRecord& g : ops) ++per_commune[g.POBLACION.trimmed()];
    int kinds_seen[3] = {};
    for (const EstadistRecord& e : stats) {
        // Each `!blank()` gives 0 or 1, so the sum tells how many of the three names are filled
        // in. A row with exactly one filled in is a region, a province or a commune and adds to
        // just one of the totals.
        const int kinds = !e.REGION.blank() + !e.PROVINCIA.blank() + !e.COMUNA.blank();
        EXPECT_EQ(kinds, 1);
        const std::int32_t t = e.TOTAL.get();
        // These four sums split the same operators in four ways, and each has to come back to
        // TOTAL. An operator left out of one split, or counted twice in it, shifts that sum.
        EXPECT_EQ(e.MENOS20 + e.DE21A30 + e.DE31A40 + e.DE41A50 + e.DE51A60 + e.MAS60 +
                      e.INSTITUCION + e.SININFO,
                  t);
        EXPECT_EQ(e.INSTITUCION + e.NOVICIO + e.GENERAL + e.SUPERIOR, t);
        EXPECT_EQ(e.MASCULINO + e.FEMENINO + e.INSTGENERO, t);
        EXPECT_EQ(e.VIGENTES + e.VENCIDAS, t);
        // The comma puts the addition and the row count under the same `if`; with a semicolon the
        // count would go up for each row.
        if (!e.REGION.blank()) regions += t, ++kinds_seen[0];
        if (!e.PROVINCIA.blank()) provinces += t, ++kinds_seen[1];
        if (!e.COMUNA.blank()) {
            communes += t, ++kinds_seen[2];
            // Commune names are stored in upper case, like most operators' communes.
            std::int32_t counted = 0;
            // Adds up the spellings that become equal in upper case. If 40 operators had `TALCA`
            // and 3 had `Talca`, the row for TALCA would need a TOTAL of 43.
            for (const auto& [name, n] : per_commune)
                if (upper850(name) == e.COMUNA.trimmed()) counted += n;
            EXPECT_EQ(counted, t) << e.COMUNA.trimmed();
        }
    }
    // Each operator counts once per kind of row, so each of the three sums is 1000, and adding
    // TOTAL over the whole table would give 3000.
    EXPECT_EQ(regions, 1000);
    EXPECT_EQ(provinces, 1000);
    EXPECT_EQ(communes, 1000);
    EXPECT_EQ(kinds_seen[0], 10);
    EXPECT_GT(kinds_seen[1], 10);
    EXPECT_GT(kinds_seen[2], kinds_seen[1]);
}

TEST(Demo, LargeGuidesStillHaveUniqueZoneSuffixes) {
    // Past the letters-only suffixes of zones 0-9 (182780 pairs) the alphabets grow; every
    // tier must give distinct pairs (call signs are prefix + zone + suffix, so they follow).
    EXPECT_GE(tools::DemoGuide::max_operators(), 1000000);
    // Suffixes of one to three letters number 26 + 676 + 17576 = 18278, and ten zones make 182780
    // pairs. The first size uses up exactly that supply; the second is past it and needs the
    // larger alphabets.
    for (std::int64_t n : {182780, 479881}) {
        // The fixed seed gives the same plan on each run, so a failure can be repeated.
        tools::Prng rng(7);
        const tools::CallSignPlan plan(n, rng);
        ASSERT_EQ(plan.size(), static_cast<std::size_t>(n));
        std::unordered_set<std::string> pairs;
        pairs.reserve(plan.size());
        for (std::size_t i = 0; i < plan.size(); ++i) {
            const auto p = plan.at(i);
            ASSERT_TRUE(p.suffix.size() >= 1 && p.suffix.size() <= 3);
            // insert() returns false in `second` for a string already there. Different joined
            // strings can only come from different pairs, so passing here proves the pairs
            // distinct.
            ASSERT_TRUE(pairs.insert(p.zone + p.suffix).second) << n << ' ' << p.zone << p.suffix;
        }
        if (n == 182780) {
            // The search starts at index 1 to skip the zone, which is itself a digit; any digit
            // after it would belong to the suffix.
            for (const auto& s : pairs)
                ASSERT_EQ(s.find_first_of("0123456789", 1), std::string::npos) << s;
        }
    }
}

}  // namespace
