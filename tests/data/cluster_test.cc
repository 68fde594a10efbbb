// SPDX-License-Identifier: GPL-3.0-or-later
// Data in schemas of a database cluster: the place for the cases that are the same for directories,
// and cases of clusters alone.

#include "tests/support/posix/cluster.h"
#include "bench/database/database_server.h"
#include "bench/database/line_proxy.h"
#include "runtime/core/settings.h"
#include "runtime/data/access/data_path.h"
#include "runtime/data/access/random_file.h"
#include "runtime/data/access/restore_journal.h"
#include "runtime/data/access/version.h"
#include "tests/data/support.h"

namespace marigold::inner::test {
namespace {

// Leaves out the cases about the files of a directory. Runs before GoogleTest reads the variable.
[[gnu::constructor(101)]] void choose_cases() {
  setenv("GTEST_FILTER",
         "-*KilledAnywhere*:*HalfRestored*:*WhatNobodyCan*:*InTheirPlaces:*AFailureAnywhere*:"
         "*FindsNoRoom*:*PowerLoss*:*AnUnfinishedSet*:*RemovingTheJournal*:*AJournalIs*:"
         "*NoFileIsReplaced*:*WhatCannotBeConverted*:*ADeathAtAnyStep*",
         0);
}

const bool placed = [] {
  new_data_place = new_schemas;
  forget_the_dead = forget_sessions_of_the_dead;
  return true;
}();

TEST(DataPathTest, NamesGoIntoAddresses) {
  const std::string directory = "postgresql://u:secret@db1,db2/shop/class_4/?sslmode=require";
  const std::string path = data_path_in(directory, "K\xFCHL$");
  EXPECT_EQ(path, "postgresql://u:secret@db1,db2/shop/class_4/K%C3%BCHL$?sslmode=require");
  EXPECT_EQ(data_path_with(path, ".ver"),
            "postgresql://u:secret@db1,db2/shop/class_4/K%C3%BCHL$.ver?sslmode=require");
  EXPECT_EQ(data_path_directory(path),
            "postgresql://u:secret@db1,db2/shop/class_4?sslmode=require");
  for (const std::string& address :
       {path, std::string("postgresql://u:a?secret@db1/shop/class"),
        std::string("postgresql://u:a/secret@db1/shop/class"),
        std::string("postgresql://db1/shop/class?sslmode&p%61ssword=secret&a=b"),
        std::string("postgresql://db1/shop/class?a=b&sslpassword=secret")})
    EXPECT_EQ(data_path_shown(address).find("secret"), std::string::npos) << address;
  EXPECT_EQ(data_path_shown("postgresql://u@db1:5433,db2/shop/class?a=b"),
            "postgresql://u@db1:5433,db2/shop/class?a=b");
  EXPECT_EQ(data_path_with("data/4/KL", ".ver"), "data/4/KL.ver");
  EXPECT_EQ(data_path_directory("data/4/KL"), "data/4");
}

// Nothing beside an address is looked for on the disk.
TEST_F(DataTest, NoFileIsMade) {
  ASSERT_EQ(path_lock_shared(4), 0);
  ASSERT_EQ(data_open("CUSTOMER", LockWait::kTell), 0);
  ASSERT_EQ(data_open("STOCK", LockWait::kTell), 0);
  for (const int number : {1, 2})
    EXPECT_EQ(write(data_file("CUSTOMER"), number), 0);
  changes_begin();
  fill(data_file("CUSTOMER"), 1, "one");
  changes_write(data_file("CUSTOMER"));
  EXPECT_EQ(changes_commit(LockWait::kTell), 0);
  EXPECT_FALSE(is_half_restored(data_path(data_file("CUSTOMER"))));
  data_close_all();
  path_lock_release_all();
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

// A number that another process has locked without a record, one that was deleted, and one that was
// jumped over are not given out.
TEST_F(DataTest, ANewRecordGetsAFreeNumber) {
  DataFile& file = data_file("STOCK");
  ASSERT_EQ(data_open(file, LockWait::kTell), 0);
  write(file, 7, "seven");
  fill(file, 7);
  data_delete(file);
  OtherProcess other([] {
    return data_open("STOCK", LockWait::kTell) == 0 && read(data_file("STOCK"), 8, true) == 3;
  });
  ASSERT_TRUE(other.ready());
  EXPECT_EQ(write(file, 0, "nine"), 0);
  EXPECT_EQ(data_get_long(file, "SNR"), 9);
  fill(file, 8);
  EXPECT_EQ(data_delete(file), 4);
  other.kill_it();
  EXPECT_EQ(write(file, 0), 0);
  EXPECT_EQ(data_get_long(file, "SNR"), 10);
  EXPECT_EQ(read(file, 7), 3);
}

TEST_F(DataTest, ASetOfTwoPlacesIsRefused) {
  DataFile& customers = data_file("CUSTOMER");
  ASSERT_EQ(data_open(customers, LockWait::kTell), 0);
  const FileDefinition definition = customer();
  for (const bool is_file : {true, false}) {
    DataFile elsewhere(definition);
    const std::string schemas =
        shared_server().address(shared_server().make_database()) + "/schema";
    elsewhere.explicit_path = is_file ? "CUSTOMER" : data_path_in(schemas, "CUSTOMER");
    ASSERT_EQ(data_open(elsewhere, LockWait::kTell), 0);
    changes_begin();
    for (DataFile* file : {&customers, &elsewhere}) {
      fill(*file, 1);
      changes_write(*file);
    }
    EXPECT_EQ(errors_of([] { EXPECT_EQ(changes_commit(LockWait::kTell), 102); }),
              is_file ? "nothing is changed: some files of the set lie in a directory and some "
                        "in a database\n"
                      : "nothing is changed: the files of a set lie in different databases\n");
    for (DataFile* file : {&customers, &elsewhere})
      EXPECT_EQ(read(*file, 1), 3);
    data_close(elsewhere);
  }
}

void walk_for_list(DataFile& file) {
  open_subsystems().print_engine = true;
  int records = 0;
  for (int read = data_read_first(file, 1); read == 0; read = data_read_next(file, 1))
    ++records;
  EXPECT_GE(records, 100);
  open_subsystems().print_engine = false;
}

// What a program pays on a long line.
TEST_F(DataTest, OperationsTakeFewRoundTrips) {
  const LineProxy line(shared_server().socket());
  setenv("DATA_DIRECTORY", (line.address(shared_server().make_database()) + "/class_%p").c_str(),
         1);
  settings_read();
  static DataFile& keyed = data_file("CUSTOMER");
  static DataFile& numbered = data_file("STOCK");
  for (DataFile* file : {&keyed, &numbered}) {
    ASSERT_EQ(data_open(*file, LockWait::kTell), 0);
    for (int number = 1; number <= 100; ++number)
      EXPECT_EQ(write(*file, number), 0);
    data_close(*file);
  }
  struct Row {
    const char* what;
    void (*does)();
    std::uint64_t trips;
  };
  for (const Row& row : std::initializer_list<Row>{
           {"close and open", [] { data_close(keyed), data_open(keyed, LockWait::kTell); }, 4},
           {"the same", [] { data_close(numbered), data_open(numbered, LockWait::kTell); }, 4},
           {"read", [] { read(keyed, 1); }, 1},
           {"read and next", [] { read(keyed, 1), data_read_next(keyed, 1); }, 2},
           {"lock", [] { read(keyed, 1, true); }, 1},
           {"write over", [] { write(keyed, 1); }, 2},
           {"write",
            [] {
              static int number = 100;
              write(keyed, ++number);
            },
            1},
           {"delete", [] { fill(keyed, 101), data_delete(keyed); }, 1},
           {"set", [] { changes_begin(), changes_write(keyed), changes_commit(LockWait::kTell); },
            1},
           {"read number", [] { read(numbered, 1); }, 1},
           {"read and next number", [] { read(numbered, 1), data_read_next(numbered, 1); }, 2},
           {"lock number", [] { read(numbered, 1, true); }, 1},
           {"write number", [] { write(numbered, 1); }, 1},
           {"append", [] { write(numbered, 0); }, 2},
           {"delete number", [] { fill(numbered, 1), data_delete(numbered); }, 2},
           {"version", [] { version_read_path(4); }, 1},
           {"a list", [] { walk_for_list(keyed); }, 7},
           {"a list of numbers", [] { walk_for_list(numbered); }, 7}}) {
    std::uint64_t before = 0;
    for (int round = 0; round < 2; ++round) {  // the first one may have a statement planned
      before = line.counts().round_trips;
      row.does();
    }
    EXPECT_LE(line.counts().round_trips - before, row.trips) << row.what;
  }
  data_close_all();
}

// ---- Failures end with the server's words

TEST_F(DataTest, AServerThatRefusesIsQuoted) {
  for (const auto& [place, words] :
       {std::pair{"postgresql://%2Fnone/shop/class_%p"s, "/none, database shop, schema class_4: "s},
        {shared_server().address("none") + "/class_%p", "database \"none\" does not exist"},
        {"postgresql://me:secret@db/shop/class_%p", "a password has no place in an address"}}) {
    setenv("DATA_DIRECTORY", (place + "?reconnect=0").c_str(), 1);
    for (const char* operation : {"open", "lock", "version"}) {
      const std::string errors = errors_of([&] {
        EXPECT_FALSE(elsewhere(
            [](const std::string& what) {
              return what == "open"   ? data_open("CUSTOMER", LockWait::kTell) == 0
                     : what == "lock" ? path_lock_shared(4) == 0
                                      : version_read_path(4) == 0;
            },
            operation));
      });
      EXPECT_TRUE(errors.starts_with("\nstr: postgresql://")) << errors;
      EXPECT_NE(errors.find(words), std::string::npos) << errors;
      EXPECT_EQ(errors.find("secret"), std::string::npos) << errors;
    }
  }
}

}  // namespace
}  // namespace marigold::inner::test
