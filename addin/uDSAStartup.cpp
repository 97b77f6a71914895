#include "uDSAStartup.h"

#include "DSRudovidid.h"
#include "DatafileStartup.h"
#include "MorApplication.h"
#include "MorClasses.h"
#include "MorSerializer.h"
#include "OB_Function.h"
#include "RtlClasses.h"
#include "qelAlert.h"
#include "qelDictionary.h"
#include "qelLNDataSet.h"
#include "qelLNUtils.h"
#include "uCommonLNDB.h"
#include "uCommonNotesDB.h"
#include "uCoreNotesConsts.h"
#include "uDSAConsts.h"
#include "uDSALNConsts.h"
#include "uDSALNDB.h"
#include "uDate.h"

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
  StartupCoreNotesConsts();
  // The last registration of the database classes wins.
  StartupCommonLNDB();
  StartupCommonNotesDB();
  StartupDSALNDB();
  StartupLNUtils();
  StartupLNDataSetClasses();
}

void ShutdownDSAddin() {
  ShutdownDSRudovidid();
  ShutdownDSAConsts();
  ShutdownDSALNConsts();
}

}  // namespace dozo
