#pragma once
// Host services the module relies on. The module holds these through the abstract types below and
// never reaches a concrete host class.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostapi/database.h"
#include "hostapi/dispatch.h"

namespace lamiere {

using ObjectPtr = std::shared_ptr<Dispatch>;

/// A physical value with a quantity and a unit.
class IMeasure : public Dispatch {
public:
    virtual std::string quantity() const = 0;
    virtual std::string unit() const = 0;
    /// Changes the unit the measure is shown in; the physical value stays.
    virtual void setUnit(std::string_view unit) = 0;
    /// Value in the named unit; "" is the measure's own unit.
    virtual double value(std::string_view unit = {}) const = 0;
    virtual void setValue(double v, std::string_view unit = {}) = 0;
    virtual void copyFrom(const IMeasure& other) = 0;
    virtual std::shared_ptr<IMeasure> clone() const = 0;
    std::string dispatchTypeName() const override { return "OroDato"; }
};
using MeasurePtr = std::shared_ptr<IMeasure>;

class IMeasureService : public Dispatch {
public:
    /// A new measure of the named quantity in its base unit with value 0; nothing when unknown.
    virtual MeasurePtr create(const std::string& quantity) = 0;
    virtual std::vector<std::string> units(const std::string& quantity) const = 0;
};
using MeasureServicePtr = std::shared_ptr<IMeasureService>;

/// Holder returned by the core's "getSM"; its "OroMeasure" member is the measure service.
class IServiceManager : public Dispatch {
public:
    virtual MeasureServicePtr OroMeasure() = 0;
};

/// Modal message with an OK button.
class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual void show(const std::string& text) = 0;
};

/// Ordered (id, description, unique id) entries.
class DatoList : public Dispatch {
public:
    struct Entry {
        std::int32_t id = 0;
        std::string description;
        std::string uid;
    };
    void Add(std::int32_t id, std::string description, std::string uid = {}) {
        entries_.push_back({id, std::move(description), std::move(uid)});
    }
    std::size_t Count() const { return entries_.size(); }
    const Entry& Item(std::size_t i) const { return entries_.at(i); }
    const std::vector<Entry>& entries() const { return entries_; }
    std::string dispatchTypeName() const override { return "DatoList"; }

private:
    std::vector<Entry> entries_;
};
using DatoListPtr = std::shared_ptr<DatoList>;

/// Per-archive connection settings. The default member reads a key; "Property" writes one.
class IConnectionInfo : public Dispatch {
public:
    virtual int Mode() const = 0;
    virtual Variant Item(const std::string& key) const = 0;
    virtual void Property(const std::string& key, const Variant& value) = 0;
    virtual bool Exists(const std::string& key) const = 0;
    virtual bool InitConnection() = 0;
    virtual ConnectionPtr Conn() const = 0;
    std::string dispatchTypeName() const override { return "ConnectionInfo"; }
};
using ConnectionInfoPtr = std::shared_ptr<IConnectionInfo>;

/// "DUDERED.CoreUtilities".
class ICoreUtilities : public Dispatch {
public:
    virtual std::string CreateGUID() = 0;
    /// The current moment as archive date text (at most 16 characters).
    virtual std::string Date2DateDBSTR() = 0;
    virtual bool AllowUser(const ConnectionInfoPtr& info, const std::string& user) = 0;
    virtual bool RevokeUser(const ConnectionInfoPtr& info, const std::string& user) = 0;
    virtual bool CheckAndFixTable(const ConnectionInfoPtr& info, const std::string& table,
                                  const std::string& idColumn) = 0;
    /// adoType: 3 integer, 5 double, 202 text; size 0 = unspecified.
    virtual bool CheckAndCreateColumn(const ConnectionInfoPtr& info, const std::string& table,
                                      const std::string& column, int adoType, int size,
                                      const Variant& defaultValue) = 0;
};

/// "DUDERED.CDBTABLE": builds a table on an archive.
class ITableBuilder : public Dispatch {
public:
    struct Field {
        std::string name;
        int FieldType = 202;
        bool IsKey = false;
        int Size = 0;
        Variant DefaultValue;
    };
    virtual void TableName(const std::string& name) = 0;
    virtual void DbConnInfo(const ConnectionInfoPtr& info) = 0;
    /// Adds a column and returns it for its settings.
    virtual Field& AddField(const std::string& name) = 0;
    virtual bool CreateTable() = 0;
};

/// "ADODB.Connection": opens a database from a connection string.
class IConnectionOpener : public Dispatch {
public:
    /// Opens the connection; raises DatabaseError when it cannot. Credentials travel only inside
    /// the connection string; `user` and `password` are the open call's own (normally empty).
    virtual ConnectionPtr Open(const std::string& connectionString, const std::string& user = "",
                               const std::string& password = "", int options = -1) = 0;
};

/// The calculation functions "SCPFF", "SCPCO", "SCPEV" (1-based vectors).
class ICalculationFunctions : public Dispatch {
public:
    virtual void Call(const std::string& name, std::vector<double>& in, std::vector<double>& out) = 0;
};

class IHostCore : public Dispatch {
public:
    /// A new object for a ProgID, or nothing.
    virtual ObjectPtr CreateObject(const std::string& progId) = 0;
    /// A module of the suite by name ("THERMOLIB"), or nothing.
    virtual ObjectPtr Module(const std::string& name) = 0;
    virtual std::shared_ptr<IServiceManager> getSM() = 0;
    virtual std::shared_ptr<ICalculationFunctions> Functions() = 0;
    /// Where the module shows its messages.
    virtual IMessageBox& MessageBox() = 0;
};
using HostCorePtr = std::shared_ptr<IHostCore>;

class IModuleFactory;

/// What the host gives the module at start-up.
class IHostContext : public Dispatch {
public:
    virtual std::string DataPath() const = 0;
    virtual std::string BinaryPath() const = 0;
    virtual HostCorePtr Core() const = 0;
    virtual ConnectionInfoPtr CnInfoStandard() const = 0;
    virtual ConnectionInfoPtr CnInfoCustomer() const = 0;
    virtual void InitializeModule(std::shared_ptr<IModuleFactory> factory) = 0;
};
using HostContextPtr = std::shared_ptr<IHostContext>;

/// The factory the module hands to the host.
class IModuleFactory : public Dispatch {
public:
    virtual ObjectPtr CoreCreateObject(const std::string& objectName) = 0;
    virtual void CoreSetLanguage(int language) = 0;
    virtual bool CoreGrantUser(const std::string& user) = 0;
    virtual bool CoreRevokeUser(const std::string& user) = 0;
};

/// The module entry object.
class IModuleInterface200 : public Dispatch {
public:
    virtual bool InitializeEx(const HostContextPtr& context) = 0;
    virtual bool Validate() = 0;
    virtual void ShutDown() = 0;
};

}  // namespace lamiere

/// The single C entry point of the module's shared object.
extern "C" {
typedef lamiere::IModuleInterface200* (*lamiere_module_create_fn)();
}
#define LAMIERE_MODULE_ENTRY "lamiere_module_create"
