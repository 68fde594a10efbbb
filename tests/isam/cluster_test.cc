// SPDX-License-Identifier: GPL-3.0-or-later
// What only files of a database cluster can meet: a connection that is lost, a server that ends,
// refuses or comes back, other forms of addresses. A small server shared by all tests runs behind a
// line that counts and cuts.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <random>

#include "bench/database/database_server.h"
#include "bench/database/line_proxy.h"
#include "runtime/isam/common/cluster.h"
#include "runtime/isam/common/cluster_address.h"
#include "runtime/platform/process.h"
#include "tests/isam/support.h"

namespace marigold::inner::test {
namespace {

// Files behind a line.
struct ClusterTest : testing::Test {
  WorkDirectory directory;
  std::optional<LineProxy> line;
  std::string database;

  void SetUp() override {
    line.emplace(shared_server().socket());
    database = shared_server().make_database();
    test_in_cluster(address("schema"));
  }
  [[nodiscard]] std::string address(const std::string& rest) const {
    return line->address(database) + "/" + rest;
  }
  // Round trips of a call.
  std::uint64_t trips(const std::function<void()>& call) const {
    const std::uint64_t before = line->counts().round_trips;
    call();
    return line->counts().round_trips - before;
  }
};

TEST_F(ClusterTest, AnOperationIsOneRoundTrip) {
  const int file = build(kSharedMode);
  ASSERT_GE(file, 0) << isreason();
  for (const char* const steps : {"w1x",   "w2y",  "w3z",   "w2=100", "e1=1x", "e9=111", "f=1x",
                                  "n=2y",  "n=3z", "n=110", "p=3z",   "l=3z",  "c=3z",   "g1=2y",
                                  "E1=1x", "N=2y", "d3",    "d3=111", "E1=1x", "E7=111", "r"})
    EXPECT_EQ(trips([&] { play(file, steps); }), 1U) << steps;
  EXPECT_EQ(trips([&] { EXPECT_EQ(ISREPLACE(file, record(2, 'b').data()), 0); }), 1U);
  EXPECT_EQ(trips([&] { EXPECT_EQ(ISFLUSH(file), 0); }), 1U);
  play(file, "e2=2b E1=1x");
  play_elsewhere("e1=1x E1=107 d1=107");
  EXPECT_EQ(ISCLOSE(file), 0);
}

// Whatever byte is the last one to pass, each change is done once, and no operation reports
// anything wrong.
TEST_F(ClusterTest, AConnectionCanBeCutAtEveryByte) {
  const int file = build(kSharedMode);
  ASSERT_GE(file, 0) << isreason();
  const auto work = [&] {
    play(file, "w1x w2y E2=2y d2 d2=111 w2z w2z=100 e2=2z f=1x N=2z d1 r");
    EXPECT_EQ(ISREPLACE(file, record(2, 'q').data()), 0);
    EXPECT_EQ(ISFLUSH(file), 0);
    play(file, "e2=2q d2 f=110");
  };
  work();
  for (const From side : {From::kClient, From::kServer}) {
    const LineCounts before = line->counts();
    work();
    const LineCounts after = line->counts();
    const std::uint64_t bytes = side == From::kClient ? after.client_bytes - before.client_bytes
                                                      : after.server_bytes - before.server_bytes;
    const int step = amount(37, 1);
    int cuts = 0;
    for (std::uint64_t n = 0; n < bytes && !HasFailure();
         n += static_cast<unsigned>(step), ++cuts) {
      SCOPED_TRACE(std::to_string(n) + " bytes from the " +
                   (side == From::kClient ? "client" : "server"));
      line->cut_after(side, n);
      work();
      line->disarm();
    }
    std::printf("[ cut    ] at %d of %llu bytes\n", cuts, static_cast<unsigned long long>(bytes));
  }
  expect_sound_and_close(file);
}

TEST_F(ClusterTest, AWalkReadsAheadWhereNobodyCanSeeIt) {
  const int built = build();
  int next = 0;
  const auto give = [&](char* to) {
    record(next).copy(to, 8);
    return next++ < 3000;
  };
  EXPECT_EQ(error_of(isload(built, give, {})), 0) << isreason();
  ASSERT_EQ(ISCLOSE(built), 0);
  const auto walk = [&](const std::string& options, int mode) {
    const int file = ISOPEN((at("file") + options).c_str(), mode);
    std::string bytes = record(0);
    int records = 0;
    const std::uint64_t count = trips([&] {
      for (int read = kIsFirst; ISREAD(file, bytes.data(), read) == 0; read = kIsNext)
        EXPECT_EQ(isld_int4(bytes.data()), records++);
      for (; ISREAD(file, bytes.data(), kIsPrevious) == 0;)
        EXPECT_EQ(isld_int4(bytes.data()), --records);
    });
    EXPECT_EQ(records, 0);
    EXPECT_EQ(ISCLOSE(file), 0);
    return count;
  };
  EXPECT_EQ(walk("", kSharedMode), 6002U);
  EXPECT_LT(walk("", kExclusiveMode), 25U);
  EXPECT_LT(walk("", kIsInput | kIsReadOnly | kIsManualLock), 25U);
  EXPECT_LT(walk("?read_ahead=200", kSharedMode), 100U);
  // A program sees its own changes. One that changes what it reads does not fetch more than that.
  const int file = ISOPEN(at("file").c_str(), kExclusiveMode);
  play(file, "e100=100a n=101a n=102a n=103a d104 n=105a w-1x p=103a");
  const std::uint64_t before = line->counts().server_bytes;
  play(file, "f=-1x");
  std::string bytes = record(0);
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(ISREAD(file, bytes.data(), kIsNext), 0);
    EXPECT_EQ(ISREPLACE(file, bytes.data()), 0);
  }
  EXPECT_LT(line->counts().server_bytes - before, 500U * 500U);
  EXPECT_EQ(ISCLOSE(file), 0);
  // Those of others when it has asked for less, or after a second.
  const int shared = ISOPEN(at("file").c_str(), kSharedMode);
  const int other = ISOPEN((at("file") + "?reconnect=29").c_str(), kSharedMode);
  EXPECT_EQ(isahead(shared, 1000), 0);
  play(shared, "e200=200a n=201a n=202a n=203a");
  play(other, "d205 d211");
  EXPECT_LT(trips([&] {
              for (int back = 0; back < 100; ++back)
                ISREAD(shared, bytes.data(), kIsPrevious);
            }),
            50U);
  play(shared, "e203=203a n=204a n=206a n=207a n=208a n=209a n=210a n=212a n=213a n=214a");
  play(other, "d216 d220");
  EXPECT_EQ(isahead(shared, 0), 0);
  play(shared, "n=215a n=217a");
  EXPECT_EQ(isahead(shared, 1000), 0);
  play(shared, "n=218a n=219a n=221a");
  play(other, "d223");
  sleep_us(1'100'000);
  play(shared, "n=222a n=224a");
  // A lock that others have moves the position nevertheless.
  play(other, "E300=300a");
  play(shared, "n=225a n=226a E300=107 n=301a");
  EXPECT_EQ(ISCLOSE(other), 0);
  EXPECT_EQ(ISCLOSE(shared), 0);
}

// Rows of a long walk come in streams, here of about 1,000 rows, which other work of the connection
// and its loss interrupt.
TEST_F(ClusterTest, ALongWalkMissesNothing) {
  constexpr int kRecords = 5000;
  const int other = build(kSharedMode);
  play(other, "w1x");
  const int file = ISBUILD(at("large").c_str(), 4000, kPrimary, kExclusiveMode);
  int next = 0;
  const auto give = [&](char* to) {
    std::fill_n(to, 4000, static_cast<char>(next));
    record(next).copy(to, 4);
    return next++ < kRecords;
  };
  ASSERT_EQ(error_of(isload(file, give, {})), 0) << isreason();
  std::string bytes(4000, '\0');
  std::mt19937 random(3);
  for (const int mode : {kIsNext, kIsPrevious}) {
    for (const bool disturbed : {false, true}) {
      const int first = mode == kIsNext ? kIsFirst : kIsLast;
      for (int i = 0; i < kRecords && !HasFailure(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(error_of(ISREAD(file, bytes.data(), i == 0 ? first : mode)), 0) << isreason();
        const int number = mode == kIsNext ? i : kRecords - 1 - i;
        EXPECT_EQ(isld_int4(bytes.data()), number);
        EXPECT_EQ(bytes.find_first_not_of(static_cast<char>(number), 4), std::string::npos);
        if (!disturbed || random() % 200 != 0) continue;
        switch (random() % 4) {
          case 0:
            line->cut_all();
            break;
          case 1:
            for (const int to : {77, number}) {
              record(to).copy(bytes.data(), 4);
              EXPECT_EQ(ISREAD(file, bytes.data(), kIsEqual), 0);
            }
            break;
          default:
            play(other, "e1=1x");
        }
      }
      EXPECT_EQ(error_of(ISREAD(file, bytes.data(), mode)), kIsEndOfFile);
    }
  }
  EXPECT_EQ(ISCLOSE(other), 0);
  expect_sound_and_close(file);
}

TEST_F(ClusterTest, SetsAreDoneTogetherOrNotAtAll) {
  const int file = build(kSharedMode);
  const int second = ISBUILD(at("second").c_str(), 8, kPrimary, kSharedMode);
  play(file, "w1x");
  play(second, "w7x E7=7x");
  const std::string one = record(1, 'b');
  const std::string two = record(2, 'b');
  const std::string seven = record(7, 'b');
  const IsSetChange changes[] = {
      {file, true, one.data()}, {file, false, two.data()}, {second, false, seven.data()}};
  std::size_t locked = 9;
  const auto elsewhere = [] {
    const int own = ISOPEN(at("second").c_str(), kSharedMode);
    const std::string bytes = record(5);
    const std::string held = record(7);
    const IsSetChange set[] = {{own, false, bytes.data()}, {own, true, held.data()}};
    std::size_t index = 9;
    EXPECT_EQ(error_of(isset(set, index)), kIsLocked);
    EXPECT_EQ(index, 1U);
    play(own, "e5=111 e7=7x");
  };
  EXPECT_EQ(run_child(elsewhere), 0);
  EXPECT_EQ(trips([&] { EXPECT_EQ(error_of(isset(changes, locked)), 0) << isreason(); }), 1U);
  play(file, "f=2b n=110");
  play(second, "e7=7b r");
  // Whatever byte is the last to pass.
  for (std::uint64_t bytes = 0; bytes < 900; bytes += static_cast<unsigned>(amount(150, 7))) {
    for (const From side : {From::kClient, From::kServer}) {
      play(file, "w1x d2");
      line->cut_after(side, bytes);
      EXPECT_EQ(error_of(isset(changes, locked)), 0) << isreason();
      line->disarm();
      play(file, "f=2b n=110");
    }
  }
  EXPECT_EQ(ISCLOSE(second), 0);
  expect_sound_and_close(file);
}

TEST_F(ClusterTest, FilesChangeTheirNamesTogether) {
  using Kind = IsExchange::Kind;
  const int file = build(kSharedMode);
  play(file, "w1x");
  const int fresh = ISBUILD(at("fresh").c_str(), 8, kPrimary, kExclusiveMode);
  play(fresh, "w2y");
  const IsExchange steps[] = {{Kind::kRename, at("file"), at("old")},
                              {Kind::kRename, at("fresh"), at("file")},
                              {Kind::kWriteText, at("file.ver"), {}, "3\n"},
                              {Kind::kRemove, at("none")}};
  const auto expect_locked = [] {
    const IsExchange step{IsExchange::Kind::kRemove, at("file")};
    EXPECT_EQ(error_of(isexchange({&step, 1})), kIsFileLocked);
    std::vector<IsHolder> holders;
    EXPECT_EQ(isholders(at("file"), holders), 0);
    EXPECT_EQ(holders.size(), 1U);
    EXPECT_FALSE(holders.at(0).exclusive);
    EXPECT_EQ(holders.at(0).host, host_name());
  };
  EXPECT_EQ(run_child(expect_locked), 0);
  EXPECT_EQ(ISCLOSE(file), 0);
  const IsExchange missing[] = {{Kind::kRemove, at("file")},
                                {Kind::kRename, at("none"), at("fresh")}};
  EXPECT_EQ(error_of(isexchange(missing)), ENOENT);
  EXPECT_NE(std::string(isreason()).find("there is no file none"), std::string::npos);
  {
    SqlSession query(shared_server().address(database));
    query.run("ALTER DATABASE " + database + " SET lock_timeout = '50ms'");
    query.run("BEGIN; LOCK TABLE schema.f1");
    line->cut_all();  // settings come with a connection
    const int again = ISOPEN(at("file").c_str(), kSharedMode);
    play(again, "e1=120 E1=107 w2x=107");
    query.run("ROLLBACK");
    play(again, "e1=1x");
    EXPECT_EQ(ISCLOSE(again), 0);
    query.run("BEGIN; SELECT count(*) FROM schema.f1");
    EXPECT_EQ(error_of(isexchange({missing, 1})), kIsServer);
    EXPECT_NE(std::string(isreason()).find("other sessions of the server are using a table"),
              std::string::npos);
  }
  EXPECT_EQ(error_of(isexchange(steps)), 0) << isreason();
  EXPECT_EQ(ISCLOSE(fresh), 0);
  std::vector<std::string> names;
  EXPECT_EQ(islist(address("schema"), names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"file", "old"}));
  std::string text;
  EXPECT_EQ(istext_read(at("file.ver"), text), 0);
  EXPECT_EQ(text, "3\n");
  EXPECT_EQ(error_of(istext_read(at("no.ver"), text)), ENOENT);
  for (const auto& [name, found] : {std::pair{"file", "f=2y n=110"}, {"old", "f=1x n=110"}}) {
    const int renamed = ISOPEN(at(name).c_str(), kExclusiveMode);
    play(renamed, found);
    EXPECT_EQ(ISCLOSE(renamed), 0);
  }
}

// A client that does a set, and then an exchange, ends after any byte of either side.
TEST_F(ClusterTest, AClientThatEndsLeavesSetsAndExchangesWhole) {
  using Kind = IsExchange::Kind;
  ASSERT_EQ(ISCLOSE(build(kSharedMode)), 0);
  ASSERT_EQ(ISCLOSE(ISBUILD(at("fresh").c_str(), 8, kPrimary, kSharedMode)), 0);
  test_in_cluster(address("schema?reconnect=0"));
  const auto client = [] {
    const int file = ISOPEN(at("file").c_str(), kSharedMode);
    const int fresh = ISOPEN(at("fresh").c_str(), kSharedMode);
    const rlimit no_more{3, 3};  // descriptors, so no connection after the first one
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &no_more), 0);
    const std::string one = record(1, 'x');
    const std::string two = record(2, 'y');
    const IsSetChange set[] = {{file, true, one.data()}, {fresh, false, two.data()}};
    std::size_t locked = 0;
    if (isset(set, locked) != 0 || ISCLOSE(file) != 0 || ISCLOSE(fresh) != 0) return;
    const IsExchange exchange[] = {{Kind::kRename, at("file"), at("old")},
                                   {Kind::kRename, at("fresh"), at("file")},
                                   {Kind::kWriteText, at("file.ver"), {}, "2"}};
    static_cast<void>(isexchange(exchange));
  };
  // Both files empty their records: "1x" or "2y" where the set is not, or is done.
  const std::string direct = shared_server().address(database) + "/schema";
  const auto contents = [&](const char* name) {
    const int file = ISOPEN((direct + "/" + name).c_str(), kSharedMode);
    EXPECT_GE(file, 0) << name << ": " << isreason();
    std::string found = record(0);
    const bool is_empty = ISREAD(file, found.data(), kIsFirst) != 0;
    EXPECT_EQ(ISCLOSE(file), 0);
    return is_empty ? std::string() : std::to_string(isld_int4(found.data())) + found[4];
  };
  SqlSession sql(shared_server().address(database));
  const auto start_again = [&] {
    sql.run(
        "UPDATE schema.marigold_files SET name = number; UPDATE schema.marigold_files SET name = "
        "CASE number WHEN 1 THEN 'file' ELSE 'fresh' END; DELETE FROM schema.marigold_texts;"
        "DELETE FROM schema.f1; DELETE FROM schema.f2");
    const int file = ISOPEN((direct + "/file").c_str(), kSharedMode);
    play(file, "w1x");
    EXPECT_EQ(ISCLOSE(file), 0);
  };
  const auto connections = [&] {
    return sql.run("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()");
  };
  std::array<int, 3> ends{};  // before the set, before the exchange, after it
  const auto judge = [&] {
    std::vector<std::string> names;
    EXPECT_EQ(islist(direct, names), 0);
    std::string text;
    const bool is_exchanged = istext_read(direct + "/file.ver", text) == 0;
    EXPECT_EQ(names, is_exchanged ? (std::vector<std::string>{"file", "old"})
                                  : (std::vector<std::string>{"file", "fresh"}));
    const std::string first = contents(is_exchanged ? "old" : "file");
    EXPECT_EQ(contents(is_exchanged ? "file" : "fresh"), first.empty() ? "2y" : "");
    EXPECT_TRUE(first == "1x" || first.empty()) << first;
    EXPECT_TRUE(first.empty() || !is_exchanged);
    ++ends[is_exchanged ? 2 : first.empty() ? 1 : 0];
  };
  for (const From side : {From::kClient, From::kServer}) {
    std::uint64_t bytes = 0;
    for (bool is_whole = false; !is_whole && !HasFailure();
         bytes += static_cast<unsigned>(amount(97, 3))) {
      SCOPED_TRACE(std::to_string(bytes));
      start_again();
      const std::string before = connections();
      const std::uint64_t cuts = line->counts().cuts;
      line->cut_after(side, bytes);
      EXPECT_EQ(run_child(client), 0);
      while (connections() != before)
        sleep_us(1000);
      is_whole = line->counts().cuts == cuts;
      line->disarm();
      judge();
    }
  }
  EXPECT_GT(std::ranges::min(ends), 0);
  std::printf("[ ends   ] %d before the set, %d before the exchange, %d after\n", ends[0], ends[1],
              ends[2]);
}

TEST_F(ClusterTest, AForkedChildHasAConnectionOfItsOwn) {
  const int file = build(kSharedMode);
  play(file, "w1x E1=1x");
  const pid_t child = fork();
  if (child == 0) {
    play(file, "e1=101 w2=101");
    EXPECT_EQ(error_of(ISCLOSE(file)), kIsNotOpen);
    const int own = ISOPEN(at("file").c_str(), kSharedMode);
    play(own, "e1=1x E1=107 w2y");
    EXPECT_EQ(ISCLOSE(own), 0);
    _exit(HasFailure() ? 1 : 0);
  }
  int status = -1;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);
  play(file, "e2=2y d1");
  // A copy that lives on keeps no lock of its parent.
  const pid_t copy = fork();
  if (copy == 0) {
    pause();
    _exit(0);
  }
  play(file, "E2=2y");
  line->cut_all();
  play_elsewhere("E2=2y");
  kill(copy, SIGKILL);
  waitpid(copy, &status, 0);
  static_cast<void>(ISCLOSE(file));
}

// ---- Messages

// Tries to open a file and expects the number and a part of the reason.
void expect_refused(const std::string& address, int number, const std::string& part) {
  EXPECT_EQ(error_of(ISOPEN(address.c_str(), kSharedMode)), number) << address;
  EXPECT_NE(std::string(isreason()).find(part), std::string::npos) << address << ": " << isreason();
  EXPECT_EQ(std::string(isreason()).find("secret"), std::string::npos) << isreason();
}

TEST_F(ClusterTest, AddressesThatLeadNowhereAreTold) {
  const std::string server = line->address(database);
  const std::string none = "an address is postgresql://HOSTS/DATABASE/SCHEMA";
  const std::string password = "a password has no place in an address";
  const std::tuple<std::string, int, std::string> rows[] = {
      {"postgresql://no.such.host.invalid/shop/main/F", kIsServer,
       "no.such.host.invalid, database shop, schema main: could not translate host name"},
      {"postgresql://%2Fnowhere/shop/main/F", kIsServer, "/nowhere, database shop, schema main: "},
      {line->address("no_such") + "/main/F", kIsServer, "database \"no_such\" does not exist"},
      {server + "/main/F?user=nobody_known", kIsServer, "role \"nobody_known\" does not exist"},
      {server + "/main/F?colour=red", kIsServer, "invalid URI query parameter: \"colour\""},
      {server + "/main/F?durability=some", kIsBadArgument, "durability has no such value"},
      {server + "/main/F?read_ahead=-1", kIsBadArgument, "read_ahead has no such value"},
      {server + "/main/F?password=secret", kIsBadArgument, password},
      {server + "/main/F?p%61ssword=secret", kIsBadArgument, password},
      {server + "/main/F?sslpassword=secret", kIsBadArgument, password},
      {"postgresql://anna:secret@host/shop/main/F", kIsBadArgument, password},
      {server, kIsBadArgument, none},
      {server + "/main", kIsBadArgument, none},
      {server + "/main/sub/F", kIsBadArgument, none},
      {server + "//F", kIsBadArgument, none},
      {server + "/main/%4", kIsBadArgument, "a % stands before"},
      {server + "/main/F", ENOENT, ""},
      {server + "/main/%FF", ENOENT, ""},
  };
  for (const auto& [address, number, part] : rows)
    expect_refused(address, number, part);
}

TEST_F(ClusterTest, RefusalsOfTheServerAreToldInItsWords) {
  const int file = build(kSharedMode);
  play(file, "w1x");
  ASSERT_EQ(ISCLOSE(file), 0);
  SqlSession sql(shared_server().address(database));
  sql.run("CREATE ROLE guest LOGIN");
  const std::string guest = cluster_join(address("schema?user=guest"), "file");
  expect_refused(guest, EACCES, "permission denied for schema schema");
  sql.run(
      "GRANT USAGE ON SCHEMA schema TO guest; GRANT SELECT ON ALL TABLES IN SCHEMA schema TO guest");
  expect_refused(guest, EACCES, "permission denied for table marigold_sessions");
  const int reading = ISOPEN(guest.c_str(), kIsInput | kIsReadOnly | kIsManualLock);
  play(reading, "e1=1x w2=101");
  EXPECT_EQ(ISCLOSE(reading), 0);
  sql.run("GRANT INSERT, UPDATE, DELETE ON schema.marigold_sessions TO guest");
  const int writing = ISOPEN(guest.c_str(), kSharedMode);
  play(writing, "e1=1x w2=13");
  EXPECT_NE(std::string(isreason()).find("schema schema: permission denied for"),
            std::string::npos);
  EXPECT_EQ(ISCLOSE(writing), 0);
  EXPECT_EQ(error_of(ISBUILD(cluster_join(address("other?user=guest"), "file").c_str(), 8, kPrimary,
                             kSharedMode)),
            EACCES);
  sql.run("UPDATE schema.marigold_format SET version = 2");
  expect_refused(at("file"), kIsBadFile,
                 "made by version 2 of the engine, this one knows version 1");
  sql.run(
      "REVOKE ALL ON SCHEMA schema FROM guest; REVOKE ALL ON ALL TABLES IN SCHEMA schema FROM guest; DROP ROLE guest");
}

// The result of a change comes before its commit, which can fail.
TEST_F(ClusterTest, AChangeIsDoneWhenItIsCommitted) {
  const int file = build(kSharedMode);
  play(file, "w1x");
  SqlSession(shared_server().address(database))
      .run(
          "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
          "$$BEGIN RAISE 'not at this hour'; END$$; CREATE CONSTRAINT TRIGGER late AFTER INSERT OR "
          "UPDATE OR DELETE ON schema.f1 DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE "
          "FUNCTION refuse()");
  play(file, "w2y=120 d1=120 e2=111 e1=1x");
  EXPECT_EQ(error_of(ISREPLACE(file, record(1, 'b').data())), kIsServer);
  EXPECT_NE(std::string(isreason()).find("not at this hour"), std::string::npos);
  play(file, "e1=1x");
  EXPECT_EQ(ISCLOSE(file), 0);
}

// Everybody with the right can write anything into a table.
TEST_F(ClusterTest, ARecordOfAnotherLengthIsDamage) {
  const int built = build();
  play(built, "w-1x w0x w1x w2y w3z");
  ASSERT_EQ(ISCLOSE(built), 0);
  SqlSession sql(shared_server().address(database));
  for (const char* const other : {"record || repeat('a', 100000)::bytea", "'\\x00'", "''"}) {
    sql.run(std::string("UPDATE schema.f1 SET record = ") + other + " WHERE k1 = '\\x80000002'");
    const int shared = ISOPEN(at("file").c_str(), kSharedMode);
    play(shared, "e2=105 E2=105 e1=1x n=105 l=3z p=105 e1=1x");
    const int second = ISOPEN(at("file").c_str(), kSharedMode);
    play(second, "E1=1x");
    EXPECT_EQ(ISCLOSE(second), 0);
    EXPECT_EQ(ISCLOSE(shared), 0);
    // The server gives the automatic lock back before it is known that the record is damaged.
    const int automatic = ISOPEN(at("file").c_str(), kIsInputOutput | kIsAutoLock);
    play(automatic, "E1=1x E2=105");
    play_elsewhere("E1=1x d1 w1x");
    line->cut_all();
    play(automatic, "e1=1x");
    EXPECT_EQ(ISCLOSE(automatic), 0);
    const int alone = ISOPEN(at("file").c_str(), kExclusiveMode);
    play(alone, "f=-1x n=0x n=1x n=105 n=105");
    EXPECT_NE(std::string(isreason()).find("wrong length"), std::string::npos);
    EXPECT_EQ(ISCLOSE(alone), 0);
  }
}

TEST_F(ClusterTest, NamesAreNeverSql) {
  for (const char* const name : {"a'b", "a\"b", "x'); DROP TABLE y; --",
                                 "K\xC3\xBC"
                                 "nde",
                                 "$1", "\\", "%41", "a/b", "a?b", " "}) {
    test_in_cluster(address("plain"));
    EXPECT_EQ(cluster_file_name(at(name)), name);
    const int file = ISBUILD(at(name).c_str(), 8, kPrimary, kSharedMode);
    EXPECT_GE(file, 0) << name << ": " << isreason();
    play(file, "w1x e1=1x d1");
    EXPECT_EQ(ISCLOSE(file), 0);
  }
  std::vector<std::string> files;
  EXPECT_EQ(islist(address("plain"), files), 0);
  EXPECT_EQ(files.size(), 10U);
  // The schema's name as well.
  test_in_cluster(address("a%22%3B%27%C3%BC"));
  const int file = build(kSharedMode);
  play(file, "w1x");
  EXPECT_EQ(ISCLOSE(file), 0);
  EXPECT_EQ(SqlSession(shared_server().address(database))
                .run("SELECT count(*) FROM \"a\"\";'\xC3\xBC\".f1"),
            "1");
}

// ---- Counters: records whose increments are counted beside the server

constexpr int kCounters = 5;
constexpr int kWorkers = 4;

// What the workers know: increments that they have begun, and that were acknowledged.
struct Tally {
  std::array<std::atomic<std::int64_t>, kWorkers> begun;
  std::array<std::atomic<std::int64_t>, kWorkers> done;
  std::array<std::atomic<std::int64_t>, kWorkers> unsure;  // lost before they were flushed, or not
  std::atomic<bool> flushes;                               // each increment
  std::atomic<bool> enough;
  [[nodiscard]] static std::int64_t sum(const std::array<std::atomic<std::int64_t>, kWorkers>& of) {
    return std::accumulate(of.begin(), of.end(), std::int64_t{0});
  }
};

std::string counter(std::int32_t number, std::int32_t value) {
  std::string bytes = record(number) + std::string(4, '\0');
  isst_int4(value, bytes.data() + 8);
  return bytes;
}

void build_counters() {
  const int file = ISBUILD(at("counters").c_str(), 12, kPrimary, kSharedMode);
  ASSERT_GE(file, 0) << isreason();
  for (int number = 0; number < kCounters; ++number)
    ASSERT_EQ(ISWRITE(file, counter(number, 0).data()), 0);
  ASSERT_EQ(ISCLOSE(file), 0) << isreason();
}

// Locks a counter and increments it. False when somebody else has it, or has got it while the
// connection was lost: nothing is changed then. A program that has lost a change opens its file
// again.
bool increment(int& file, std::int32_t number, Tally& tally, std::size_t worker) {
  std::string bytes = counter(number, 0);
  const int locked = error_of(ISREAD(file, bytes.data(), kIsEqual | kIsLock));
  if (locked == kIsLocked) return false;
  const std::int32_t value = isld_int4(bytes.data() + 8);
  ++tally.begun[worker];
  int failed = locked != 0 ? locked : error_of(ISREPLACE(file, counter(number, value + 1).data()));
  const bool is_changed = failed == 0;
  if (is_changed && tally.flushes) failed = error_of(ISFLUSH(file));
  if (is_changed) ++(failed == 0 ? tally.done : tally.unsure)[worker];
  if (failed == kIsChangesLost && tally.flushes) {
    EXPECT_EQ(error_of(ISCLOSE(file)), kIsChangesLost);
    file = ISOPEN(at("counters").c_str(), kSharedMode);
    return false;
  }
  EXPECT_TRUE(failed == 0 || failed == kIsLockLost) << failed << isreason();
  const int released = error_of(ISRELEASE(file));
  EXPECT_TRUE(released == 0 || released == kIsLockLost) << released << isreason();
  return failed == 0 && !testing::Test::HasFailure();
}

// A worker: so many increments, or until the others say that it is enough.
void count(std::size_t worker, int increments) {
  const Shared<Tally> tally("tally");
  std::mt19937 random(static_cast<unsigned>(process_number()));
  int file = ISOPEN(at("counters").c_str(), kSharedMode);
  ASSERT_GE(file, 0) << iserrno << isreason();
  for (int i = 0; i < increments && !tally->enough && !testing::Test::HasFailure();) {
    if (increment(file, static_cast<std::int32_t>(random() % kCounters), *tally, worker)) ++i;
  }
  EXPECT_EQ(error_of(ISCLOSE(file)), 0) << isreason();
}

Process start_worker(int worker, int increments) {
  const auto body = [](int number, int of) { count(static_cast<std::size_t>(number), of); };
  return start_child(body, worker, increments);
}

// Returns the sum of all counters. Each of them can be locked, soon after its holder has died.
std::int64_t sum_of_counters() {
  const int file = ISOPEN(at("counters").c_str(), kSharedMode);
  EXPECT_GE(file, 0) << isreason();
  std::int64_t sum = 0;
  for (int round = 0; round < 500; ++round) {
    std::string bytes = counter(0, 0);
    sum = 0;
    for (int mode = kIsFirst; ISREAD(file, bytes.data(), mode | kIsLock) == 0; mode = kIsNext)
      sum += isld_int4(bytes.data() + 8);
    if (iserrno != kIsLocked) break;
    sleep_us(10'000);
  }
  EXPECT_EQ(iserrno, kIsEndOfFile) << isreason();
  expect_sound_and_close(file);
  return sum;
}

TEST_F(ClusterTest, ProcessesCountExactly) {
  build_counters();
  std::vector<Process> workers;
  for (int worker = 0; worker < kWorkers; ++worker)
    workers.push_back(start_worker(worker, amount(150, 5000)));
  expect_done(workers);
  EXPECT_EQ(sum_of_counters(), kWorkers * amount(150, 5000));
}

TEST_F(ClusterTest, NothingIsLostWhenClientsAreKilled) {
  build_counters();
  const Shared<Tally> tally("tally");
  std::array<Process, kWorkers> workers;
  std::mt19937 random(7);
  const int kills = amount(24, 500);
  std::array<std::int64_t, kWorkers> at_start{};
  for (int kill = 0; kill < kills; ++kill) {
    const auto worker = static_cast<std::size_t>(kill % kWorkers);
    for (int i = 0; i < 10'000 && kill >= kWorkers && tally->begun[worker] == at_start[worker]; ++i)
      sleep_us(1000);
    sleep_us(static_cast<long>(random() % 10'000));
    workers[worker].kill();
    at_start[worker] = tally->begun[worker];
    workers[worker] = start_worker(static_cast<int>(worker), 1'000'000);
  }
  for (Process& process : workers)
    process.kill();
  const std::int64_t sum = sum_of_counters();
  EXPECT_GE(sum, Tally::sum(tally->done));
  EXPECT_LE(sum, Tally::sum(tally->begun));
  EXPECT_GT(sum, 0);
  std::printf("[ kills  ] %d, %lld increments\n", kills, static_cast<long long>(sum));
}

// ---- Servers that end and come back

// Workers count while something happens to the server. Returns how many increments were not
// acknowledged, because the flush after them found a loss.
std::int64_t count_during(const std::function<void()>& event, bool flushes = false) {
  const Shared<Tally> tally("tally");
  tally->flushes = flushes;
  std::vector<Process> workers;
  for (int worker = 0; worker < kWorkers; ++worker)
    workers.push_back(start_worker(worker, 1'000'000));
  const auto wait_for_more = [&] {
    const std::int64_t before = Tally::sum(tally->done);
    for (int i = 0; i < 30'000 && Tally::sum(tally->done) < before + 40; ++i)
      sleep_us(1000);
    EXPECT_GE(Tally::sum(tally->done), before + 40);
  };
  for (int i = 0; i < 30'000 && std::count(tally->begun.begin(), tally->begun.end(), 0) > 0; ++i)
    sleep_us(1000);
  wait_for_more();
  event();
  wait_for_more();
  tally->enough = true;
  expect_done(workers);
  const std::int64_t sum = sum_of_counters();
  const std::int64_t unsure = Tally::sum(tally->unsure);
  EXPECT_GE(sum, Tally::sum(tally->done));
  EXPECT_LE(sum, Tally::sum(tally->done) + unsure);
  return unsure;
}

// A lock that is lost together with the connection, while somebody else uses the record.
TEST_F(ClusterTest, ALostLockIsNeverSilent) {
  const int file = build(kSharedMode);
  play(file, "w1x w2y");
  test_in_cluster(shared_server().address(database) + "/schema");  // the other one's
  const int other = ISOPEN(at("file").c_str(), kSharedMode);
  const auto lose_after = [&](const std::string& own, const std::string& others) {
    play(file, own);
    line->cut_all();
    sleep_us(50'000);  // until the server has noticed
    play(other, others);
  };
  lose_after("E1=1x", "e2=2y");
  play(file, "e1=1x");  // nobody has touched it
  play(other, "E1=107");
  lose_after("r E1=1x", "E1=1x");
  play(file, "w3x=121 e2=121");
  EXPECT_NE(std::string(isreason()).find("locked or changed a record"), std::string::npos);
  play(file, "r e2=2y w3x");
  play(other, "r");
  lose_after("E1=1x", "d1 w1z");
  play(file, "e2=121 r E1=1z");
  lose_after("e1=1z", "E2=2y d2 r");
  play(file, "e1=1z");
  EXPECT_EQ(ISCLOSE(other), 0);
  line->cut_all();
  sleep_us(50'000);
  const int alone = ISOPEN(at("file").c_str(), kExclusiveMode);
  EXPECT_GE(alone, 0) << iserrno;
  play(file, "e1=121");
  EXPECT_NE(std::string(isreason()).find("taken the file for itself"), std::string::npos);
  EXPECT_EQ(error_of(ISCLOSE(file)), kIsLockLost);
  EXPECT_EQ(ISCLOSE(alone), 0);
}

// The server's log of changes is written some time after they are done; what it has not written is
// lost with the machine.
TEST_F(ClusterTest, ChangesThatTheServerLosesAreNeverSilent) {
  DatabaseServer server({.settings = "wal_writer_delay = 10s\nmax_connections = 20\n"});
  test_in_cluster(server.address() + "/schema");
  const int file = build(kSharedMode);
  play(file, "w1x w2y");
  ASSERT_EQ(ISFLUSH(file), 0);
  // The server may have written the change already.
  for (int round = 0; round < 10 && error_of(iscount(file)) == 0; ++round) {
    EXPECT_EQ(error_of(ISWRITE(file, record(3 + round).data())), 0);
    server.kill();
    server.start();
  }
  play(file, "e1=122 w99a=122");
  EXPECT_NE(std::string(isreason()).find("without changes that had been done"), std::string::npos);
  EXPECT_EQ(error_of(ISCLOSE(file)), kIsChangesLost);
  const int again = ISOPEN(at("file").c_str(), kSharedMode);
  play(again, "f=1x n=2y w99z");
  ASSERT_EQ(ISFLUSH(again), 0);
  server.kill();
  server.start();
  play(again, "e99=99z");
  EXPECT_EQ(ISCLOSE(again), 0);
  test_in_cluster(server.address() + "/schema?reconnect=1");
  const int patient = ISOPEN(at("file").c_str(), kSharedMode);
  server.stop();
  play(patient, "e1=120");
  const std::string reason = isreason();
  EXPECT_NE(reason.find("there was none to be had for 1 s; connection to server"),
            std::string::npos)
      << reason;
  server.start();
  play(patient, "e1=1x");
  EXPECT_EQ(ISCLOSE(patient), 0);
  server.allow("local all all password\n");
  expect_refused(server.address() + "/schema/file?user=postgres&reconnect=2", kIsServer,
                 "no password supplied");
}

TEST_F(ClusterTest, AFullDiskOfTheServerLosesNothing) {
  DatabaseServer server({.settings = "max_connections = 20\n", .disk = 120});
  if (!server.has_small_disk()) GTEST_SKIP() << "no small disk can be mounted here";
  test_in_cluster(server.address() + "/schema?reconnect=2");
  const int file = build(kSharedMode);
  play(file, "w1x w2y");
  ASSERT_EQ(ISFLUSH(file), 0);
  server.fill_disk();
  int last = 2;
  while (ISWRITE(file, record(last + 1).data()) == 0)
    ++last;
  EXPECT_TRUE(iserrno == ENOSPC || iserrno == kIsServer || iserrno == kIsChangesLost) << iserrno;
  EXPECT_NE(std::string(isreason()).find("database postgres, schema schema: "), std::string::npos);
  std::printf("[ full   ] %d records, then %d: %s\n", last, iserrno, isreason());
  server.free_disk();
  if (!server.is_running()) server.start();
  if (error_of(ISCLOSE(file)) == 0) {
    const int again = ISOPEN(at("file").c_str(), kSharedMode);
    EXPECT_GE(iscount(again), last) << iserrno << isreason();
    EXPECT_EQ(ISCLOSE(again), 0);
  }
  const int again = ISOPEN(at("file").c_str(), kSharedMode);
  ASSERT_GE(again, 0) << iserrno << isreason();
  play(again, "e1=1x e2=2y w-1x");
  expect_sound_and_close(again);
}

TEST_F(ClusterTest, ClientsWaitForAServerThatIsStartedAgain) {
  DatabaseServer server({.settings = "max_connections = 30\n"});
  test_in_cluster(server.address() + "/schema?durability=each");
  build_counters();
  count_during([&] {
    server.stop();
    server.start();
    server.kill();
    server.start();
  });
}

TEST_F(ClusterTest, AServerThatTakesNoChangesIsNotAskedWithoutEnd) {
  DatabaseServer primary({.settings = "max_connections = 30\n"});
  test_in_cluster(primary.address() + "/schema");
  ASSERT_EQ(ISCLOSE(build()), 0);
  const auto standby = primary.make_standby();
  expect_refused(
      cluster_join(standby->address() + "/schema?target_session_attrs=any&reconnect=1", "file"),
      kIsServer, "in a read-only transaction");
}

TEST_F(ClusterTest, ClientsGoOnWithTheStandby) {
  const int failovers = amount(2, 20);
  std::int64_t unsure = 0;
  auto primary =
      std::make_unique<DatabaseServer>(ServerOptions{.settings = "max_connections = 30\n"});
  for (int i = 0; i < failovers && !HasFailure(); ++i) {
    auto standby = primary->make_standby();
    const bool flushes = i % 2 == 1;  // and otherwise each change waits
    test_in_cluster("postgresql://" + primary->host() + "," + standby->host() +
                    "/postgres/schema_" + std::to_string(i) + (flushes ? "" : "?durability=each"));
    std::filesystem::remove("tally");
    build_counters();
    const auto fail_over = [&] {
      primary->kill();
      standby->promote();
    };
    unsure += count_during(fail_over, flushes);
    primary = std::move(standby);
  }
  std::printf("[ fails  ] %d, %lld increments not flushed\n", failovers,
              static_cast<long long>(unsure));
}

}  // namespace
}  // namespace marigold::inner::test
