// The synchronised cluster's membership and propagation switch, and the data-file check the
// grid registers with the document-type detection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "CFileTypes.h"
#include "GroupTestSupport.h"
#include "OB_GridThreads.h"
#include "RtlExceptions.h"
#include "RtlTempFolder.h"

namespace dozo {
namespace {

namespace fs = std::filesystem;

struct Cluster : ::testing::Test {
  grouptest::TGroupHost host;
  std::unique_ptr<grouptest::TGroupGrid> a{CreateGrid<grouptest::TGroupGrid>(nullptr)};
  std::unique_ptr<grouptest::TGroupGrid> b{CreateGrid<grouptest::TGroupGrid>(nullptr)};
};

TEST_F(Cluster, AGridIsListedOnceAndRemovingANonMemberLeavesItsClusterAlone) {
  TobSyncCluster one, other;
  one.Add(a.get());
  one.Add(a.get());
  one.Add(b.get());
  EXPECT_EQ(one.Count(), 2);
  EXPECT_EQ(one.GetGrid(0), a.get());
  EXPECT_EQ(one.GetGrid(1), b.get());
  EXPECT_EQ(a->SyncCluster, &one);
  // b moves to the other cluster; removing it from the first then leaves its pointer alone.
  other.Add(b.get());
  EXPECT_EQ(one.Remove(b.get()), 1);
  EXPECT_EQ(b->SyncCluster, &other);
  EXPECT_EQ(one.Remove(b.get()), -1);
  EXPECT_EQ(b->SyncCluster, &other);
  EXPECT_EQ(other.Remove(b.get()), 0);
  EXPECT_EQ(b->SyncCluster, nullptr);
  EXPECT_THROW(one.GetGrid(1), EListError);
  EXPECT_THROW(one.GetGrid(-1), EListError);
}

TEST_F(Cluster, DestroyingItLeavesTheGridsWithoutACluster) {
  {
    TobSyncCluster c;
    c.Add(a.get());
    c.Add(b.get());
  }
  EXPECT_EQ(a->SyncCluster, nullptr);
  EXPECT_EQ(b->SyncCluster, nullptr);
}

TEST_F(Cluster, SuspendedPropagationAnswersFalseAndRecordsTheChange) {
  TobSyncCluster c;
  EXPECT_TRUE(c.CanPropagate());
  EXPECT_FALSE(c.ChangesPending);
  c.PropagationSuspended = true;
  EXPECT_FALSE(c.CanPropagate());
  EXPECT_TRUE(c.ChangesPending);
  c.PropagationSuspended = false;
  EXPECT_TRUE(c.CanPropagate());
  EXPECT_TRUE(c.ChangesPending);  // never cleared by the cluster
}

TEST(DataFileCheck, OnlyReadableFilesStartingWithTheSignatureAreType4) {
  const fs::path dir = fs::path(PrivateTempFolder()) / ("filetype-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct TCase {
    const char* name;
    std::string bytes;
    uint8_t expected;
  };
  const TCase cases[] = {
      {"data.dozo", std::string("DOZO\x02\0\0\0", 8), 4},
      {"exact.bin", "DOZO", 4},
      {"short.dozo", "DOZ", 0},
      {"empty.dozo", "", 0},
      {"other.txt", "dozo lower case", 0},
  };
  for (const TCase& c : cases) {
    std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
    EXPECT_EQ(CheckDataFileType(Utf8ToWide((dir / c.name).string())), c.expected) << c.name;
  }
  EXPECT_EQ(CheckDataFileType(Utf8ToWide((dir / "missing.dozo").string())), 0);
  EXPECT_EQ(CheckDataFileType(Utf8ToWide(dir.string())), 0);  // a folder cannot be read as a file
  // Registered once however often the start-up runs; the detection then answers 4.
  StartupGridFileTypes();
  StartupGridFileTypes();
  EXPECT_EQ(GetFileKind(Utf8ToWide((dir / "data.dozo").string())), 4);
  EXPECT_EQ(GetFileKind(Utf8ToWide((dir / "short.dozo").string())), 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dozo
