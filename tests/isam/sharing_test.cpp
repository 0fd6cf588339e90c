// Two programs on one folder, as real processes: opening while the other writes, and reading
// while the other writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "runtime/bulk/bulk.h"
#include "runtime/fileset/folder_lock.h"
#include "runtime/textindex/text_search.h"
#include "tests/isam/test_file.h"

namespace isam_test {
namespace {

namespace fs = std::filesystem;

struct Id {
    ino_t ino;
};
Id file_id(const fs::path& p) {
    struct stat st {};
    return {::stat(p.c_str(), &st) == 0 ? st.st_ino : 0};
}

std::vector<Rec> many(int n) {
    std::vector<Rec> rs;
    char name[16];
    for (int i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "N%05d", i);
        rs.push_back(rec(name, "G" + std::to_string(i % 13), static_cast<std::int16_t>(i % 977)));
    }
    return rs;
}

TEST(Sharing, OpeningWhileAnotherProgramWritesNeverTakesTheKeysForStale) {
    rt::TempDir dir;
    make_file(dir.path(), many(50));  // small: opening is what is tested
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t writer = ::fork();
    if (writer == 0) {
        Open f(dir.path());
        if (f.file.error_number() != 0) ::_exit(3);
        if (::write(ready[1], "r", 1) != 1) ::_exit(4);
        for (int i = 0;; ++i) {
            f.buf = rec("W" + std::to_string(i % 99999), "G", static_cast<std::int16_t>(i % 500));
            f.file.add();
            if (f.file.error_number() != 0) ::_exit(5);
            f.file.remove();
            ::usleep(1000);  // a moment between writes, as any program leaves
        }
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    int stale = 0, other = 0;
    std::string why;
    for (int i = 0; i < 80; ++i) {
        Open f(dir.path());
        if (f.file.error_number() == rt::err::kRebuildKeys)
            ++stale, why = f.file.error_detail();
        else if (f.file.error_number() != 0)
            ++other, why = f.file.error_detail();
    }
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(stale, 0) << why;
    EXPECT_EQ(other, 0) << why;
}

// Runs `body` in another process and gives its exit status (100 + signal when killed).
int in_other_process(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 100 + WTERMSIG(st);
}

// A program that has read and now waits for the user holds no lock: another program's write and
// an outside SQLite update go through at once, and the next read sees them.
TEST(Sharing, AProgramBetweenReadsHoldsNoLock) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A", "G", 1), rec("C", "G", 3), rec("D", "G", 4)});
    Open reader(dir.path());
    ASSERT_EQ(reader.file.error_number(), 0);
    reader.file.set_start(KEY_NAME);
    reader.file.next();
    ASSERT_EQ(reader.name(), "A");
    EXPECT_FALSE(reader.file.eof());

    EXPECT_EQ(in_other_process([&] {
                  Open writer(dir.path());
                  writer.buf = rec("B", "G", 2);
                  writer.file.add();
                  if (writer.file.error_number() != 0) {
                      std::fprintf(stderr, "add: %s\n", writer.file.error_text().c_str());
                      return 1;
                  }
                  return 0;
              }),
              0);
    EXPECT_EQ(in_other_process([&] {
                  try {
                      raw_sql(rt::data_file_path(layout(), dir.path()),
                              "UPDATE meta SET value = value WHERE name = 'counter'");
                  } catch (const std::exception& e) {
                      std::fprintf(stderr, "%s\n", e.what());
                      return 1;
                  }
                  return 0;
              }),
              0);
    // The entries read ahead before the write are not used: the new record follows.
    reader.file.next();
    EXPECT_EQ(reader.file.error_number(), 0);
    EXPECT_EQ(reader.name(), "B");
    reader.file.next();
    EXPECT_EQ(reader.name(), "C");
}

// An outside SQLite update of the data file in another process, which never waits for a lock:
// 0 when it went through.
int outside_update(const fs::path& dir) {
    return in_other_process([&] {
        try {
            raw_sql(rt::data_file_path(layout(), dir),
                    "UPDATE meta SET value = value WHERE name = 'counter'");
        } catch (const std::exception&) {
            return 1;
        }
        return 0;
    });
}

// The same for the search index: 0 when an outside update of it went through.
int outside_index_update(const fs::path& dir) {
    return in_other_process([&] {
        try {
            raw_sql(rt::search_file_path(layout(), dir), "UPDATE keymeta SET counter = counter");
        } catch (const std::exception&) {
            return 1;
        }
        return 0;
    });
}

// The names of the records a search finds, in its order.
std::vector<std::string> found(Open& f, const std::string& word) {
    rt::TextSearch search(f.file);
    search.set_words({word});
    std::vector<std::string> names;
    for (const rt::SearchPlace& p : search.after(nullptr, 13)) {
        f.file.get(p.pos);
        names.push_back(f.name());
    }
    if (search.count() != static_cast<std::int64_t>(names.size())) names.push_back("miscounted");
    return names;
}

// A search reads as the other reads do: between two searches the program holds no lock on the
// data file or the index, and the next search sees what another program wrote meanwhile.
TEST(Sharing, ASearchHoldsNoLockAndSeesTheOtherProgramsWrites) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("ALFA", "G", 1), rec("ALFB", "G", 2), rec("BETA", "G", 3)});
    Open reader(dir.path());
    ASSERT_EQ(reader.file.error_number(), 0);
    EXPECT_EQ(found(reader, "alf"), (std::vector<std::string>{"ALFA", "ALFB"}));
    EXPECT_EQ(outside_update(dir.path()), 0);
    EXPECT_EQ(outside_index_update(dir.path()), 0);
    EXPECT_EQ(in_other_process([&] {
                  Open writer(dir.path());
                  writer.file.get(1);
                  writer.file.remove();
                  writer.buf = rec("ALFC", "G", 4);
                  if (writer.file.error_number() == 0) writer.file.add();
                  return writer.file.error_number();
              }),
              0);
    EXPECT_EQ(found(reader, "alf"), (std::vector<std::string>{"ALFB", "ALFC"}));

    // With held reads (as the program runs) the search's read is held like the others, and
    // ended with them before the program waits.
    rt::IndexedFile::hold_reads(true);
    struct Off {
        ~Off() { rt::IndexedFile::hold_reads(false); }
    } off;
    EXPECT_EQ(found(reader, "alf").size(), 2u);
    EXPECT_NE(outside_index_update(dir.path()), 0) << "a held read lets a writer through";
    rt::IndexedFile::end_held_reads();
    EXPECT_EQ(outside_update(dir.path()), 0);
    EXPECT_EQ(outside_index_update(dir.path()), 0);
}

// Held reads: the reads of one piece of work share one read transaction, which keeps writers
// out until it is ended (as the program does before it waits for a key); a write of the same
// program ends it first.
TEST(Sharing, HeldReadsKeepWritersOutUntilEnded) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A", "G", 1), rec("C", "G", 3), rec("D", "G", 4)});
    Open reader(dir.path());
    ASSERT_EQ(reader.file.error_number(), 0);
    rt::IndexedFile::hold_reads(true);
    struct Off {
        ~Off() { rt::IndexedFile::hold_reads(false); }  // for the tests after, whatever happens
    } off;
    reader.file.set_start(KEY_NAME);
    reader.file.next();
    reader.file.next();
    EXPECT_EQ(reader.name(), "C");
    EXPECT_NE(outside_update(dir.path()), 0) << "a held read lets a writer through";
    rt::IndexedFile::end_held_reads();
    EXPECT_EQ(outside_update(dir.path()), 0);

    reader.file.next();  // held again
    EXPECT_EQ(reader.name(), "D");
    // A scan (a listing, which may run long without waiting) ends what is held, on every file,
    // and holds nothing between its reads.
    rt::TempDir dir2;
    make_file(dir2.path(), {rec("X", "G", 1)});
    Open other(dir2.path());
    other.file.set_start(KEY_NAME);
    other.file.next();
    EXPECT_NE(outside_update(dir2.path()), 0);
    reader.file.scan_start(KEY_NAME, false, {0});
    ASSERT_TRUE(reader.file.scan_next());
    EXPECT_EQ(outside_update(dir.path()), 0);
    EXPECT_EQ(outside_update(dir2.path()), 0);
    reader.buf = rec("B", "G", 2);
    reader.file.add();
    EXPECT_EQ(reader.file.error_number(), 0) << reader.file.error_text();
    EXPECT_EQ(outside_update(dir.path()), 0);  // the write ended the read and committed

    rt::IndexedFile::hold_reads(false);  // ends what is held and goes back to one per operation
    reader.file.set_start(KEY_NAME);
    reader.file.next();
    EXPECT_EQ(reader.name(), "A");
    EXPECT_EQ(outside_update(dir.path()), 0);
}

}  // namespace
}  // namespace isam_test
namespace isam_test {
namespace {

// Moves the files of a guide made in `from` into `to`, over what is there (a copy moved into
// place), in another process.
int move_in(const fs::path& from, const fs::path& to, bool with_keys) {
    return in_other_process([&] {
        std::error_code ec;
        if (with_keys)
            for (int k = 1; k <= 3; ++k)
                fs::rename(rt::key_file_path(layout(), from, k), rt::key_file_path(layout(), to, k),
                           ec);
        fs::rename(rt::data_file_path(layout(), from), rt::data_file_path(layout(), to), ec);
        return ec ? 1 : 0;
    });
}

// A rebuild by another program replaces every key file under a running program: its next
// reads and writes go to the new files, and its record in hand can still be changed.
TEST(Replaced, KeyFilesRebuiltByAnotherProgramAreReopened) {
    rt::TempDir dir;
    make_file(dir.path(), {rec("A", "G", 1), rec("B", "G", 2), rec("C", "G", 3)});
    Open p(dir.path());
    p.file.set_start(KEY_NAME);
    p.file.next();
    ASSERT_EQ(p.name(), "A");
    const ino_t before = file_id(rt::key_file_path(layout(), dir.path(), KEY_NAME)).ino;
    ASSERT_EQ(in_other_process([&] {
                  rt::FolderLock lock;
                  lock.lock(dir.path(), rt::FolderLockKind::Change, rt::LockMode::Exclusive);
                  return rt::rebuild_keys(layout(), dir.path()).ok() ? 0 : 1;
              }),
              0);
    ASSERT_NE(file_id(rt::key_file_path(layout(), dir.path(), KEY_NAME)).ino, before);

    p.file.next();
    EXPECT_EQ(p.file.error_number(), 0) << p.file.error_detail();
    EXPECT_EQ(p.name(), "B");
    p.buf.NUM = 22;
    p.file.rewrite();
    EXPECT_EQ(p.file.error_number(), 0) << p.file.error_detail();
    p.buf = rec("D", "G", 4);
    p.file.add();
    EXPECT_EQ(p.file.error_number(), 0) << p.file.error_detail();
    p.file.close();
    EXPECT_TRUE(rt::check_file(layout(), dir.path()).consistent());
    EXPECT_EQ(contents(dir.path()), (std::vector<std::pair<std::int32_t, std::string>>{
                                        {1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}}));
}

// A data file replaced by a copy moved into place: the program reads the new guide from where its
// cursor stood, refuses to change the record it read from the old one (saying why), and writes
// what it is given afresh into the new file, never into the old.
TEST(Replaced, ADataFileMovedIntoPlaceIsReopenedAndNeverWrittenOld) {
    for (bool with_keys : {true, false}) {
        SCOPED_TRACE(with_keys ? "with its key files" : "alone, so its keys are rebuilt");
        rt::TempDir dir, other;
        make_file(dir.path(), {rec("A", "G", 1), rec("C", "G", 3), rec("E", "G", 5)});
        make_file(other.path(), {rec("B", "H", 7), rec("D", "H", 8), rec("F", "H", 9)});
        Open p(dir.path());
        p.file.set_start(KEY_NAME);
        p.file.next();
        p.file.next();
        ASSERT_EQ(p.name(), "C");
        // A second name for the old data file, to see that nothing is written into it.
        const fs::path old = other.path() / "OLD.DAT";
        fs::create_hard_link(rt::data_file_path(layout(), dir.path()), old);
        const std::string old_bytes = file_bytes(old);
        ASSERT_EQ(move_in(other.path(), dir.path(), with_keys), 0);

        p.file.next();  // the new guide, after "C"
        EXPECT_EQ(p.file.error_number(), 0) << p.file.error_detail();
        EXPECT_EQ(p.name(), "D");
        p.file.previous();
        EXPECT_EQ(p.name(), "B");
        p.buf = rec("G", "H", 10);
        p.file.add();
        EXPECT_EQ(p.file.error_number(), 0) << p.file.error_detail();
        p.file.close();

        EXPECT_EQ(file_bytes(old), old_bytes) << "the replaced file was written";
        EXPECT_EQ(contents(dir.path()), (std::vector<std::pair<std::int32_t, std::string>>{
                                            {1, "B"}, {2, "D"}, {3, "F"}, {4, "G"}}));
        EXPECT_TRUE(rt::check_file(layout(), dir.path()).consistent());
    }
}

// A guide moved into place while a program searches: its next search finds in the new guide.
TEST(Replaced, ASearchFindsInTheGuideMovedIntoPlace) {
    for (bool with_keys : {true, false}) {
        SCOPED_TRACE(with_keys ? "with its key files" : "alone, so its keys are rebuilt");
        rt::TempDir dir, other;
        make_file(dir.path(), {rec("ALFA", "G", 1), rec("BETA", "G", 3)});
        make_file(other.path(), {rec("XRAY", "H", 7), rec("ALFX", "H", 8)});
        Open p(dir.path());
        EXPECT_EQ(found(p, "alf"), (std::vector<std::string>{"ALFA"}));
        ASSERT_EQ(move_in(other.path(), dir.path(), with_keys), 0);
        EXPECT_EQ(found(p, "alf"), (std::vector<std::string>{"ALFX"}));
        EXPECT_EQ(p.file.error_number(), 0) << p.file.error_detail();
    }
}

// The record in hand came from the replaced file: changing or deleting it is refused with a
// message that says so; adding goes into the new file.
TEST(Replaced, ChangingARecordOfTheReplacedFileIsRefused) {
    rt::TempDir dir, other;
    make_file(dir.path(), {rec("A", "G", 1), rec("C", "G", 3)});
    make_file(other.path(), {rec("X", "H", 7), rec("Y", "H", 8)});
    Open p(dir.path());
    p.file.get(1);
    ASSERT_EQ(p.name(), "A");
    ASSERT_EQ(move_in(other.path(), dir.path(), true), 0);

    p.buf.NUM = 11;
    p.file.rewrite();
    EXPECT_EQ(p.file.error_number(), rt::err::kFileReplaced);
    EXPECT_EQ(p.file.error_text(), "FILE REPLACED");
    EXPECT_NE(p.file.error_detail().find("TEST.DAT was replaced"), std::string::npos)
        << p.file.error_detail();
    EXPECT_EQ(p.file.position(), 0);
    p.file.remove();
    EXPECT_EQ(p.file.error_number(), rt::err::kNoCurrentRecord);
    p.buf = rec("Z", "H", 9);
    p.file.add();
    EXPECT_EQ(p.file.error_number(), 0) << p.file.error_detail();
    p.file.close();
    EXPECT_EQ(contents(dir.path()),
              (std::vector<std::pair<std::int32_t, std::string>>{{1, "X"}, {2, "Y"}, {3, "Z"}}));
    EXPECT_TRUE(rt::check_file(layout(), dir.path()).consistent());
}

}  // namespace
}  // namespace isam_test
