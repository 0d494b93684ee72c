// olm-inspect's command table and the helpers its commands share. Each
// command registers itself from its own source file:
//     static const InspectCommandRegistration reg{{"items", "ARCHIVE INDEX", &RunItems}};
#pragma once

#include "reader/COlmArchiveScanner.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct InspectCommand {
    const char* name;
    const char* usage;  // the arguments after the command name
    // Gets the arguments after the command name; returns the exit status
    // (0 success, 1 failure with one line on standard error, 2 usage). A
    // failed write of its output ends it with inspect::OutputFailed.
    int (*run)(const std::vector<std::string>& args);
};

class InspectCommandRegistration {
public:
    explicit InspectCommandRegistration(const InspectCommand& command);
};

// Every registered command, in registration order.
const std::vector<InspectCommand>& InspectCommands();

namespace inspect {

// Runs the command args[0] with the arguments after it; returns its exit
// status. Without a known command, the usage of all on standard error and 2.
int Run(const std::vector<std::string>& args);

// Prints "olm-inspect: message" on standard error; returns 1.
int Fail(const std::string& message);
// Prints the command's usage line on standard error; returns 2.
int Usage(const InspectCommand& command);
int Usage(const char* commandName);

// Scans the archive at path (a file-system path as given on the command
// line). false, after one line on standard error, when the scan fails.
bool ScanArchive(const std::string& path, COlmArchiveScanner& scanner);

// The entry index in text; false, after one line on standard error, when it
// is no index of the scanned entry list.
bool ParseIndex(const std::string& text, const COlmArchiveScanner& scanner, std::size_t& index);

// Extracts entry index; nullopt, after one line on standard error, on failure.
std::optional<EntryBuffer> Extract(COlmArchiveScanner& scanner, std::size_t index);

// A command's standard output, written in pieces as it is made, so that a
// large output is never held whole. The first write that fails ends the
// command at once, however much it had still to make: Write and Finish throw
// OutputFailed with "cannot write the " and what, which main turns into the
// one error line.
class Output {
public:
    explicit Output(std::string what) : m_what(std::move(what)) {}

    // Text not yet written; the command appends to it.
    std::string& Pending() { return m_pending; }
    // Writes the pending text once it holds at least pieceBytes.
    void WriteFrom(std::size_t pieceBytes);
    // Writes the pending text, then data.
    void Write(const char* data, std::size_t size);
    // Writes the pending text and flushes standard output.
    void Finish();

private:
    void Put(const char* data, std::size_t size);

    std::string m_what;
    std::string m_pending;
};

class OutputFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text from an archive never reaches the terminal with its control
// characters (C0, DEL, C1 U+0080-U+009F): a name could retitle or clear the
// terminal, or write its clipboard. Nor with its bidirectional controls
// (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069): a name could show
// as another, "exe.png" for "gnp.exe".
enum class Escape {
    Terminal,  // a backslash and three octal digits per UTF-8 byte, ESC as \033; a backslash doubled
    Json,      // backslash, "u" and four hex digits; '"' and a backslash after a backslash
};

// utf8 with its controls escaped in the given form; ill-formed bytes become U+FFFD.
std::string Escaped(std::string_view utf8, Escape form);

} // namespace inspect
