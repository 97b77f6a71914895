#include "OB_FuncXML.h"

#include <algorithm>
#include <climits>
#include <string>

#include "OB_ExprParser.h"
#include "RtlStrUtils.h"
#include "Util_XML.h"

namespace dozo {

namespace {

WideString Num(int64_t v) { return W(std::to_string(v)); }

// Ids older writers used for classes that were renamed since.
WideString MapLegacyId(const WideString& id) {
  if (SameText(id, u"If")) return u"IfStr";
  if (SameText(id, u"VariantConst")) return u"StringConst";
  return id;
}

// The classes whose registry ids the loader reads as other classes are written under ids of
// their own.
constexpr struct {
  std::u16string_view registered, written;
} kExactIds[] = {{u"If", u"IfVariant"}, {u"VariantConst", u"VariantValue"}};

WideString WrittenId(const WideString& id) {
  for (const auto& e : kExactIds)
    if (id == e.registered) return WideString(e.written);
  return id;
}

WideString RegisteredId(const WideString& id) {
  for (const auto& e : kExactIds)
    if (SameText(id, e.written)) return WideString(e.registered);
  return id;
}

const TobFuncClass* FindClass(const WideString& id) {
  // Registered ids are ASCII.
  if (!std::all_of(id.begin(), id.end(), [](WideChar c) { return c < 128; })) return nullptr;
  const TobFuncClass* cls = FindFunctionClass(std::string(id.begin(), id.end()));
  // The registry's collation passes over control characters; an id is only known as written.
  return cls && SameText(cls->Id(), std::string(id.begin(), id.end())) ? cls : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Saver
// ---------------------------------------------------------------------------------------------

void TobFuncSaver::SaveFunction(const TXmlNode& element, const TobFunction* function) {
  if (!function || element.IsNull()) return;
  SaveElement(element, *function);
}

void TobFuncSaver::SaveElement(const TXmlNode& element, const TobFunction& function) {
  TXmlNode e = element;
  e.SetAttribute(u"Id", WrittenId(AnsiToWide(function.GetId())));
  if (SaveNode(e, function)) return;
  for (const TobFuncParam& p : function.GetParams()) e.SetAttribute(p.Name, p.Value);
  const int32_t declared = function.GetArgCount();
  const int32_t count = declared == AnyArgCount ? function.Args.Count() : std::min(function.Args.Count(), declared);
  for (int32_t i = 0; i < count; ++i) {
    TXmlNode arg = e.AppendElement(u"ARG");
    arg.SetAttribute(u"Index", Num(i));
    if (const TobFunction* a = function.Args.GetItem(i)) SaveElement(arg, *a);
  }
}

// ---------------------------------------------------------------------------------------------
// Loader
// ---------------------------------------------------------------------------------------------

namespace {

WideString ReadId(const TXmlNode& element) {
  const WideString id = DecodeXmlEntities(element.GetAttribute(u"Id"));
  const WideString registered = RegisteredId(id);
  return registered != id ? registered : MapLegacyId(id);
}

void ApplyParams(const TXmlNode& element, TobFunction& node) {
  TobFuncParams params;
  for (TXmlAttr attr : element.Attributes()) {
    WideString value = attr.Value();
    if (value == u"VariantConst") {
      value = u"StringConst";
      attr.SetValue(value);
    }
    params.push_back(TobFuncParam{attr.Name(), std::move(value)});
  }
  node.SetParams(params);
}

TXmlNode NextArgElement(TXmlNode e) {
  while (e && !e.NameIs(u"ARG")) e = e.NextSiblingElement();
  return e;
}

}  // namespace

// One element whose "ARG" children are being loaded. The loader walks the tree with a stack of
// these instead of recursing, so the depth of a document costs heap, not stack.
struct TobFuncLoader::TFrame {
  TXmlNode element;
  WideString id;
  const TobFuncClass* cls = nullptr;
  int32_t argCount = 0;
  TobArgs args;           // frees what was loaded when anything fails
  TXmlNode next;          // the next "ARG" child to load
  size_t ordinal = 0;     // of that child among the "ARG" children
  int32_t pending = -1;   // the place the child being loaded goes to (-1: appended)
};

TobFunctionPtr TobFuncLoader::LoadFunction(const TXmlNode& element) {
  std::vector<TFrame> stack;
  TobFunctionPtr done;  // a node just finished, to be placed into the frame below
  // Starts loading an element: its node from the hook, or a new frame.
  auto begin = [&](const TXmlNode& e) {
    WideString id = ReadId(e);
    if (static_cast<int32_t>(stack.size()) >= MaxFormulaDepth)
      throw EBadFunction(u"Function tree is nested too deeply at function " + id);
    const TobFuncClass* cls = FindClass(id);
    if (!cls) throw EBadFunction(u"Unknown function " + id);
    if ((done = LoadNode(*cls, e))) return;
    TFrame& f = stack.emplace_back();
    f.element = e;
    f.id = std::move(id);
    f.cls = cls;
    f.argCount = cls->Prototype().GetArgCount();
    if (f.argCount != AnyArgCount) {
      f.args.Reserve(f.argCount);
      for (int32_t i = 0; i < f.argCount; ++i) f.args.Add(nullptr);
    }
    f.next = NextArgElement(e.FirstChildElement());
  };
  begin(element);
  while (!stack.empty()) {
    TFrame& f = stack.back();
    if (done) {
      if (f.pending < 0)
        f.args.Add(std::move(done));
      else
        f.args.SetItem(f.pending, std::move(done));
      continue;
    }
    if (f.next) {
      const TXmlNode child = f.next;
      f.next = NextArgElement(child.NextSiblingElement());
      if (f.argCount == AnyArgCount) {
        f.pending = -1;
      } else {
        const int32_t index = ReadIntAttrInRange(child, u"Index", -1, -1, INT_MAX);
        if (index < 0 || index >= f.argCount || f.args.GetItem(index))
          throw EBadFunction(u"Incorrect argument " + Num(static_cast<int64_t>(f.ordinal)) + u" of function " + f.id);
        f.pending = index;
      }
      ++f.ordinal;
      begin(child);  // may invalidate f
      continue;
    }
    if (f.argCount != AnyArgCount) {
      const TobFunction& proto = f.cls->Prototype();
      for (int32_t i = 0; i < f.argCount; ++i) {
        if (f.args.GetItem(i)) continue;
        TobFunctionPtr def = proto.CreateDefaultArg(i);
        if (!def) throw EBadFunction(u"Incomplete argument list for function " + f.id);
        f.args.SetItem(i, std::move(def));
      }
    }
    done = TobFunction::CreateWithArgs(*f.cls, std::move(f.args));
    ApplyParams(f.element, *done);
    stack.pop_back();
  }
  return done;
}

}  // namespace dozo
