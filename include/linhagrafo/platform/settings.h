#pragma once
// The settings store: keys holding typed values (string, 32-bit integer, binary) under two roots,
// machine and user. Each root is one file in the text format of .reg files, so that driver tables
// move to and from Windows installations unchanged:
//   <folder>/machine.reg  keys under HKEY_LOCAL_MACHINE
//   <folder>/user.reg     keys under HKEY_CURRENT_USER
// The folder is $LINHAGRAFO_CONFIG_DIR, else $XDG_CONFIG_HOME/linhagrafo, else ~/.config/linhagrafo.
//
// Reading accepts REGEDIT4 files (8-bit, Windows-1252) and "Windows Registry Editor Version 5.00"
// files (UTF-16LE with byte-order mark); writing always produces REGEDIT4 with CR LF line ends.
// Every change is one locked read-modify-write of the whole file: an exclusive lock on
// "<file>.lock", a fresh read of the file, the change, a temporary file in the same folder, fsync,
// rename over the old file. So a reader never sees half a file, and two processes that change
// different values never lose each other's change. A file that does not parse stops every change
// with ESettingsError naming the file and the line; it is never overwritten.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "linhagrafo/platform/exceptions.h"

namespace linhagrafo {

// A settings file that cannot be read, parsed or written. The message names the file and, for a
// parse error, the line ("/x/machine.reg:12: ...").
class LINHAGRAFO_EXPORT ESettingsError : public Exception {
public:
    using Exception::Exception;
};

// Value types, numbered as .reg files number them (hex(n):).
enum TRegValueType : uint32_t {
    rvNone = 0,
    rvString = 1,        // "text"
    rvExpandString = 2,  // hex(2):
    rvBinary = 3,        // hex:
    rvInteger = 4,       // dword:
    rvMultiString = 7,   // hex(7):
};

struct LINHAGRAFO_EXPORT TRegValue {
    std::string Name;  // empty for the key's default value (@ in a .reg file)
    uint32_t Type = rvString;
    // rvString: the text as Windows-1252 bytes, no terminating zero. rvInteger: 4 bytes,
    // little-endian. Every other type: the raw bytes (8-bit texts for hex(1), hex(2), hex(7)).
    std::string Data;
    // Only in parsed import files: "name"=- asks for the value's deletion.
    bool Deleted = false;

    uint32_t AsInteger() const;  // 0 unless Data holds 4 bytes
};

// N as the Data of an rvInteger value: 4 bytes, little-endian.
LINHAGRAFO_EXPORT std::string EncodeInteger(uint32_t N);

struct LINHAGRAFO_EXPORT TRegKey {
    std::string Path;  // full path in a parsed document ("HKEY_LOCAL_MACHINE\SOFTWARE\X"); in a
                       // tree, the path below the root ("SOFTWARE\X")
    std::vector<TRegValue> Values;  // in file order, which is also the order of enumeration
    bool Deleted = false;          // only in parsed import files: [-path]

    // The value of that name (letter case ignored), or null.
    const TRegValue* FindValue(const std::string& Name) const;
    TRegValue* FindValue(const std::string& Name);
    // Replaces the value of that name in place, or appends it.
    void SetValue(TRegValue Value);
    bool DeleteValue(const std::string& Name);
};

// The content of one .reg file, keys in file order.
struct LINHAGRAFO_EXPORT TRegDocument {
    std::vector<TRegKey> Keys;
};

// Parses .reg file bytes (REGEDIT4, or UTF-16LE "Windows Registry Editor Version 5.00").
// Raises ESettingsError "<FileName>:<line>: <reason>" on the first fault.
LINHAGRAFO_EXPORT TRegDocument ParseRegFile(const std::string& Bytes, const std::string& FileName);
// Writes a REGEDIT4 file: header, then every key with its values, each key followed by a blank
// line; binary data as hex: lines wrapped below 80 columns; texts with line breaks or zero bytes
// as hex(1): so that nothing is lost.
LINHAGRAFO_EXPORT std::string FormatRegFile(const TRegDocument& Document);

// The keys of one root, paths below the root, compared without regard to letter case.
class LINHAGRAFO_EXPORT TSettingsTree {
public:
    std::vector<TRegKey> Keys;

    const TRegKey* FindKey(const std::string& Path) const;
    TRegKey* FindKey(const std::string& Path);
    // The key, created with every missing ancestor when absent.
    TRegKey& EnsureKey(const std::string& Path);
    // Deletes the key with all its subkeys; false when it did not exist.
    bool DeleteKey(const std::string& Path);
    // Names of the direct subkeys of Path (last path element, in tree order).
    std::vector<std::string> SubKeyNames(const std::string& Path) const;
};

enum TSettingsRoot : int { srMachine, srUser };

// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
LINHAGRAFO_EXPORT std::string RootKeyName(TSettingsRoot Root);
// The folder of the settings files, from the environment (see above). Raises ESettingsError when
// neither variable nor HOME is set.
LINHAGRAFO_EXPORT std::string SettingsFolder();
// Normalises a key path: backslashes only, no leading, trailing or doubled separators.
LINHAGRAFO_EXPORT std::string NormalizeKeyPath(const std::string& Path);

// One root's file. Reads are cached and refreshed when the file changes on disk.
class LINHAGRAFO_EXPORT TSettingsFile {
public:
    TSettingsFile(std::string Folder, TSettingsRoot Root);

    const std::string& FileName() const { return FFileName; }
    TSettingsRoot Root() const { return FRoot; }

    // The current content; an absent (or empty) file is an empty tree. Raises ESettingsError when
    // the file cannot be read or parsed.
    const TSettingsTree& Read();
    // Applies Change to the file's current content under the lock and writes the result
    // atomically. Creates the folder (mode 0700) when missing. Raises ESettingsError, with the
    // file left as it was, when it cannot be parsed or written; exceptions of Change propagate and
    // nothing is written. A change that leaves the file's bytes as they are writes nothing (no
    // new file, no sync).
    void Modify(const std::function<void(TSettingsTree&)>& Change);

private:
    TSettingsTree Load(bool& Exists) const;
    // Bytes holds the file's content as read (empty when it does not exist).
    TSettingsTree Load(bool& Exists, std::string& Bytes) const;

    std::string FFolder;
    std::string FFileName;
    TSettingsRoot FRoot;
    TSettingsTree FCache;
    bool FCacheValid = false;
    // Identity of the file the cache was read from (device, inode, size, modification time).
    uint64_t FStamp[5] = {0, 0, 0, 0, 0};
};

// Registry-style access to one root: a current key, opened by path, and typed values in it.
// Paths beginning with "\" start at the root, others at the current key.
class LINHAGRAFO_EXPORT TRegistry {
public:
    explicit TRegistry(TSettingsRoot Root = srUser);
    TRegistry(TSettingsRoot Root, const std::string& Folder);

    TSettingsFile& File() { return FFile; }
    const std::string& CurrentPath() const { return FCurrentPath; }

    // Makes Key the current key. An absent key is created (and written) when CanCreate, else the
    // result is false and the current key stays.
    bool OpenKey(const std::string& Key, bool CanCreate);
    void CloseKey() { FCurrentPath.clear(); }
    bool KeyExists(const std::string& Key);
    bool CreateKey(const std::string& Key);
    // Deletes Key with its subkeys and values; false when it did not exist.
    bool DeleteKey(const std::string& Key);
    std::vector<std::string> GetKeyNames();

    // Values of the current key. Names in file order (the order values were first written).
    std::vector<std::string> GetValueNames();
    bool HasValues();
    bool ValueExists(const std::string& Name);
    std::optional<TRegValue> ReadValue(const std::string& Name);
    // Typed reads raise ESettingsError when the value is missing or of another type.
    std::string ReadString(const std::string& Name);
    int32_t ReadInteger(const std::string& Name);
    std::string ReadBinaryData(const std::string& Name);
    void WriteString(const std::string& Name, const std::string& Value);
    void WriteInteger(const std::string& Name, int32_t Value);
    void WriteBinaryData(const std::string& Name, const std::string& Bytes);
    void WriteValue(const TRegValue& Value);
    bool DeleteValue(const std::string& Name);

private:
    std::string Resolve(const std::string& Key) const;

    TSettingsFile FFile;
    std::string FCurrentPath;
};

}  // namespace linhagrafo
