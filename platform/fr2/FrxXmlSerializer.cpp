#include "FrxXmlSerializer.h"

#include <memory>

#include "CryptoDes.h"
#include "RtlStreams.h"
#include "XmlDom.h"

namespace dozo {

namespace {

bool IsPersistentProp(const TPropInfo& p) {
  return p.Kind == TTypeKind::tkClass && p.GetObj && p.PropClass() &&
         p.PropClass()->InheritsFrom(TPersistent::StaticClass()) &&
         !p.PropClass()->InheritsFrom(TComponent::StaticClass());
}

bool SkipStored(const TObject& obj, const TPropInfo& p) {
  if (!p.IsReadable() || !p.IsStored(obj)) return true;
  if (p.Kind == TTypeKind::tkMethod) return true;
  if (p.Kind == TTypeKind::tkClass) return !IsPersistentProp(p);
  if (!p.IsWritable()) return true;
  return p.HasDefault && p.GetOrd && p.GetOrd(obj) == p.Default;
}

void WriteProps(const TObject& obj, const std::string& prefix, TXmlNode& node) {
  for (const TPropInfo* p : obj.ClassType()->Properties()) {
    if (SkipStored(obj, *p)) continue;
    if (p->Kind == TTypeKind::tkClass) {
      if (TObject* sub = p->GetObj(obj)) WriteProps(*sub, prefix + p->Name + ".", node);
      continue;
    }
    node.SetAttribute(Utf8ToWide(prefix + p->Name), GetPropText(obj, *p));
  }
}

void WriteObject(TfrxComponent& c, TXmlNode& node) {
  // The name is not a stored property of components in general; a definition names each object.
  if (!c.Name().empty()) node.SetAttribute(u"Name", Utf8ToWide(c.Name()));
  WriteProps(c, "", node);
  std::vector<TfrxDefinedProperty> defined;
  c.DefineProperties(defined);
  for (const auto& d : defined) {
    if (d.HasData && !d.HasData()) continue;
    TMemoryStream m;
    {
      TWriter w(m);
      d.Write(w);
      w.FlushBuffer();
    }
    const std::string bytes(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
    node.SetAttribute(Utf8ToWide(d.Name), Utf8ToWide(Base64Encode(bytes)));
  }
}

struct Loader {
  const TfrxXmlLimits& limits;
  int32_t objects = 0;
  std::vector<TfrxComponent*> made;

  [[noreturn]] void Fail(const TXmlNode& node, const WideString& what) {
    throw EfrxLoadError(u"Report definition: " + what + u" (element " + node.Name() + u")");
  }

  void SetAttr(TfrxComponent& c, const std::vector<TfrxDefinedProperty>& defined, const TXmlNode& node,
               const WideString& name, const WideString& value) {
    if (static_cast<int64_t>(value.size()) > limits.MaxValueLength)
      Fail(node, u"the value of \"" + name + u"\" is too long");
    const std::string n = WideToUtf8(name);
    for (const auto& d : defined) {
      if (!SameText(std::string_view(d.Name), std::string_view(n))) continue;
      std::string bytes;
      if (!Base64Decode(WideToUtf8(value), bytes)) Fail(node, u"\"" + name + u"\" is not base64");
      TMemoryStream m;
      m.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
      m.SetPosition(0);
      TReaderLimits rl;
      rl.MaxValueLength = limits.MaxValueLength;
      TReader r(m, rl);
      try {
        d.Read(r);
      } catch (const EReadError& e) {
        Fail(node, u"\"" + name + u"\": " + e.Message());
      }
      if (m.Position() != m.Size()) Fail(node, u"\"" + name + u"\" holds more than its value");
      return;
    }
    // A published property, maybe of an owned persistent ("Frame.Typ").
    TObject* target = &c;
    std::string_view rest = n;
    for (size_t dot; (dot = rest.find('.')) != std::string_view::npos;) {
      const TPropInfo* p = target->ClassType()->FindProperty(rest.substr(0, dot));
      if (!p || !IsPersistentProp(*p) || !(target = p->GetObj(*target)))
        Fail(node, u"unknown property \"" + name + u"\"");
      rest = rest.substr(dot + 1);
    }
    const TPropInfo* p = target->ClassType()->FindProperty(rest);
    if (!p || p->Kind == TTypeKind::tkClass || p->Kind == TTypeKind::tkMethod || !p->IsWritable())
      Fail(node, u"unknown property \"" + name + u"\"");
    try {
      SetPropText(*target, *p, value);
    } catch (const Exception& e) {
      Fail(node, u"\"" + name + u"\": " + e.Message());
    }
  }

  void ReadAttrs(TfrxComponent& c, const TXmlNode& node) {
    std::vector<TfrxDefinedProperty> defined;
    c.DefineProperties(defined);
    for (TXmlAttr a = node.FirstAttribute(); a; a = a.Next()) SetAttr(c, defined, node, a.Name(), a.Value());
  }

  void ReadChildren(TfrxComponent& parent, const TXmlNode& node, int32_t depth) {
    for (TXmlNode e = node.FirstChildElement(); e; e = e.NextSiblingElement()) {
      if (depth >= limits.MaxDepth) Fail(e, u"objects nested too deeply");
      if (++objects > limits.MaxObjects) Fail(e, u"too many objects");
      const std::string cls = WideToUtf8(e.Name());
      TClassRef ref = GetClass(cls);
      if (!ref || !ref->CanCreate() || !ref->InheritsFrom(TfrxComponent::StaticClass()) ||
          ref->InheritsFrom(TfrxReport::StaticClass()))
        Fail(e, u"\"" + e.Name() + u"\" is not a registered object class");
      auto* child = static_cast<TfrxComponent*>(ref->Create());
      child->SetComponentState(TComponentStateItem::csLoading, true);
      child->SetParent(&parent);  // owned by the tree from here on
      made.push_back(child);
      ReadAttrs(*child, e);
      ReadChildren(*child, e, depth + 1);
    }
  }
};

}  // namespace

std::string SaveReportToXml(const TfrxReport& report) {
  TXmlDocument doc;
  doc.AppendProcessingInstruction(u"xml", u"version=\"1.0\" standalone=\"yes\"");
  TXmlNode root = doc.CreateDocumentElement(Utf8ToWide(report.ClassName()));
  auto& r = const_cast<TfrxReport&>(report);
  WriteObject(r, root);
  // Children in document order, without recursion.
  std::vector<std::pair<TfrxComponent*, TXmlNode>> stack{{&r, root}};
  while (!stack.empty()) {
    auto [c, node] = stack.back();
    stack.pop_back();
    std::vector<std::pair<TfrxComponent*, TXmlNode>> kids;
    for (TfrxComponent* child : c->Objects()) {
      TXmlNode e = node.AppendElement(Utf8ToWide(child->ClassName()));
      WriteObject(*child, e);
      kids.emplace_back(child, e);
    }
    stack.insert(stack.end(), kids.rbegin(), kids.rend());
  }
  return doc.SaveToUtf8();
}

void LoadReportFromXml(TfrxReport& report, std::string_view xml, const TfrxXmlLimits& limits) {
  report.Clear();
  try {
    TXmlDocument doc;
    doc.SetFormattedOutput(false);
    doc.SetMaxInputSize(limits.MaxInputSize);
    try {
      doc.LoadFromUtf8(xml);
    } catch (const EXmlException& e) {
      throw EfrxLoadError(u"Report definition: " + e.Message());
    }
    TXmlNode root = doc.DocumentElement();
    if (!root) throw EfrxLoadError(u"Report definition: no report element");
    if (WideToUtf8(root.Name()) != report.ClassName())
      throw EfrxLoadError(u"Report definition: the top element is " + root.Name() + u", not " +
                          Utf8ToWide(report.ClassName()));
    Loader loader{limits};
    report.SetComponentState(TComponentStateItem::csLoading, true);
    loader.ReadAttrs(report, root);
    loader.ReadChildren(report, root, 0);
    report.SetComponentState(TComponentStateItem::csLoading, false);
    for (TfrxComponent* c : loader.made) c->SetComponentState(TComponentStateItem::csLoading, false);
    report.Loaded();
    for (TfrxComponent* c : loader.made) c->Loaded();
  } catch (...) {
    report.SetComponentState(TComponentStateItem::csLoading, false);
    report.Clear();
    throw;
  }
}

}  // namespace dozo
