#pragma once
// What the file dialog does with names on a Linux file system: listing a directory through a
// wildcard, and turning a typed name into a listing to show or a file to return. Names on
// disk are UTF-8; what the dialog shows and returns is code page 866.
//
// The dialog's DOS habits, mended: wildcards match regardless of case; a returned path keeps
// its case and may be 255 characters long; a name code page 866 cannot show appears with a
// replacement character and is marked, so that it cannot be chosen.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace twin {

struct FileEntry {
    std::string shown;       // code page 866; directories end in '/'
    std::string name;        // the name on disk, UTF-8
    bool directory = false;
    bool exact = true;       // `shown` names the entry exactly
    std::uint64_t size = 0;
    std::time_t modified = 0;
};

// Whether a code-page-866 name matches a wildcard ('*' any run, '?' any one character),
// Latin and Cyrillic letters compared regardless of case; "*.*" matches every name.
bool WildcardMatch(std::string_view wildcard, std::string_view name);
bool HasWildcard(std::string_view text);

// The directory's files that match the wildcard, sorted, then its subdirectories, sorted,
// then ".." (not in the root). Hidden names (a leading dot) are left out. False when the
// directory cannot be read.
bool ListDirectory(const std::string& directory, std::string_view wildcard,
                   std::vector<FileEntry>& entries);

// The process's current directory, UTF-8.
std::string CurrentDirectory();

// What a name typed into the dialog means, given the listed directory and the wildcard.
struct NameChoice {
    enum Kind { InvalidName, InvalidDirectory, Listing, File } kind = InvalidName;
    std::string directory;  // Listing: the directory to list (UTF-8, absolute)
    std::string wildcard;   // Listing: the wildcard to list it with (code page 866)
    std::string path;       // File: the path to return (code page 866, at most 255)
};

// A relative name is taken relative to `directory`. A name without an extension gets the
// wildcard's; when no file has it in that case but exactly one has it in another case, that
// file's name is taken. A path code page 866 cannot hold is given relative to the current
// directory when that can be held, else refused.
NameChoice ResolveName(std::string_view typed, const std::string& directory, std::string_view wildcard);

// A directory and a wildcard as the dialog shows them: "/dir/*.WAV".
std::string ShownPattern(const std::string& directory, std::string_view wildcard);

}  // namespace twin
