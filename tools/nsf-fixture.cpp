// Builds a world for the client database stand-in:
//   nsf-fixture <program-folder> <description.json>
//   nsf-fixture <program-folder> --demo [--sales <count>]
// The description format is documented in NotesFixture.h. Existing databases are never
// overwritten; the program folder gets notes.ini and notes-world.json.
// --demo also writes the smart view "Regions" of "By Region" in sales.nsf (see DemoSmartView.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "NotesFixture.h"
#include "DemoSmartView.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s <program-folder> <description.json>\n"
                 "       %s <program-folder> --demo [--sales <count>]\n",
                 argv[0], argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  try {
    dozo::nsf::FixtureBuilder builder(dir);
    if (std::strcmp(argv[2], "--demo") == 0) {
      int sales = 20000;
      for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sales") == 0 && i + 1 < argc) {
          char* end = nullptr;
          long n = std::strtol(argv[++i], &end, 10);
          if (!end || *end || n < 0 || n > 1000000) {
            std::fprintf(stderr, "nsf-fixture: --sales needs a count from 0 to 1000000\n");
            return 2;
          }
          sales = int(n);
        } else {
          std::fprintf(stderr, "nsf-fixture: unknown argument %s\n", argv[i]);
          return 2;
        }
      }
      builder.Build(dozo::nsf::DemoWorldDescription(sales));
      // The demo world's smart view.
      dozo::demo::WriteDemoSmartView(dir);
    } else {
      builder.BuildFile(argv[2]);
    }
  } catch (const dozo::Exception& e) {
    std::fprintf(stderr, "nsf-fixture: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nsf-fixture: %s\n", e.what());
    return 1;
  }
  std::printf("world written to %s\n", dir.c_str());
  return 0;
}
