// Key order: byte order after folding a-z, numbers in numeric order, blank entries left out,
// equal keys by position, unique keys refusing duplicates.
#include <gtest/gtest.h>

#include "runtime/bulk/bulk.h"
#include "tests/isam/test_file.h"
#include "tests/support/case_name.h"

namespace isam_test {
namespace {

// Positions in the order of `key`, read with next() from its start.
std::vector<std::int32_t> order_of(Open& f, int key) {
    std::vector<std::int32_t> out;
    f.file.set_start(key);
    while (!f.file.eof()) {
        f.file.next();
        // An error ends the walk with a short list, so the comparison in the caller fails instead
        // of the loop running on.
        if (f.file.error_number() != 0) break;
        out.push_back(f.file.position());
    }
    return out;
}

// Records are numbered from 1 in the order listed, and expected names those numbers. In the
// numeric case -32768, -300, -5, 1, 3, 300 and 32767 are records 7, 5, 2, 8, 1, 4 and 6; record 3
// holds zero and is absent, so expected may be shorter than records.
struct OrderCase {
    const char* what;
    int key;
    std::vector<Rec> records;
    std::vector<std::int32_t> expected;  // positions in key order
};

// KEY_GRP orders by group first and then by name. In the first case abc and ABC fold to the same
// group, so names 1 and 3 decide between them, and ABD follows, which gives 1, 3, 2.
class KeyOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(KeyOrder, NextFromStartFollowsKeyBytes) {
    const OrderCase& c = GetParam();
    SCOPED_TRACE(c.what);
    rt::TempDir dir;
    make_file(dir.path(), c.records);
    Open f(dir.path());
    ASSERT_EQ(f.file.error_number(), 0) << f.file.error_text();
    EXPECT_EQ(order_of(f, c.key), c.expected);

    // The same order must come out when the records are added one by one.
    rt::TempDir dir2;
    // Starts with no records, so that each key entry comes from add() and is put in its place
    // among those already there.
    make_file(dir2.path(), {});
    Open g(dir2.path());
    for (const Rec& r : c.records) {
        g.buf = r;
        g.file.add();
        ASSERT_EQ(g.file.error_number(), 0) << g.file.error_text();
    }
    EXPECT_EQ(order_of(g, c.key), c.expected);

    // And backwards from the end, reversed.
    std::vector<std::int32_t> back;
    // The same start serves both directions: the first previous() after it gives the last record
    // of the key, and an order of 1, 3, 2 comes back as 2, 3, 1.
    g.file.set_start(c.key);
    while (!g.file.bof()) {
        g.file.previous();
        if (g.file.error_number() != 0) break;
        back.push_back(g.file.position());
    }
    // For the empty file both sides are empty, since bof() is true from the beginning.
    EXPECT_EQ(back, std::vector<std::int32_t>(c.expected.rbegin(), c.expected.rend()));
}

// Code page 850: 0x82 e-acute, 0x90 E-acute, 0xA4 n-tilde, 0xA5 N-tilde.
const OrderCase kOrderCases[] = {
    {"letters fold a-z only, accented letters after Z, unfolded",
     KEY_GRP,
     {rec("1", "abc"), rec("2", "ABD"), rec("3", "ABC"), rec("4", "z"), rec("5", "\x90"),
      rec("6", "\x82"), rec("7", "\xA5"), rec("8", "\xA4"), rec("9", "Y")},
     {1, 3, 2, 9, 4, 6, 5, 8, 7}},
    {"shorter text sorts first (blank padding), digits before letters",
     KEY_NAME,
     {rec("AB"), rec("A"), rec("ABC"), rec("9"), rec("A B")},
     {4, 2, 5, 1, 3}},
    {"equal key values follow in position order",
     KEY_GRP,
     {rec("", "B"), rec("", "A"), rec("", "b"), rec("", "a"), rec("", "B")},
     {2, 4, 1, 3, 5}},
    {"second component orders within the first",
     KEY_GRP,
     {rec("ZED", "G1"), rec("ABE", "G2"), rec("MAX", "G1"), rec("ann", "G1")},
     {4, 3, 1, 2}},
    {"records with all components blank are left out",
     KEY_GRP,
     {rec("", ""), rec("A", ""), rec("", "G"), rec("", ""), rec("B", "")},
     {2, 5, 3}},
    {"numbers in numeric order, negative first; zero is blank",
     KEY_NUM,
     {rec("A", "", 3), rec("B", "", -5), rec("C", "", 0), rec("D", "", 300), rec("E", "", -300),
      rec("F", "", 32767), rec("G", "", -32768), rec("H", "", 1)},
     {7, 5, 2, 8, 1, 4, 6}},
    {"blank unique key values are left out, so any number are allowed",
     KEY_NAME,
     {rec("", "A"), rec("B"), rec("", "C"), rec("", "D")},
     {2}},
    {"empty file", KEY_NAME, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, KeyOrder, ::testing::ValuesIn(kOrderCases),
                         rt::test::NameFromWhat{});

// Unique keys refuse a second record with the same folded value, leaving the file unchanged.
struct DuplicateCase {
    const char* what;
    std::vector<Rec> existing;
    bool rewrite;  // rewrite record 1 instead of adding
    Rec written;
    // Zero means that the write must be accepted.
    int expected;
};

// Values are compared after folding a-z only: abc collides with ABC, while 0x90 and 0x82 stay
// different. Blank values have no entry in the key and so cannot collide.
class Duplicates : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(Duplicates, UniqueKeyRefusesOnlyRealDuplicates) {
    const DuplicateCase& c = GetParam();
    SCOPED_TRACE(c.what);
    rt::TempDir dir;
    make_file(dir.path(), c.existing);
    // Taken before the write, to show afterwards that a refused one left nothing behind.
    auto before = contents(dir.path());
    {
        // The inner block ends the life of f before the folder is compared and checked.
        Open f(dir.path());
        ASSERT_EQ(f.file.error_number(), 0);
        if (c.rewrite) {
            // Makes record 1 the one that rewrite() replaces, so it has to come before the buffer
            // gets the new values. Writing b over it collides with record 2, but writing a over
            // its own A must not count as a duplicate of itself.
            f.file.get(1);
            ASSERT_EQ(f.file.error_number(), 0);
        }
        f.buf = c.written;
        if (c.rewrite)
            f.file.rewrite();
        else
            f.file.add();
        EXPECT_EQ(f.file.error_number(), c.expected) << f.file.error_text();
        if (c.expected == rt::err::kDuplicateKey) {
            EXPECT_EQ(f.file.error_text(), "CREATES DUPLICATE KEY");
            // The refused record must not be counted either, even while the file is still open.
            EXPECT_EQ(f.file.record_count(), static_cast<std::int64_t>(c.existing.size()));
        }
    }
    // An accepted write does change the file, so only refusals are compared.
    if (c.expected != 0) {
        EXPECT_EQ(contents(dir.path()), before);
    }
    // Run for accepted and refused writes alike: keys and data have to agree in both cases.
    rt::CheckResult check = rt::check_file(layout(), dir.path());
    EXPECT_TRUE(check.consistent()) << (check.problems.empty() ? "" : check.problems[0]);
}

const DuplicateCase kDuplicateCases[] = {
    {"same value", {rec("ABC")}, false, rec("ABC"), rt::err::kDuplicateKey},
    {"differs only in case", {rec("ABC")}, false, rec("abc"), rt::err::kDuplicateKey},
    {"differs in an accented capital", {rec("\x90T")}, false, rec("\x82T"), 0},
    {"differs by a trailing blank only", {rec("AB")}, false, rec("AB "), rt::err::kDuplicateKey},
    {"blank value", {rec("", "A")}, false, rec("", "B"), 0},
    {"rewrite onto another record's value",
     {rec("A"), rec("B")},
     true,
     rec("b"),
     rt::err::kDuplicateKey},
    {"rewrite keeping its own value", {rec("A"), rec("B")}, true, rec("a", "NEW"), 0},
    {"duplicates allowed in other keys", {rec("A", "G", 7)}, false, rec("B", "G", 7), 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, Duplicates, ::testing::ValuesIn(kDuplicateCases),
                         rt::test::NameFromWhat{});

TEST(KeyOrder, StoredTextKeepsItsCaseAndBytes) {
    rt::TempDir dir;
    // The letter after 0x82 is not a hexadecimal digit, so the escape ends there and the t is a
    // character of its own.
    Rec r = rec("\x82t\xA4", "aB", -7, 72322);
    make_file(dir.path(), {r});
    Open f(dir.path());
    f.buf.NAME = "\x82T\xA4";  // found through the folded key
    // Looks for the folded form of the value in the buffer, which matches although the stored name
    // has a small t.
    f.file.set_at_value(KEY_NAME);
    f.file.next();
    ASSERT_EQ(f.file.error_number(), 0);
    // Compares the whole record byte for byte. The buffer held a capital T before next(), so
    // equality also shows that the stored text was read back over it.
    EXPECT_EQ(std::memcmp(&f.buf, &r, sizeof r), 0);
}

}  // namespace
}  // namespace isam_test
