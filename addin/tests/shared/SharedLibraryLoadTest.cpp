// The shared library loaded into a process that has no application object: the first call sets
// the process up, and the menu protocol answers through the exported names.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

TEST(SharedLibraryLoadTest, TheFirstCallSetsUpTheProcess) {
  void* lib = dlopen(DOZO_ADDIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using AddinInitFn = uint16_t (*)(uint16_t, void*);
  auto addinInit = reinterpret_cast<AddinInitFn>(dlsym(lib, "AddinInit"));
  ASSERT_NE(addinInit, nullptr);
  EXPECT_EQ(dlsym(lib, "StartupDSAddin"), nullptr);
  std::vector<uint8_t> rec(64, 0xAA);
  EXPECT_EQ(addinInit(0, rec.data()), 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(rec.data() + 6), "Dostrel Verozavir 4.0");
  EXPECT_EQ(addinInit(1, rec.data()), 0);
  // No main form can be made yet: the export logs and returns 0.
  using ExportFn = int32_t (*)(const char*, const char*, const char*, const char*, const char*, int32_t, const char*,
                               const char*);
  auto dsaExport = reinterpret_cast<ExportFn>(dlsym(lib, "DSAExport"));
  ASSERT_NE(dsaExport, nullptr);
  EXPECT_EQ(dsaExport("", "sales.nsf", "All", "", "", 0, "/nonexistent/out.pdf", ""), 0);
}
