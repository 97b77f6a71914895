#include "OB_DB_Aux.h"

#include "DbDataSet.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "SRF_Types.h"
#include "SRF_Utils.h"

namespace dozo {

namespace {

template <class C>
TobgColumn* MakeForType(TobCustomDBGrid* grid, TFieldType fieldType, int32_t fieldIndex, TobDataStorage* storage) {
  return new C(grid, fieldType, fieldIndex, storage);
}
template <class C>
TobgColumn* MakeForField(TobCustomDBGrid* grid, TField* field, int32_t fieldIndex, TobDataStorage* storage) {
  return new C(grid, field, fieldIndex, storage);
}
template <class C>
constexpr TobgColumnClass ClassOf(const char* name) {
  return TobgColumnClass{name, &MakeForType<C>, &MakeForField<C>};
}

const TobgColumnClass kNumeric = ClassOf<TobgNumericColumn>("TobgNumericColumn");
const TobgColumnClass kCurrency = ClassOf<TobgCurrencyColumn>("TobgCurrencyColumn");
const TobgColumnClass kDateTime = ClassOf<TobgDateTimeColumn>("TobgDateTimeColumn");
const TobgColumnClass kString = ClassOf<TobgStringColumn>("TobgStringColumn");
const TobgColumnClass kWString = ClassOf<TobgWStringColumn>("TobgWStringColumn");
const TobgColumnClass kBinary = ClassOf<TobgBinaryColumn>("TobgBinaryColumn");
const TobgColumnClass kBoolean = ClassOf<TobgBooleanColumn>("TobgBooleanColumn");
const TobgColumnClass kVariant = ClassOf<TobgVariantColumn>("TobgVariantColumn");

}  // namespace

const TobgColumnClass* ColumnClassForDozoType(uint8_t typeCode) {
  switch (typeCode & DozoTypeMask) {
    case dzInteger:
    case dzInt64:
    case dzFloat:
    case dzMvInteger:
    case dzMvInt64:
    case dzMvFloat:
      return &kNumeric;
    // Multi-value currencies, binaries and Booleans take the column of their items' type, as
    // every other multi-value does, rather than losing the field.
    case dzCurrency:
    case dzMvCurrency:
      return &kCurrency;
    case dzDate:
    case dzTime:
    case dzDateTime:
    case dzMvDate:
    case dzMvTime:
    case dzMvDateTime:
      return &kDateTime;
    case dzString:
    case dzMvString:
    case dzMvUtf8:
      return &kString;
    case dzWideString:
    case dzMvWideString:
      return &kWString;
    case dzBinary:
      return &kBinary;
    case dzBoolean:
    case dzMvBoolean:
      return &kBoolean;
    default:
      return nullptr;
  }
}

const TobgColumnClass* ColumnClassForFieldType(TFieldType fieldType) {
  uint8_t code;
  try {
    code = FieldTypeToDozoType(fieldType);
  } catch (const ENoDozoType&) {
    return &kVariant;
  }
  const TobgColumnClass* cls = ColumnClassForDozoType(code);
  return cls ? cls : &kVariant;
}

const TobgColumnClass& VariantColumnClass() { return kVariant; }

// ---- index ---------------------------------------------------------------------------------------

TobAVLNode::TobAVLNode() : Rows(std::make_unique<TobDataRows>(false)) {}
TobAVLNode::~TobAVLNode() = default;

void TobAVLNode::FreeData() {
  Children.reset();
  Rows.reset();
  TDozoNode::FreeData();
}

TobAVLTree::TobAVLTree(uint8_t valueType) : TDozoTree(valueType) { SetNodeClass(NodeClassOf<TobAVLNode>()); }

std::unique_ptr<TAVLTree> TobAVLTree::CreateNew() const { return std::make_unique<TobAVLTree>(ValueType()); }

int32_t TobAVLTree::CountRows() const {
  int32_t n = 0;
  ForEach(obsoAscending, nullptr, [&n](TAVLNode* node, void*) {
    auto* a = static_cast<TobAVLNode*>(node);
    if (a->Rows) n += a->Rows->Count();
  });
  return n;
}

TobGridIndexingData::TobGridIndexingData(TobgGrouper* grouper, int32_t fromLevel, int32_t depth,
                                         std::vector<TobgColumn*> columns, TobRebuildReason reason)
    : Grouper(grouper), Depth(depth), FromLevel(fromLevel), Reason(reason), Columns(std::move(columns)) {
  Column = Depth >= 0 && Depth < static_cast<int32_t>(Columns.size()) ? Columns[static_cast<size_t>(Depth)] : nullptr;
}

std::unique_ptr<TobGridIndexingData> TobGridIndexingData::CreateNext(TobgGrouper* grouper,
                                                                     const TobGridIndexingData& parent) {
  return std::make_unique<TobGridIndexingData>(grouper, parent.FromLevel, parent.Depth + 1, parent.Columns,
                                               parent.Reason);
}

TobGroupNode::TobGroupNode() : Groups(std::make_unique<TobRows>(false)) {}

void TobGroupNode::FreeData() {
  Groups.reset();
  TDozoNode::FreeData();
}

TobGroupsTree::TobGroupsTree(uint8_t valueType) : TDozoTree(valueType) { SetNodeClass(NodeClassOf<TobGroupNode>()); }

std::unique_ptr<TAVLTree> TobGroupsTree::CreateNew() const { return std::make_unique<TobGroupsTree>(ValueType()); }

}  // namespace dozo
