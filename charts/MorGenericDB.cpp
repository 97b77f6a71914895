#include "MorGenericDB.h"

namespace dozo {

namespace {

class THeldDB : public TobGenericDB {
 public:
  THeldDB(const WideString& provider, const WideString& connClass) : provider_(provider), connClass_(connClass) {}
  WideString GUID() const override { return guid_; }
  void SetGUID(const WideString& guid) override { guid_ = guid; }
  WideString ConnClass() const override { return connClass_; }
  WideString ProviderName() const override { return provider_; }
  TDBMSKind DBMSKind() const override { return kind_; }
  void SetDBMSKind(TDBMSKind kind) override { kind_ = kind; }
  WideString GetConnectionString() const override { return connectionString_; }
  void SetConnectionString(const WideString& s) override { connectionString_ = s; }
  WideString GetAfterConnectScript() const override { return script_; }
  void SetAfterConnectScript(const WideString& s) override { script_ = s; }

 private:
  WideString provider_, connClass_, guid_, connectionString_, script_;
  TDBMSKind kind_ = dbmsNone;
};

// Keeps the query type, the SQL text and the parameters of a data model's element.
class THeldQuery : public TobGenericQuery {
 public:
  WideString GUID() const override { return guid_; }
  void SetGUID(const WideString& guid) override { guid_ = guid; }
  WideString ConnClass() const override { return connClass_; }
  void SetConnClass(const WideString& cls) override { connClass_ = cls; }
  WideString SQL() const override { return sql_; }
  WideString QueryType() const override { return queryType_; }
  const std::vector<WideString>& Parameters() const override { return params_; }
  const std::vector<WideString>& LoadedParameters() const override { return loaded_; }
  void SetParameters(const std::vector<WideString>& params) override { params_ = params; }
  void LoadFromXML(const TXmlNode& element) override {
    queryType_ = element.GetAttribute(u"QueryType");
    if (!element.TryGetAttribute(u"sql", sql_)) {
      const TXmlNode s = element.FindChildElement(u"sql");
      sql_ = s ? s.Text() : WideString();
    }
    loaded_.clear();
    if (const TXmlNode ps = element.FindChildElement(u"Parameters")) {
      for (const TXmlNode& p : ps.ChildElements()) loaded_.push_back(p.GetAttribute(u"Name") + u"=" + p.GetAttribute(u"Value"));
    }
  }
  void Assign(const TobGenericQuery& source) override {
    guid_ = source.GUID();
    connClass_ = source.ConnClass();
    sql_ = source.SQL();
    queryType_ = source.QueryType();
    params_ = source.Parameters();
    loaded_ = source.LoadedParameters();
  }

 private:
  WideString guid_, connClass_, sql_, queryType_;
  std::vector<WideString> params_, loaded_;
};

TMorGenericDBFactory& Factory() {
  static TMorGenericDBFactory f;
  return f;
}

}  // namespace

void SetGenericDBFactory(const TMorGenericDBFactory& factory) { Factory() = factory; }

std::unique_ptr<TobGenericDB> MakeGenericDB(const WideString& provider, const WideString& connClass) {
  if (Factory().MakeDB) return Factory().MakeDB(provider, connClass);
  return std::make_unique<THeldDB>(provider, connClass);
}

std::unique_ptr<TobGenericQuery> MakeGenericQuery() {
  if (Factory().MakeQuery) return Factory().MakeQuery();
  return std::make_unique<THeldQuery>();
}

}  // namespace dozo
