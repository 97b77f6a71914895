// Linked-view definitions come from other users: the check tree reads their selection XML
// (COLUMNS_AND_FIELDS, LN_VIEW, LINK). Any document must load without a crash or a hang; a branch
// that cannot be loaded goes, every kept link joins a base node to a node of its own branch, and
// what the tree saves loads back into the same branches.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "RtlExceptions.h"
#include "RtlServices.h"
#include "UiApplication.h"
#include "Util_XML.h"
#include "obLnCheckTree.h"
#include "uCoreNotesConsts.h"

using namespace dozo;

namespace {

void Fill(TobLnCheckTree& t) {
  t.Init(u"Local", u"sales/sales.nsf", u"By Region");
  TobColumnInfoList cols;
  for (const char16_t* name : {u"Region", u"Customer", u"Amount"}) {
    TobColumnInfo c;
    c.Name = name;
    c.Formula = name;
    cols.push_back(c);
  }
  t.CheckBranch(0)->AddColumns(cols);
}

void CheckLinks(TobLnCheckTree& t) {
  for (int i = 1; i < t.BranchCount(); ++i)
    for (const TsfLink& link : t.CheckBranch(i)->Links)
      if (t.BranchOfNode(link.BaseNode) != t.Branch(0) || t.BranchOfNode(link.LinkNode) != t.Branch(i)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EnsureUiApplication();
  StartupCoreNotesConsts();
  SetDialogs(std::make_shared<TRecordingDialogService>());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool columnsOnly = data[0] & 1;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto doc = CreateXmlReader();
  try {
    LoadXmlFromString(text, *doc);
  } catch (const Exception&) {
    return 0;
  }
  TXmlNode root = doc->DocumentElement();
  if (!root) return 0;

  TobLnCheckTree tree;
  Fill(tree);
  tree.LoadFromXML(root, columnsOnly);
  CheckLinks(tree);
  tree.MarkLinkNodes();
  tree.Validate(false);
  for (TCheckTreeNode* n : tree.AllNodes()) tree.GetDescription(n);

  auto out = CreateXmlModel(false);
  TXmlNode saved = out->CreateDocumentElement(u"ROOT");
  tree.SaveToXML(saved, false);
  TobLnCheckTree again;
  Fill(again);
  again.LoadFromXML(saved, columnsOnly);
  CheckLinks(again);
  if (again.BranchCount() != tree.BranchCount()) std::abort();
  for (int i = 1; i < tree.BranchCount(); ++i)
    if (again.CheckBranch(i)->ViewName != tree.CheckBranch(i)->ViewName ||
        again.CheckBranch(i)->Database != tree.CheckBranch(i)->Database ||
        again.CheckBranch(i)->Server != tree.CheckBranch(i)->Server)
      std::abort();
  return 0;
}
