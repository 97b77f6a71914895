// The add-in's start-up: the online test answers from the client world.
#include <gtest/gtest.h>

#include "NetHttp.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "uDSAStartup.h"

using namespace dozo;
using json = nlohmann::ordered_json;

TEST(DSAStartup, TheOnlineTestAsksTheClientWorld) {
  StartupDSAddin();
  {
    dozo::test::TNotesTestWorld world(json{{"databases", json::array()}});
    EXPECT_TRUE(NetIsOnline());  // a world says nothing: online, whatever the machine's network
  }
  dozo::test::TNotesTestWorld offline(json{{"online", false}});
  EXPECT_FALSE(NetIsOnline());
  NotesWorld::SetOnline(1);
  EXPECT_TRUE(NetIsOnline());
  NotesWorld::SetOnline(-1);
  EXPECT_FALSE(NetIsOnline());
  OverrideNetOnlineCheck(nullptr);
}
