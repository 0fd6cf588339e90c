// The cursor: each starting state against next, previous, skip, eof and bof; reads and writes
// interleaved; read by position; clearing the buffer.
#include <gtest/gtest.h>

#include <sstream>

#include "runtime/bulk/bulk.h"
#include "tests/isam/test_file.h"
#include "tests/support/case_name.h"

namespace isam_test {
namespace {

// Runs a script of operations and returns what each gives, space separated:
//   n / p: next / previous -> the NAME read, or "33" (with the buffer unchanged: "33:<NAME>")
//   s: skip(-1) -> nothing;  e / b: eof / bof -> "E1"/"E0", "B1"/"B0"
std::string run(Open& f, const std::string& script) {
    // One string holds the results of the whole script, so a case compares a complete sequence at
    // once and a failure shows where it departs.
    std::ostringstream out;
    for (char op : script) {
        switch (op) {
            case 'n':
            case 'p': {
                if (op == 'n')
                    f.file.next();
                else
                    f.file.previous();
                // The name is printed on failure too, since a failed read must leave the buffer
                // alone: 33:C means that C, read earlier, is still there.
                if (f.file.error_number() == 0)
                    out << f.name() << ' ';
                else
                    out << f.file.error_number() << ':' << f.name() << ' ';
                break;
            }
            case 's':
                // Prints nothing, so the script nnsn gives three results, not four.
                f.file.skip(-1);
                break;
            case 'e':
                out << "E" << f.file.eof() << ' ';
                break;
            case 'b':
                out << "B" << f.file.bof() << ' ';
                break;
            default:
                ADD_FAILURE() << "bad op " << op;
        }
    }
    std::string s = out.str();
    // Takes off the blank after the last result. A script that printed nothing has none, and
    // pop_back on an empty string is undefined.
    if (!s.empty()) s.pop_back();
    return s;
}

// Three ways to place the cursor. Value stands before the entries equal to the value: at B, next
// gives B and previous gives A. ValuePos adds the record position: on an existing pair both
// directions give that entry first, while (B,1) falls before the entry (B,2) and (B,3) after it.
enum class Set { Start, Value, ValuePos };

struct CursorCase {
    const char* what;
    // Positions follow the order of this list, starting at 1.
    std::vector<Rec> records;
    int key;
    Set set;
    const char* value;  // key value for Value / ValuePos (NAME, or GRP for KEY_GRP)
    // Used by ValuePos alone; the other cases put 0 here.
    std::int32_t pos;
    const char* script;
    const char* expected;
};

class Cursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(Cursor, Script) {
    const CursorCase& c = GetParam();
    SCOPED_TRACE(c.what);
    rt::TempDir dir;
    make_file(dir.path(), c.records);
    Open f(dir.path());
    ASSERT_EQ(f.file.error_number(), 0) << f.file.error_text();
    // A mark no record has as its name, so that 33:- shows a buffer that no read has filled.
    f.buf = rec("-");
    switch (c.set) {
        case Set::Start:
            f.file.set_start(c.key);
            break;
        case Set::Value:
        case Set::ValuePos:
            if (c.key == KEY_GRP)
                f.buf = rec("", c.value);
            else
                f.buf.NAME = c.value;
            if (c.set == Set::Value)
                f.file.set_at_value(c.key);
            else
                f.file.set_at_value_pos(c.key, c.pos);
            // The cursor has taken its value from the buffer by now, so the mark can go back in.
            // If the cursor still looked at the buffer, the reads that follow would start from the
            // wrong place.
            f.buf.NAME = "-";
            break;
    }
    // Looked at before the script runs, because the reads in it set the error number anew.
    ASSERT_EQ(f.file.error_number(), 0);
    EXPECT_EQ(run(f, c.script), c.expected);
}

// B is at position 2, which the ValuePos cases rely on. Must stay above the table, which copies
// it: objects of one source file are initialized in the order they are defined.
const std::vector<Rec> kABC = {rec("A"), rec("B"), rec("C")};

// The end flags tell whether an entry lies ahead, not whether a read has failed. In nnenene, eof
// is 0 after B, 1 as soon as C is read, and still 1 after the failed read. In pesen, reading C
// backwards sets eof, the skip clears it, and next gives C once more. With no entries both flags
// are set from the start; with one entry both are set once it is read.
const CursorCase kCursorCases[] = {
    {"start: flags clear, next gives the first", kABC, KEY_NAME, Set::Start, "", 0, "ebn",
     "E0 B0 A"},
    {"start: previous gives the last", kABC, KEY_NAME, Set::Start, "", 0, "pbe", "C B0 E1"},
    {"eof at once after reading the last", kABC, KEY_NAME, Set::Start, "", 0, "nnenene",
     "A B E0 C E1 33:C E1"},
    {"bof at once after reading the first backwards", kABC, KEY_NAME, Set::Start, "", 0, "ppbpbpb",
     "C B B0 A B1 33:A B1"},
    {"after a read, previous gives its predecessor", kABC, KEY_NAME, Set::Start, "", 0, "nnpn",
     "A B A B"},
    {"empty file", {}, KEY_NAME, Set::Start, "", 0, "ebnp", "E1 B1 33:- 33:-"},
    {"one record", {rec("A")}, KEY_NAME, Set::Start, "", 0, "ebneb", "E0 B0 A E1 B1"},
    {"one record backwards", {rec("A")}, KEY_NAME, Set::Start, "", 0, "pebn", "A E1 B1 33:A"},
    {"value equal to an entry: next gives it", kABC, KEY_NAME, Set::Value, "B", 0, "n", "B"},
    {"value equal to an entry: previous gives the one before", kABC, KEY_NAME, Set::Value, "B", 0,
     "p", "A"},
    {"value between entries", kABC, KEY_NAME, Set::Value, "BB", 0, "ebn", "E0 B0 C"},
    {"value between entries, backwards", kABC, KEY_NAME, Set::Value, "BB", 0, "p", "B"},
    {"value typed in lower case finds the upper-case entry", kABC, KEY_NAME, Set::Value, "b", 0,
     "n", "B"},
    {"value past the end", kABC, KEY_NAME, Set::Value, "D", 0, "ebnp", "E1 B0 33:- C"},
    {"value before the start", kABC, KEY_NAME, Set::Value, "0", 0, "ebpn", "E0 B1 33:- A"},
    {"exact entry: next gives it", kABC, KEY_NAME, Set::ValuePos, "B", 2, "n", "B"},
    {"exact entry: previous gives it", kABC, KEY_NAME, Set::ValuePos, "B", 2, "p", "B"},
    {"exact entry: then on in both directions", kABC, KEY_NAME, Set::ValuePos, "B", 2, "pp", "B A"},
    {"value with a lower position: before the entry", kABC, KEY_NAME, Set::ValuePos, "B", 1, "p",
     "A"},
    {"value with a higher position: after the entry", kABC, KEY_NAME, Set::ValuePos, "B", 3, "n",
     "C"},
    {"skip back: next reads the entry again", kABC, KEY_NAME, Set::Start, "", 0, "nnsn", "A B B"},
    {"skip back: previous reads the entry before", kABC, KEY_NAME, Set::Start, "", 0, "nnsp",
     "A B A"},
    {"skip back after reading backwards", kABC, KEY_NAME, Set::Start, "", 0, "ppsnp", "C B B A"},
    {"skip back after the last clears eof", kABC, KEY_NAME, Set::Start, "", 0, "pesen",
     "C E1 E0 C"},
    {"skip without a read does nothing", kABC, KEY_NAME, Set::Start, "", 0, "sn", "A"},
    {"skip after setting at a value does nothing", kABC, KEY_NAME, Set::Value, "B", 0, "sn", "B"},
    {"skip at an exact entry does nothing", kABC, KEY_NAME, Set::ValuePos, "B", 2, "sp", "B"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Cursor, ::testing::ValuesIn(kCursorCases),
                         rt::test::NameFromWhat{});

TEST(CursorEqualKeys, PositionTellsEqualKeysApart) {
    rt::TempDir dir;
    // Entries with an equal group are ordered by position: (G,1), (G,2), (G,3), (H,4). The four
    // blank names do not count as duplicates, though two equal names such as B and b do.
    make_file(dir.path(), {rec("", "G", 1), rec("", "G", 2), rec("", "G", 3), rec("", "H", 4)});
    Open f(dir.path());
    f.buf = rec("", "G");
    f.file.set_at_value_pos(KEY_GRP, 2);
    // The cursor was set on the entry itself, so the first read gives position 2 and not 3.
    f.file.next();
    EXPECT_EQ(f.file.position(), 2);
    f.file.next();
    EXPECT_EQ(f.file.position(), 3);
    // The value comes from the buffer, which the reads above have overwritten, so it is filled
    // again first.
    f.buf = rec("", "G");
    f.file.set_at_value_pos(KEY_GRP, 2);
    f.file.previous();
    EXPECT_EQ(f.file.position(), 2);
    f.file.previous();
    EXPECT_EQ(f.file.position(), 1);
    // Position 1 is the lowest entry of the lowest group, so nothing lies before it.
    EXPECT_TRUE(f.file.bof());
}

// Writes between reads: the cursor is a key value and position, so it stays meaningful.
TEST(CursorWrites, AddDeleteAndRewriteBetweenReads) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A"), rec("C"), rec("E")});
    Open f(dir.path());
    f.file.set_start(KEY_NAME);
    f.file.next();  // A
    f.buf = rec("B");
    f.file.add();  // B, position 4, is current; the cursor stays after A
    ASSERT_EQ(f.file.error_number(), 0);
    EXPECT_EQ(f.file.position(), 4);
    // By name the order is now A(1), B(4), C(2), E(3). Had the add moved the cursor to B, this
    // read would give C.
    f.file.next();
    EXPECT_EQ(f.name(), "B");

    f.file.get(2);  // C: delete it while the cursor is after B
    f.file.remove();
    ASSERT_EQ(f.file.error_number(), 0);
    // After a delete there is no current record, which shows as position 0.
    EXPECT_EQ(f.file.position(), 0);
    // C would have been next; with its entry gone the cursor, still after B, goes on to E.
    f.file.next();
    EXPECT_EQ(f.name(), "E");
    EXPECT_TRUE(f.file.eof());

    // Rewrite the record just read to a value that sorts first: the cursor keeps its place.
    f.buf.NAME = "0";
    f.file.rewrite();
    ASSERT_EQ(f.file.error_number(), 0);
    // The record is now first in the order, but the cursor stays where E was, and nothing follows
    // that place.
    EXPECT_TRUE(f.file.eof());
    // Backwards from the old place of E come B, A and then the rewritten record as 0. A cursor
    // that had followed the rewrite would find nothing before it.
    f.file.previous();
    EXPECT_EQ(f.name(), "B");
    f.file.previous();
    EXPECT_EQ(f.name(), "A");
    f.file.previous();
    EXPECT_EQ(f.name(), "0");
    EXPECT_TRUE(f.file.bof());

    // Deleting the entry the cursor is on: next and previous give its neighbours.
    f.file.set_start(KEY_NAME);
    f.file.next();
    f.file.next();  // A
    // The order was 0, A, B. The cursor keeps the place of the deleted A, between 0 and B.
    f.file.remove();
    f.file.next();
    EXPECT_EQ(f.name(), "B");
    // Goes back over B. The entry before it is now 0, since A is deleted.
    f.file.skip(-1);
    f.file.previous();
    EXPECT_EQ(f.name(), "0");
}

TEST(CursorWrites, EndFlagsFollowWritesAfterTheLastRead) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A"), rec("C")});
    Open f(dir.path());
    f.file.set_start(KEY_NAME);
    f.file.next();
    f.file.next();  // C, the last
    EXPECT_TRUE(f.file.eof());
    f.buf = rec("D");
    f.file.add();
    // No read took place since eof was true, so the flag has to be worked out from the key as it
    // is now and not remembered from the last read.
    EXPECT_FALSE(f.file.eof());  // D now follows C
    // Makes A the current record but leaves the cursor after C; otherwise the next read would give
    // C and not D.
    f.file.get(1);
    f.file.next();  // the cursor is still after C
    EXPECT_EQ(f.name(), "D");
    EXPECT_TRUE(f.file.eof());
    f.file.remove();  // D goes: C is last again, A precedes
    EXPECT_TRUE(f.file.eof());
    EXPECT_FALSE(f.file.bof());
    // The cursor is still at the place of the deleted D, so the entry before it is C.
    f.file.previous();
    EXPECT_EQ(f.name(), "C");
    f.file.get(1);
    // The cursor is at C. Once A is deleted nothing lies before C, and bof turns true without
    // another read.
    f.file.remove();
    EXPECT_TRUE(f.file.bof());
}

TEST(CursorWrites, PositionsAreNeverReused) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A"), rec("B")});
    {
        Open f(dir.path());
        f.file.get(2);
        f.file.remove();
        f.buf = rec("C");
        f.file.add();
        // Record 2 was the highest and is gone, yet the new one gets 3: the number does not come
        // from the highest position still in use. A position remembered from before the delete
        // thus cannot come to mean another record.
        EXPECT_EQ(f.file.position(), 3);
    }
    Open f(dir.path());  // also across open and close
    f.file.get(3);
    f.file.remove();
    f.buf = rec("D");
    f.file.add();
    // A at position 1 is the one record left at this point, so the 4 must come from something
    // stored in the file.
    EXPECT_EQ(f.file.position(), 4);
}

TEST(ReadByPosition, GetZeroMissingAndNoCurrentRecord) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A"), rec("B")});
    Open f(dir.path());
    f.file.get(2);
    EXPECT_EQ(f.file.error_number(), 0);
    EXPECT_EQ(f.name(), "B");
    EXPECT_EQ(f.file.position(), 2);

    f.file.get(0);  // nothing read, not an error, no current record
    EXPECT_EQ(f.file.error_number(), 0);
    EXPECT_EQ(f.file.error_text(), "");
    // The buffer still shows B although no record is current, so a filled buffer is no sign that
    // rewrite or remove may be called.
    EXPECT_EQ(f.name(), "B");
    EXPECT_EQ(f.file.position(), 0);
    f.file.rewrite();
    EXPECT_EQ(f.file.error_number(), rt::err::kNoCurrentRecord);
    f.file.remove();
    EXPECT_EQ(f.file.error_number(), rt::err::kNoCurrentRecord);
    // Both refused calls left the file unchanged.
    EXPECT_EQ(f.file.record_count(), 2);

    // Unlike position 0, a position without a record is an error; it too leaves no current record.
    f.file.get(7);
    EXPECT_EQ(f.file.error_number(), rt::err::kRecordNotFound);
    EXPECT_EQ(f.file.error_text(), "RECORD NOT FOUND");
    EXPECT_EQ(f.file.position(), 0);

    // The cursor is not moved by a read by position.
    f.file.set_start(KEY_NAME);
    f.file.next();  // A
    f.file.get(2);
    // Had get(2) moved the cursor to B, this read would give C or fail at the end.
    f.file.next();
    EXPECT_EQ(f.name(), "B");
}

TEST(ClearBuffer, LowestBlankAndHighest) {
    rt::TempDir dir;
    // Z has the lowest number and the highest group, so it is first by KEY_NUM and last by
    // KEY_GRP. The two searches below meet it from opposite ends.
    make_file(dir.path(), {rec("A", "G", 5), rec("Z", "\xA5", -5)});
    Open f(dir.path());
    f.buf = rec("Q", "Q", 9, 9);

    f.file.clear(-1);
    EXPECT_EQ(f.buf.NAME.str(), std::string(6, '\0'));
    EXPECT_EQ(f.buf.NUM.get(), -32768);
    EXPECT_EQ(f.buf.DAY.get(), std::numeric_limits<std::int32_t>::min());
    // With the buffer at its lowest, the cursor stands before every number in the file, and next
    // gives -5 ahead of 5.
    f.file.set_at_value(KEY_NUM);
    f.file.next();
    EXPECT_EQ(f.name(), "Z");  // the lowest number

    f.file.clear(0);
    EXPECT_TRUE(f.buf.NAME.blank() && f.buf.GRP.blank() && f.buf.FLAG.blank());
    EXPECT_EQ(f.buf.NUM.get(), 0);
    EXPECT_EQ(f.buf.DAY.get(), 0);

    // The counterpart for reading backwards: a group of three 0xFF bytes lies past \xA5, so
    // previous starts at the last entry.
    f.file.clear(1);
    EXPECT_EQ(f.buf.GRP.str(), std::string(3, '\xFF'));
    EXPECT_EQ(f.buf.NUM.get(), 32767);
    EXPECT_EQ(f.buf.DAY.get(), std::numeric_limits<std::int32_t>::max());
    f.file.set_at_value(KEY_GRP);
    f.file.previous();
    EXPECT_EQ(f.name(), "Z");  // the highest group, past Z
    EXPECT_TRUE(f.file.eof());
}

TEST(KeyCache, FillsAsTheKeyIsReadAndOffReleasesIt) {
    rt::TempDir dir;
    std::vector<Rec> many;
    // The names run from 100000 to 102999: distinct, as the name key requires, and exactly six
    // characters long. They share one group, so the group key holds 3000 entries with the same
    // value.
    for (int i = 0; i < 3000; ++i) many.push_back(rec(std::to_string(100000 + i), "G", 1));
    make_file(dir.path(), many);
    Open f(dir.path());
    // Taken after the open, so that what the open itself uses does not count.
    std::int64_t before = f.file.cache_bytes();
    f.file.cache_on(KEY_GRP, 0.25);
    ASSERT_EQ(f.file.error_number(), 0);
    // Nothing is read up front: opening a list costs the same whatever the size of the guide.
    EXPECT_LT(f.file.cache_bytes(), before + 32 * 1024);
    f.file.set_start(KEY_GRP);
    int read = 0;
    // eof is already true once the last entry is read, so the loop ends without a failing read. An
    // error inside leaves the test at once and cannot keep the loop going.
    while (!f.file.eof()) {
        f.file.next();
        ASSERT_EQ(f.file.error_number(), 0);
        ++read;
    }
    EXPECT_EQ(read, 3000);
    std::int64_t on = f.file.cache_bytes();
    // The same 32 KB mark from the other side: under it when the cache is turned on, over it after
    // the key is read.
    EXPECT_GT(on, before + 32 * 1024);  // the pages read stay in memory
    f.file.cache_off(KEY_GRP);
    ASSERT_EQ(f.file.error_number(), 0);
    // Less than before is enough; memory need not fall back to the starting value.
    EXPECT_LT(f.file.cache_bytes(), on);
    f.file.cache_on(99, 0.25);
    EXPECT_EQ(f.file.error_number(), rt::err::kBadKeyNumber);
}

TEST(Errors, NotOpenAndBadKey) {
    Rec buf;
    // Built directly and not through the Open helper, because the file must stay unopened here.
    rt::IndexedFile f(layout(), &buf);
    f.next();
    EXPECT_EQ(f.error_number(), rt::err::kFileNotOpen);
    EXPECT_EQ(f.error_text(), "FILE NOT OPEN");
    f.add();
    EXPECT_EQ(f.error_number(), rt::err::kFileNotOpen);
    rt::TempDir dir;
    make_file(dir.path(), {rec("A")});
    Open g(dir.path());
    // The layout has keys 1 to 3, so 0 and 4 are the nearest numbers outside on either side.
    g.file.set_start(0);
    EXPECT_EQ(g.file.error_number(), rt::err::kBadKeyNumber);
    g.file.set_start(4);
    EXPECT_EQ(g.file.error_number(), rt::err::kBadKeyNumber);
    // The two refused calls must not have set an order by accident, so next has nothing to follow
    // and must report an error.
    g.file.next();  // no order set yet
    EXPECT_NE(g.file.error_number(), 0);
}

}  // namespace
}  // namespace isam_test
