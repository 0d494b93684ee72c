// The library's globals, the coder registries and the registrar.
#include "mime/MimeGlobals.h"

#include "mime/CAddressFieldCoder.h"
#include "mime/CBase64Coder.h"
#include "mime/CEncodedWordCoder.h"
#include "mime/CParameterFieldCoder.h"
#include "mime/CQuotedPrintableCoder.h"
#include "mime/CTextFieldCoder.h"
#include "mime/MimeChars.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// One registration: the name keeps the case it was given, which is what the name lists return,
// while lookups compare it without regard to ASCII case.
template <class Factory>
struct RegistryEntry {
    std::string name;
    Factory factory;
};

template <class Factory>
using Registry = std::vector<RegistryEntry<Factory>>;

// Keeps at most one entry per name regardless of case, so Find's first match is the only one, and
// a null factory unregisters the name. Registering "BASE64" after "base64" replaces that entry,
// and "BASE64" then heads the name list.
template <class Factory>
void Register(Registry<Factory>& registry, std::string_view name, Factory factory)
{
    std::erase_if(registry, [&](const auto& e) { return mime::EqualsIgnoreAsciiCase(e.name, name); });
    if (factory != nullptr) registry.insert(registry.begin(), {std::string(name), factory});
}

// Searches linearly from the front and returns nullptr when no name matches, an empty registry
// included.
template <class Factory>
Factory Find(const Registry<Factory>& registry, std::string_view name)
{
    const auto it = std::find_if(registry.begin(), registry.end(),
                                 [&](const auto& e) { return mime::EqualsIgnoreAsciiCase(e.name, name); });
    return it == registry.end() ? nullptr : it->factory;
}

// Copies the names so callers can still use them once the lock is released.
template <class Factory>
std::vector<std::string> Names(const Registry<Factory>& registry)
{
    std::vector<std::string> names;
    for (const auto& e : registry) names.push_back(e.name);
    return names;
}

// The library's globals in one object, so that they are built in this order
// and destroyed in the reverse one, whichever file touches them first.
struct MimeGlobals {
    MimeGlobals();

    std::mutex m_mutex;
    std::string g_mimeDefaultCharset;                           // guarded by m_mutex
    bool g_mimeFolding = false;                                 // guarded by m_mutex
    Registry<mime::TransferCoderFactory> g_coderRegistry;       // guarded by m_mutex
    Registry<mime::FieldCoderFactory> g_fieldCoderRegistry;     // guarded by m_mutex
};

// The registrar: two transfer encodings and fourteen header fields.
void RegisterMimeCoders(MimeGlobals& g)
{
    Register<mime::TransferCoderFactory>(g.g_coderRegistry, "quoted-printable", CreateQpCoder);
    Register<mime::TransferCoderFactory>(g.g_coderRegistry, "base64", CreateBase64Coder);
    const auto field = [&g](const char* name, mime::FieldCoderFactory factory) {
        Register(g.g_fieldCoderRegistry, name, factory);
    };
    field("Subject", CreateTextFieldCoder);
    field("Comments", CreateTextFieldCoder);
    field("Content-Description", CreateTextFieldCoder);
    field("From", CreateAddressFieldCoder);
    field("To", CreateAddressFieldCoder);
    field("Resent-To", CreateAddressFieldCoder);
    field("Cc", CreateAddressFieldCoder);
    field("Resent-Cc", CreateAddressFieldCoder);
    field("Bcc", CreateAddressFieldCoder);
    field("Resent-Bcc", CreateAddressFieldCoder);
    field("Reply-To", CreateAddressFieldCoder);
    field("Resent-Reply-To", CreateAddressFieldCoder);
    field("Content-Type", CreateParameterFieldCoder);
    field("Content-Disposition", CreateParameterFieldCoder);
}

// constinit makes it false before any dynamic initialization, so a static constructor in another
// file that asks HasStarted gets a defined answer.
constinit std::atomic<bool> s_started{false};

MimeGlobals::MimeGlobals()
{
    RegisterMimeCoders(*this);
    // Set only after the registrar has run, so true means the built-in coders are registered.
    s_started = true;
}

// A function-local static: it is built on the first call from any thread, concurrent first callers
// wait for the construction to finish, and it is destroyed at exit.
MimeGlobals& Globals()
{
    static MimeGlobals globals;
    return globals;
}

} // namespace

namespace mime {

void StartUp() { Globals(); }

// Reads only the flag, so asking never builds the globals.
bool HasStarted() { return s_started; }

void SetDefaultCharset(std::string_view charset)
{
    auto& g = Globals();
    const std::lock_guard lock(g.m_mutex);
    // Stores what UsableCharset makes of the name, not the name as given.
    g.g_mimeDefaultCharset = UsableCharset(charset);
}

void SetFolding(bool enabled)
{
    auto& g = Globals();
    const std::lock_guard lock(g.m_mutex);
    g.g_mimeFolding = enabled;
}

// The lock covers only the lookup; the caller then calls the returned factory without it.
TransferCoderFactory FindCoder(std::string_view name)
{
    auto& g = Globals();
    const std::lock_guard lock(g.m_mutex);
    return Find(g.g_coderRegistry, name);
}

FieldCoderFactory FindFieldCoder(std::string_view name)
{
    auto& g = Globals();
    const std::lock_guard lock(g.m_mutex);
    return Find(g.g_fieldCoderRegistry, name);
}

std::vector<std::string> CoderNames()
{
    auto& g = Globals();
    const std::lock_guard lock(g.m_mutex);
    return Names(g.g_coderRegistry);
}

std::vector<std::string> FieldCoderNames()
{
    auto& g = Globals();
    const std::lock_guard lock(g.m_mutex);
    return Names(g.g_fieldCoderRegistry);
}

} // namespace mime

// Returns a copy made under the lock, so a concurrent SetDefaultCharset cannot change the string
// while it is read.
std::string MimeDefaultCharset()
{
    auto& g = Globals();
    const std::lock_guard lock(g.m_mutex);
    return g.g_mimeDefaultCharset;
}

bool MimeFoldingEnabled()
{
    auto& g = Globals();
    const std::lock_guard lock(g.m_mutex);
    return g.g_mimeFolding;
}

// With a null factory this only removes the name, so a built-in coder can be withdrawn.
void RegisterCoder(std::string_view name, mime::TransferCoderFactory factory)
{
    auto& g = Globals();
    const std::lock_guard lock(g.m_mutex);
    Register(g.g_coderRegistry, name, factory);
}

void RegisterFieldCoder(std::string_view name, mime::FieldCoderFactory factory)
{
    auto& g = Globals();
    const std::lock_guard lock(g.m_mutex);
    Register(g.g_fieldCoderRegistry, name, factory);
}

// Each factory returns a new coder owned by the caller.
std::unique_ptr<CTransferCoderBase> CreateQpCoder() { return std::make_unique<CQuotedPrintableCoder>(); }

std::unique_ptr<CTransferCoderBase> CreateBase64Coder() { return std::make_unique<CBase64Coder>(); }

std::unique_ptr<CFieldCoderBase> CreateTextFieldCoder() { return std::make_unique<CTextFieldCoder>(); }

std::unique_ptr<CFieldCoderBase> CreateAddressFieldCoder() { return std::make_unique<CAddressFieldCoder>(); }

std::unique_ptr<CFieldCoderBase> CreateParameterFieldCoder() { return std::make_unique<CParameterFieldCoder>(); }
