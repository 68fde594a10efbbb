// SPDX-License-Identifier: GPL-3.0-or-later
// marigold data on files of a cluster.

#include "bench/database/database_server.h"
#include "runtime/data/access/lock_file.h"
#include "runtime/isam/common/cluster_address.h"
#include "runtime/isam/common/isam.h"
#include "tests/support/posix/cluster.h"
#include "tests/support/process.h"
#include "tests/tools/data_copy_support.h"

namespace marigold::inner::test {
namespace {

[[maybe_unused]] const bool placed = [] {
  new_far_place = new_schemas;
  forget_the_killed = forget_sessions_of_the_dead;
  return true;
}();

struct DataClusterTest : DataToolTest {
  DataClusterTest() { setenv("DATA_DIRECTORY", far.c_str(), 1); }
  std::string sql(const std::string& statement) { return session.run(statement); }
  // A schema's name, quoted.
  static std::string schema(const std::string& place, int path_class) {
    const std::string address = in_place(place, path_class, "");
    return "\"" + address.substr(address.rfind('/') + 1) + "\"";
  }

  const std::string far = new_schemas();
  const std::string box = in_place(far, 1, "BOX");
  const std::string slots = in_place(far, 2, "SLOTS");
  SqlSession session{cluster_database()};
};

TEST_F(DataClusterTest, RecordsGoInAndComeOutAsInADirectory) {
  write_file("in.csv",
             "NUMBER,NAME[1],RATE,SIZE\n3,b,2.5,7\n5,a,-0.0,-32768\n9,a,1e300,1\n3,c,1,1\n");
  write_file("more.csv", "NUMBER,NAME[1]\n5,c\n4,a\n");
  write_file("slots.csv", "SNR,T\n3,x\n,y\n1000005,z\n");
  const std::string twice = "in.csv:5: an earlier line has NUMBER=3\nmarigold: 1 line rejected";
  expect({{"dump BOX", "", box + ": No such file or directory\n", 2},
          {"load BOX in.csv", "", twice + ", nothing loaded\n", 1},
          {"dump BOX", "", box + ": No such file or directory\n", 2},
          {"load BOX in.csv --keep-going", box + ": 3 records loaded\n", twice + "\n", 1},
          {"load BOX more.csv", "",
           "more.csv:2: the file has NUMBER=5\nmarigold: 1 line rejected, nothing loaded\n", 1},
          {"load BOX more.csv --replace", box + ": 2 records loaded, 1 of them replaced\n"},
          {"dump BOX --key 2 --from a", kBoxHeader + "4,a,,K,2.5,010190,0930,-1\n"
                                                     "9,a,,K,1e+300,010190,0930,1\n"
                                                     "3,b,,K,2.5,010190,0930,7\n"
                                                     "5,c,,K,2.5,010190,0930,-1\n"},
          {"dump BOX --from 4 --to 5 --key 1",
           kBoxHeader + "4,a,,K,2.5,010190,0930,-1\n5,c,,K,2.5,010190,0930,-1\n"},
          {"check BOX", box + ": 4 records, no damage\n"},
          {"load SLOTS slots.csv", "",
           "slots.csv:4: SNR=1000005 lies far beyond the end of the file, which would become as "
           "long; --force takes it\nmarigold: 1 line rejected, nothing loaded\n",
           1},
          {"load SLOTS slots.csv --force", slots + ": 3 records loaded\n"},
          {"dump SLOTS --to 4", "SNR,T\n3,x\n4,y\n"},
          {"check --quick SLOTS",
           slots + ": no damage seen, quick look without records and indexes\n"},
          {"convert BOX"}});
  const std::string info = run_shell("./marigold data info BOX --json").out;
  for (const char* part : {"\"records\":4,", "\"version_written\":2.0,", "\"holders\":[]"})
    EXPECT_NE(info.find(part), std::string::npos) << info;
  sql("UPDATE " + schema(far, 1) + ".marigold_texts SET text = '7'");
  EXPECT_EQ(run_shell("./marigold data dump BOX").status, 2);
  EXPECT_NE(run_shell("./marigold data check BOX").out.find("its records have version 7"),
            std::string::npos);
  for (const char* column : {"texts RENAME text", "sessions RENAME host"})
    sql("ALTER TABLE " + schema(far, 1) + ".marigold_" + column + " TO unknown");
  expect_unread_version_and_holders();
}

TEST_F(DataClusterTest, CommandsOfDirectoriesSayWhatToUseInstead) {
  write_file("in.csv", box_numbers(1, 3));
  setenv("IS_MULTIUSER", "TRUE", 1);  // the program holds the lock of the class until it ends
  expect({{"load BOX in.csv", box + ": 3 records loaded\n"}});
  unsetenv("IS_MULTIUSER");
  for (const auto& [command, instead] : {std::pair{"rebuild BOX", "REINDEX"},
                                         {"recover BOX", "pg_restore"},
                                         {"compact BOX", "VACUUM"},
                                         {"dump BOX --snapshot", "marigold data copy"},
                                         {"backup BOX to", "pg_dump"},
                                         {"backup --class 2 to", "pg_dump"}}) {
    const Finished run = run_shell("./marigold data "s + command);
    EXPECT_EQ(run.status, 2) << command;
    EXPECT_NE(run.err.find("lies in a database cluster"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(instead), std::string::npos) << run.err;
  }
  setenv("DATA_DIRECTORY", "near/%p", 1);
  expect({{"copy '" + far + "' near/%p BOX", "near/1/BOX: 3 records copied\n"},
          {"sql BOX", "",
           "near/1/BOX: lies in a directory; SQL reads files of a database cluster, to which "
           "\"marigold data copy\" copies it\n",
           2}});
}

TEST_F(DataClusterTest, AFileInUseIsLeftToItsUser) {
  write_file("in.csv", box_numbers(1, 3));
  expect({{"load BOX in.csv", box + ": 3 records loaded\n"}});
  const int file = ISOPEN(box.c_str(), kIsInputOutput | kIsManualLock);
  ASSERT_GE(file, 0) << isreason();
  for (const char* command : {"load BOX in.csv --replace", "copy near '%' BOX --replace"}) {
    std::string words = command;
    if (const auto at = words.find('%'); at != std::string::npos) words.replace(at, 1, far);
    expect({{"copy '" + far + "' near BOX --replace", "near/BOX: 3 records copied\n"}});
    const Finished run = run_shell("./marigold data " + words);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.starts_with(box + ": another process is using the file (process " +
                                    std::to_string(process_number()) + " on "))
        << run.err;
  }
  EXPECT_EQ(ISCLOSE(file), 0);
  setenv("IS_MULTIUSER", "TRUE", 1);
  settings_read();
  ASSERT_EQ(path_lock_try_shared(1), 0);
  const std::string process = "process " + std::to_string(process_number());
  EXPECT_TRUE(run_shell("./marigold data locks 1").out.starts_with(process + " on "));
  path_lock_start();
}

// Neither messages nor the listing of processes at the server give a password away.
TEST_F(DataClusterTest, APasswordIsNeverShown) {
  for (const std::string& address :
       {"postgresql://anna:secret@host/shop/class_%p"s, far + "?password=secret"}) {
    setenv("DATA_DIRECTORY", address.c_str(), 1);
    for (const std::string& command :
         {"info BOX"s, "check BOX"s, "dump BOX"s, "load BOX"s, "locks 1"s, "convert BOX"s,
          "sql BOX"s, "rebuild BOX"s, "backup BOX to"s, "copy '" + address + "' near BOX",
          "copy near '" + address + "' BOX", "dump BOX --path '" + address + "/BOX'"}) {
      const Finished run = run_shell("./marigold data " + command + " </dev/null");
      EXPECT_EQ(run.status, 2) << command << run.err;
      EXPECT_EQ((run.out + run.err).find("secret"), std::string::npos) << run.out << run.err;
      EXPECT_NE(run.err.find("***"), std::string::npos) << command << run.err;
    }
  }
}

TEST_F(DataClusterTest, NamesMayHaveAnyCharacters) {
  write_file("in.csv", box_numbers(1, 3));
  const std::string odd = "a\"b'; DROP SCHEMA public; -- \xC3\xA4%";
  const std::string place = cluster_join(cluster_database(), odd);
  const std::string address = cluster_join(place, odd);
  expect({{"load BOX in.csv --path '" + address + "'", address + ": 3 records loaded\n"},
          {"check BOX --path '" + address + "'", address + ": 3 records, no damage\n"},
          {"copy '" + far + "' '" + place + "' BOX", "", box + ": No such file or directory\n", 2},
          {"sql BOX --create --path '" + address + "'",
           address + ": view \"a\"\"b'; DROP SCHEMA public; -- \xC3\xA4%\".\"BOX\"\n"}});
  EXPECT_EQ(sql("SELECT count(*) FROM \"a\"\"b'; DROP SCHEMA public; -- \xC3\xA4%\".\"BOX\""), "3");
}

TEST_F(DataClusterTest, AViewHasTheValuesOfTheRecords) {
  write_file("in.csv",
             "NUMBER,NAME[1],NAME[2],KIND,RATE,DAY,AT,SIZE\n"
             "-2147483648,\"\xC3\xA4' \"\"\",,,-0.0,290200,0,-32768\n"
             "-1,a,b,K,inf,290296,2359,32767\n"
             "0,,,,nan,310493,2360,0\n"
             "1,,,,5e-324,311299,2400,0\n"
             "2,,,,-1.7976931348623157e308,10100,60,0\n"
             "2147483647,,,,0.1,-5,-1,0\n");
  expect({{"load BOX in.csv", box + ": 6 records loaded\n"}});
  const int file = ISOPEN(box.c_str(), kIsInputOutput | kIsManualLock);
  std::string placeholder(40, '\0');
  isst_int4(77, placeholder.data());
  placeholder.back() = 1;
  EXPECT_EQ(ISWRITE(file, placeholder.data()), 0) << isreason();
  EXPECT_EQ(ISCLOSE(file), 0);
  const std::string view = schema(far, 1) + ".\"BOX\"";
  const std::string made = box + ": view " + view + "\n";
  expect({{"sql BOX --create", made}});
  const auto rows = [&](const std::string& columns) {
    return sql("SELECT string_agg(concat_ws(',', " + columns + "), ' ' ORDER BY \"NUMBER\") FROM " +
               view);
  };
  EXPECT_EQ(rows("\"NUMBER\", \"SIZE\""), "-2147483648,-32768 -1,32767 0,0 1,0 2,0 2147483647,0");
  EXPECT_EQ(rows("\"RATE\""), "-0 Infinity NaN 5e-324 -1.7976931348623157e+308 0.1");
  // 1900 and 2000 are written alike, so the year 00 is none; 1996 was a leap year.
  EXPECT_EQ(rows("coalesce(\"DAY\"::text, '-')"), "- 1996-02-29 - 1999-12-31 - -");
  EXPECT_EQ(rows("coalesce(\"AT\"::text, '-')"), "00:00:00 23:59:00 - - - -");
  EXPECT_EQ(sql("SELECT concat_ws('|', \"NAME_1\", \"NAME_2\", \"KIND\") FROM " + view +
                " WHERE \"SIZE\" = -32768"),
            "\xC3\xA4' \"||");
  EXPECT_EQ(sql("SELECT string_agg(data_type, ',' ORDER BY ordinal_position) FROM "
                "information_schema.columns WHERE table_name = 'BOX' AND table_schema = '" +
                schema(far, 1).substr(1, schema(far, 1).size() - 2) + "'"),
            "integer,text,text,text,double precision,date,time without time zone,smallint");
  expect({{"sql BOX --create --first-year 1970 --code-set 437", made}});
  EXPECT_EQ(sql("SELECT \"NAME_1\" FROM " + view + " WHERE \"SIZE\" = -32768"), "\u03A3' \"");
  const Finished printed = run_shell("./marigold data sql BOX --first-year 2000");
  sql(printed.out);
  EXPECT_EQ(rows("\"DAY\""), " 2096-02-29  2099-12-31  ");
  EXPECT_EQ(run_shell("./marigold data sql BOX --code-set utf8").status, 2);
  // A view of other columns gives way to the new one.
  sql("DROP VIEW " + view + "; CREATE VIEW " + view + " AS SELECT 1 AS other");
  expect(
      {{"sql BOX --create", made,
        box + ": the columns have changed, and the rights on the view are to be granted again\n"}});
}

// A load that is killed leaves nothing but an empty file, and what it has begun is no obstacle.
TEST_F(DataClusterTest, AKilledLoadLoadsNothing) {
  write_file("many.csv", box_numbers(1, 20000));
  for (int milliseconds = 20; milliseconds < 200; milliseconds += 60) {
    run_shell("./marigold data load BOX many.csv & sleep " + std::to_string(milliseconds / 1000.0) +
              "; kill -9 $!; wait");
    forget_the_killed();
    const std::string out = run_shell("./marigold data dump BOX").out;
    EXPECT_TRUE(out.empty() || out == kBoxHeader || out.size() > 100000) << out;
    sql("DROP SCHEMA IF EXISTS " + schema(far, 1) + " CASCADE");
  }
  write_file("in.csv", box_numbers(1, 3));
  expect({{"load BOX in.csv", box + ": 3 records loaded\n"},
          {"load BOX in.csv --path '" + box + ".incoming'", box + ".incoming: 3 records loaded\n"},
          {"check BOX --quick",
           box + ": left by a copy or a load that was killed, or still runs: " + box +
               ".incoming\n" + box + ": quick look without records and indexes\n",
           "", 1}});
}

}  // namespace
}  // namespace marigold::inner::test
