#include "uDSAStartup.h"

#include "DSRudovidid.h"
#include "DatafileStartup.h"
#include "MorApplication.h"
#include "MorClasses.h"
#include "MorSerializer.h"
#include "NetHttp.h"
#include "NotesWorld.h"
#include "OB_Function.h"
#include "RtlClasses.h"
#include "qelAlert.h"
#include "qelDictionary.h"
#include "qelLNDataSet.h"
#include "obLnViewGrid.h"
#include "obMailSizeFuncs.h"
#include "uNonShadowedHint.h"
#include "qelLNUtils.h"
#include "uCommonLNDB.h"
#include "uCommonNotesDB.h"
#include "uCoreNotesConsts.h"
#include "uDSAConsts.h"
#include "uDSALNConsts.h"
#include "uDSALNDB.h"
#include "uDate.h"
#include "uLnObaFrame.h"
#include "uMainLNForm.h"

namespace dozo {

void StartupDSAddin() {
  StartupRtlClasses();
  StartupMorClasses();
  StartupMorSerializer();
  StartupAlerts();
  StartupMorFramework();
  StartupDictionary();
  StartupDateSettings();
  StartupFormulaFunctions();
  StartupDatafileLibrary();
  StartupMailSizeFunctions();
  StartupDSAGrids();
  StartupNonShadowedHint();
  StartupCoreNotesConsts();
  // The last registration of the database classes wins.
  StartupCommonLNDB();
  StartupCommonNotesDB();
  StartupDSALNDB();
  StartupLNUtils();
  StartupLNDataSetClasses();
  // The add-in's online test asks the client world: local work must not be refused on a machine
  // without a network, and a world marked offline gives the offline behaviour.
  OverrideNetOnlineCheck([] { return NotesWorld::IsOnline(); });
  // The analysis frame's library, and the main form the entry functions make.
  StartupLnObaFrame();
  StartupMainLNForm();
}

void ShutdownDSAddin() {
  ShutdownDSRudovidid();
  // The frame's library ends once the form and its frame went.
  ShutdownLnObaFrame();
  ShutdownDSAConsts();
  ShutdownDSALNConsts();
}

}  // namespace dozo
