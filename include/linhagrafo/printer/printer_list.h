#pragma once
// The system's printer list: the printers this machine knows, with their ports and the current
// one. Two sources: the destinations of a CUPS server (through libcups), and a fixed list kept in
// the settings for machines without CUPS and for tests. The driver manager reads it at start and
// on RefresPrinters.
#include "linhagrafo/config.h"
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/printer/printer_error.h"

namespace linhagrafo {

// A printer list that cannot be read (a CUPS server that stops answering mid-way).
class LINHAGRAFO_EXPORT EPrinterListError : public EPrinterError {
public:
    using EPrinterError::EPrinterError;
};

struct LINHAGRAFO_EXPORT TSystemPrinter {
    std::string DeviceName;  // the printer's name (a CUPS queue name)
    std::string Port;        // "LPT1:", "\\host\queue", a file path, or any text the source gives
};

struct LINHAGRAFO_EXPORT TSystemPrinterList {
    std::vector<TSystemPrinter> Printers;  // in the source's order
    int Current = -1;                      // index of the current (default) printer, -1 = none
};

class LINHAGRAFO_EXPORT IPrinterListSource {
public:
    virtual ~IPrinterListSource() = default;
    // "cups" or "settings", for messages and the CLI.
    virtual std::string Name() const = 0;
    // Raises EPrinterListError when the list cannot be read.
    virtual TSystemPrinterList Read() = 0;
};

// A list given in code (tests, and the base of the settings list).
class LINHAGRAFO_EXPORT TFixedPrinterList : public IPrinterListSource {
public:
    explicit TFixedPrinterList(TSystemPrinterList List) : FList(std::move(List)) {}
    std::string Name() const override { return "fixed"; }
    TSystemPrinterList Read() override { return FList; }

private:
    TSystemPrinterList FList;
};

// The list kept in the machine settings of Folder, key "\SOFTWARE\Linhagrafo\Printers": one string
// value per printer (name = device name, data = port) in value order; the key's default value
// names the current printer. A missing key is an empty list. Settings errors propagate
// (ESettingsError).
class LINHAGRAFO_EXPORT TSettingsPrinterList : public IPrinterListSource {
public:
    static constexpr const char* KeyPath = "\\SOFTWARE\\Linhagrafo\\Printers";
    explicit TSettingsPrinterList(std::string Folder) : FFolder(std::move(Folder)) {}
    std::string Name() const override { return "settings"; }
    TSystemPrinterList Read() override;
    // Replaces the stored list by List (a helper for set-up scripts and tests).
    static void Store(const std::string& Folder, const TSystemPrinterList& List);

private:
    std::string FFolder;
};

// The port of a CUPS queue on DeviceUri: "LPTn:" for the parallel ports parallel:/dev/lp0 to
// /dev/lp3, else "\\<Host>\<Queue>".
LINHAGRAFO_EXPORT std::string CupsQueuePort(const std::string& DeviceUri, const std::string& Host, const std::string& Queue);

// Whether this build reaches CUPS, and whether the server libcups is configured for (cupsServer,
// CUPS_SERVER) answers within TimeoutMs milliseconds. Always false without CUPS.
LINHAGRAFO_EXPORT bool CupsAvailable();
LINHAGRAFO_EXPORT bool CupsServerAnswers(int TimeoutMs = 2000);
// The destinations of that server: queue names, ports by CupsQueuePort (host "localhost" for a
// server on this machine), and its default destination as the current one. Raises
// EPrinterListError when the server cannot be reached or without CUPS.
LINHAGRAFO_EXPORT std::unique_ptr<IPrinterListSource> CreateCupsPrinterList();

// The source chosen at start: CUPS when a server answers, else the settings list of Folder.
LINHAGRAFO_EXPORT std::unique_ptr<IPrinterListSource> DefaultPrinterListSource(const std::string& Folder);

}  // namespace linhagrafo
