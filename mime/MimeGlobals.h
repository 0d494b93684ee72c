// The library's globals: default charset, folding switch, the two coder
// registries with their factories, and the registrar that fills them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CTransferCoderBase;
class CFieldCoderBase;

namespace mime {

using TransferCoderFactory = std::unique_ptr<CTransferCoderBase> (*)();
using FieldCoderFactory = std::unique_ptr<CFieldCoderBase> (*)();

// Builds the globals in their start-up order (default charset, transfer
// registry, field registry) and runs the registrar, once; later calls do
// nothing. The program calls it while it starts; every function below calls
// it first, so nothing depends on the order in which static objects of
// different files are built. Safe from any thread.
void StartUp();

// True once StartUp has run; builds nothing itself. Any thread.
bool HasStarted();

// Sets the charset field coders encode with when they have none of their own;
// a name of 64 bytes or more counts as none. Empty at start-up.
void SetDefaultCharset(std::string_view charset);

// Switches folding and unfolding in the field coders. Off at start-up.
void SetFolding(bool enabled);

// The factory registered under name, compared without regard to ASCII case;
// null when there is none.
TransferCoderFactory FindCoder(std::string_view name);
FieldCoderFactory FindFieldCoder(std::string_view name);

// The registered names, most recent registration first.
std::vector<std::string> CoderNames();
std::vector<std::string> FieldCoderNames();

} // namespace mime

// The default charset (empty when none) and the folding switch.
std::string MimeDefaultCharset();
bool MimeFoldingEnabled();

// Removes every entry whose name equals name without regard to ASCII case,
// then, when factory is not null, puts (name, factory) first.
void RegisterCoder(std::string_view name, mime::TransferCoderFactory factory);
void RegisterFieldCoder(std::string_view name, mime::FieldCoderFactory factory);

// The factories the registrar registers; each returns a new coder.
std::unique_ptr<CTransferCoderBase> CreateQpCoder();
std::unique_ptr<CTransferCoderBase> CreateBase64Coder();
std::unique_ptr<CFieldCoderBase> CreateTextFieldCoder();
std::unique_ptr<CFieldCoderBase> CreateAddressFieldCoder();
std::unique_ptr<CFieldCoderBase> CreateParameterFieldCoder();
